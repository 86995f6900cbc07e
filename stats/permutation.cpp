#include "stats/permutation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "stats/series_store.h"

namespace tambrix {

namespace {

// clang-format off
constexpr int32_t m1 = 259200, ia1 = 7141, ic1 = 54773;
constexpr int32_t m2 = 134456, ia2 = 8121, ic2 = 28411;
constexpr int32_t m3 = 243000, ia3 = 4561, ic3 = 51349;
// clang-format on
constexpr double rm1 = 1.0 / m1;
constexpr double rm2 = 1.0 / m2;
constexpr int32_t table_size = 97;

struct Ran1State {
    int32_t ix1 = 0;
    int32_t ix2 = 0;
    int32_t ix3 = 0;
    std::array<double, table_size + 1> table{};  // entries 1..97
    int16_t initialised = 0;
};

constinit Ran1State ran1_state{};

// Cannot fire with these constants; kept as the generator's own safety net.
inline void guard_table_index(int64_t j) {
    if (j > table_size || j < 1) {
        std::fputs("RAN1 run-time error...\n", stderr);
        std::fputs("...now exiting to system...\n", stderr);
        std::exit(1);
    }
}

[[gnu::always_inline]] inline double ran1_next(Ran1State& g, int16_t* seed) {
    if (*seed < 0 || g.initialised == 0) {
        g.initialised = 1;
        g.ix1 = (ic1 - int32_t{*seed}) % m1;
        g.ix1 = (ia1 * g.ix1 + ic1) % m1;
        g.ix2 = g.ix1 % m2;
        g.ix1 = (ia1 * g.ix1 + ic1) % m1;
        g.ix3 = g.ix1 % m3;
        for (int32_t j = 1; j <= table_size; ++j) {
            g.ix2 = (ia2 * g.ix2 + ic2) % m2;
            g.ix1 = (ia1 * g.ix1 + ic1) % m1;
            g.table[j] = (g.ix1 + g.ix2 * rm2) * rm1;
        }
        *seed = 1;
    }
    g.ix1 = (ia1 * g.ix1 + ic1) % m1;
    g.ix2 = (ia2 * g.ix2 + ic2) % m2;
    g.ix3 = (ia3 * g.ix3 + ic3) % m3;
    const int32_t j = 1 + (table_size * g.ix3) / m3;
    guard_table_index(j);
    const double deviate = g.table[j];
    g.table[j] = (g.ix1 + g.ix2 * rm2) * rm1;
    return deviate;
}

// A sort of distinct keys has a single answer, so any sort that yields it may stand in for
// the heap sort. This one buckets the keys by value, then finishes with an insertion pass
// (nothing crosses a bucket border). It gives up, leaving both arrays untouched, on equal
// keys, NaN, an infinite or degenerate span, a long series or badly clustered keys; the
// heap sort then decides.
constexpr int max_buckets = 1024;
static_assert(max_buckets >= 2 * max_obs);

bool sort2_distinct(int n, double* ra, double* rb) {
    if (n > max_obs) return false;
    // Four running extremes hide the compare latency; NaN compares false everywhere, so it
    // is caught on its own.
    double lo4[4] = {ra[0], ra[0], ra[0], ra[0]};
    double hi4[4] = {ra[0], ra[0], ra[0], ra[0]};
    bool nan = false;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int l = 0; l < 4; ++l) {
            const double x = ra[i + l];
            nan |= x != x;
            lo4[l] = x < lo4[l] ? x : lo4[l];
            hi4[l] = x > hi4[l] ? x : hi4[l];
        }
    }
    for (; i < n; ++i) {
        const double x = ra[i];
        nan |= x != x;
        lo4[0] = x < lo4[0] ? x : lo4[0];
        hi4[0] = x > hi4[0] ? x : hi4[0];
    }
    if (nan) return false;
    const double lo = std::min(std::min(lo4[0], lo4[1]), std::min(lo4[2], lo4[3]));
    const double hi = std::max(std::max(hi4[0], hi4[1]), std::max(hi4[2], hi4[3]));
    int buckets = 2;
    while (buckets < 2 * n) buckets *= 2;
    const double span = hi - lo;
    const double scale = buckets / span;
    if (!(span > 0.0) || !std::isfinite(span) || !std::isfinite(scale)) return false;

    // The bucket of a key never decreases as the key grows: subtraction, product and the
    // cut toward zero are all monotonic.
    std::array<int32_t, max_obs> bucket_of;
    for (i = 0; i < n; ++i) {
        const auto b = static_cast<int32_t>((ra[i] - lo) * scale);
        bucket_of[i] = b < buckets ? b : buckets - 1;
    }
    std::array<uint32_t, max_buckets + 1> start{};
    for (i = 0; i < n; ++i) ++start[bucket_of[i] + 1];
    for (int b = 1; b <= buckets; ++b) start[b] += start[b - 1];

    struct Pair {
        double key;
        double value;
    };
    std::array<Pair, max_obs> out;
    for (i = 0; i < n; ++i) out[start[bucket_of[i]]++] = Pair{ra[i], rb[i]};

    const int move_budget = 4 * n;
    int moves = 0;
    for (i = 1; i < n; ++i) {
        const Pair p = out[i];
        int j = i;
        while (j > 0 && out[j - 1].key > p.key) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = p;
        moves += i - j;
        if (moves > move_budget) return false;
    }
    for (i = 1; i < n; ++i) {
        if (out[i - 1].key == out[i].key) return false;
    }
    for (i = 0; i < n; ++i) {
        ra[i] = out[i].key;
        rb[i] = out[i].value;
    }
    return true;
}

}  // namespace

double ran1(int16_t* seed) { return ran1_next(ran1_state, seed); }

void ran1_reset() { ran1_state = Ran1State{}; }

int16_t clock_seed_from(std::time_t seconds) {
    const auto s = static_cast<int16_t>(static_cast<uint16_t>(seconds & 0xFFFF));
    if (s > 0) return static_cast<int16_t>(-s);
    if (s == 0) return -13;
    return s;
}

int16_t seed_word(int typed) {
    auto seed = static_cast<int16_t>(static_cast<uint16_t>(typed));
    if (seed == 0) return clock_seed();
    if (seed > 0) return static_cast<int16_t>(-seed);
    return seed;
}

int16_t clock_seed() { return clock_seed_from(std::time(nullptr)); }

void reference_sort2(int16_t n, double* ra, double* rb) { heap_sort2(n, ra, rb); }

void heap_sort2(int n, double* ra, double* rb) {
    if (n < 2) return;  // the heap sort below would step before the arrays
    // The heap sort counts from 1: element i lives at ra[i - 1]. Indices are int so that
    // doubling j cannot wrap for long arrays.
    auto a = [ra](int i) -> double& { return ra[i - 1]; };
    auto b = [rb](int i) -> double& { return rb[i - 1]; };
    int l = n / 2 + 1;
    int ir = n;
    double rra;
    double rrb;
    for (;;) {
        if (l > 1) {
            --l;
            rra = a(l);
            rrb = b(l);
        } else {
            rra = a(ir);
            rrb = b(ir);
            a(ir) = a(1);
            b(ir) = b(1);
            if (--ir == 1) {
                a(1) = rra;
                b(1) = rrb;
                return;
            }
        }
        int i = l;
        int j = l + l;
        while (j <= ir) {
            if (j < ir && a(j) < a(j + 1)) ++j;
            if (rra < a(j)) {
                a(i) = a(j);
                b(i) = b(j);
                i = j;
                j += j;
            } else {
                j = ir + 1;
            }
        }
        a(i) = rra;
        b(i) = rrb;
    }
}

void sort2(int16_t n, double* ra, double* rb) {
    if (n < 2) return;
    if (!sort2_distinct(n, ra, rb)) reference_sort2(n, ra, rb);
}

void reference_permute_series(int16_t* seed) {
    SeriesStore& s = series_store;
    for (int16_t i = 0; i < s.count; ++i) s.fitted[i] = ran1(seed);
    reference_sort2(s.count, s.fitted.data(), s.obs.data());
}

// The deviates of `count` calls of ran1 in a row. After the first call nothing can
// initialise again, and every generator word lies in [0, modulus) (the first one starts
// from 54773 - seed > 0), so unsigned words give the same numbers while sparing the
// divisions by constants their sign fix-ups, which sit on each word's chain.
void ran1_fill(int16_t* seed, double* out, int count) {
    if (count <= 0) return;
    out[0] = ran1(seed);
    Ran1State& g = ran1_state;
    auto ix1 = static_cast<uint32_t>(g.ix1);
    auto ix2 = static_cast<uint32_t>(g.ix2);
    auto ix3 = static_cast<uint32_t>(g.ix3);
    for (int i = 1; i < count; ++i) {
        ix1 = (uint32_t{ia1} * ix1 + uint32_t{ic1}) % uint32_t{m1};
        ix2 = (uint32_t{ia2} * ix2 + uint32_t{ic2}) % uint32_t{m2};
        ix3 = (uint32_t{ia3} * ix3 + uint32_t{ic3}) % uint32_t{m3};
        const uint32_t j = 1 + (uint32_t{table_size} * ix3) / uint32_t{m3};
        guard_table_index(j);
        out[i] = g.table[j];
        g.table[j] = (ix1 + ix2 * rm2) * rm1;
    }
    g.ix1 = static_cast<int32_t>(ix1);
    g.ix2 = static_cast<int32_t>(ix2);
    g.ix3 = static_cast<int32_t>(ix3);
}

namespace {

// One word of a generator moved on `steps` steps at once: x -> a x + c (mod m) composed with
// itself by squaring.
uint32_t jump(uint32_t x, uint64_t a, uint64_t c, uint64_t m, uint64_t steps) {
    uint64_t mul = 1, add = 0;  // the map so far: x -> mul x + add
    while (steps > 0) {
        if (steps & 1) {
            mul = mul * a % m;
            add = (add * a + c) % m;
        }
        c = (c * a + c) % m;  // the map applied twice
        a = a * a % m;
        steps >>= 1;
    }
    // The maps commute, so the order in which the bits were taken does not matter.
    return static_cast<uint32_t>((mul * x + add) % m);
}

}  // namespace

void ran1_fill_parallel(int16_t* seed, double* out, long count, int threads) {
    constexpr long chunk_least = 1 << 16;
    if (count <= 0) return;
    if (threads <= 1 || count < 2 * chunk_least) {
        for (long done = 0; done < count;) {
            const long part = std::min<long>(count - done, 1 << 30);
            ran1_fill(seed, out + done, static_cast<int>(part));
            done += part;
        }
        return;
    }
    ran1_fill(seed, out, 1);  // initialises the generator when it must
    Ran1State& g = ran1_state;
    const long rest = count - 1;
    const int chunks = static_cast<int>(std::min<long>(threads, rest / chunk_least));
    struct Chunk {
        long first = 0, end = 0;
        uint32_t ix1 = 0, ix2 = 0, ix3 = 0;
        std::array<double, table_size + 1> last{};  // what it writes last into each entry
        std::array<bool, table_size + 1> written{};
        std::array<double, table_size + 1> table{};  // the table as it begins
    };
    std::vector<Chunk> parts(static_cast<std::size_t>(chunks));
    for (int c = 0; c < chunks; ++c) {
        Chunk& p = parts[c];
        p.first = rest * c / chunks;
        p.end = rest * (c + 1) / chunks;
        const auto steps = static_cast<uint64_t>(p.first);
        p.ix1 = jump(static_cast<uint32_t>(g.ix1), ia1, ic1, m1, steps);
        p.ix2 = jump(static_cast<uint32_t>(g.ix2), ia2, ic2, m2, steps);
        p.ix3 = jump(static_cast<uint32_t>(g.ix3), ia3, ic3, m3, steps);
    }
    // The same steps as ran1_fill; with keys == nullptr only what each entry is left holding.
    auto run = [](const Chunk& p, double* table, double* keys) {
        uint32_t ix1 = p.ix1, ix2 = p.ix2, ix3 = p.ix3;
        for (long i = p.first; i < p.end; ++i) {
            ix1 = (uint32_t{ia1} * ix1 + uint32_t{ic1}) % uint32_t{m1};
            ix2 = (uint32_t{ia2} * ix2 + uint32_t{ic2}) % uint32_t{m2};
            ix3 = (uint32_t{ia3} * ix3 + uint32_t{ic3}) % uint32_t{m3};
            const uint32_t j = 1 + (uint32_t{table_size} * ix3) / uint32_t{m3};
            guard_table_index(j);
            if (keys != nullptr) keys[i] = table[j];
            table[j] = (ix1 + ix2 * rm2) * rm1;
        }
    };
    auto in_threads = [&](auto&& work) {
        std::vector<std::thread> pool;
        for (int c = 1; c < chunks; ++c) pool.emplace_back(work, c);
        work(0);
        for (std::thread& t : pool) t.join();
    };
    // Pass 1: what each chunk writes into each entry, from a table marked unwritten.
    in_threads([&](int c) {
        Chunk& p = parts[c];
        std::array<double, table_size + 1> table;
        table.fill(-1.0);  // deviates lie in [0, 1): -1 marks an entry the chunk leaves alone
        run(p, table.data(), nullptr);
        for (int j = 1; j <= table_size; ++j) {
            p.written[j] = table[j] != -1.0;
            p.last[j] = table[j];
        }
    });
    // The table each chunk begins with, from the one before.
    std::array<double, table_size + 1> table = g.table;
    for (Chunk& p : parts) {
        p.table = table;
        for (int j = 1; j <= table_size; ++j) {
            if (p.written[j]) table[j] = p.last[j];
        }
    }
    // Pass 2: the keys, each chunk from its own table.
    in_threads([&](int c) {
        Chunk& p = parts[c];
        std::array<double, table_size + 1> own = p.table;
        run(p, own.data(), out + 1);
    });
    g.table = table;
    g.ix1 = static_cast<int32_t>(jump(static_cast<uint32_t>(g.ix1), ia1, ic1, m1, rest));
    g.ix2 = static_cast<int32_t>(jump(static_cast<uint32_t>(g.ix2), ia2, ic2, m2, rest));
    g.ix3 = static_cast<int32_t>(jump(static_cast<uint32_t>(g.ix3), ia3, ic3, m3, rest));
}

void permute_series(int16_t* seed) {
    SeriesStore& s = series_store;
    ran1_fill(seed, s.fitted.data(), s.count);
    sort2(s.count, s.fitted.data(), s.obs.data());
}

}  // namespace tambrix
