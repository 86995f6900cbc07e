#include "stats/permutation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// a^-1 mod m, for the steps back: every multiplier is prime to its modulus.
constexpr uint64_t inverse(int64_t a, int64_t m) {
    int64_t r0 = m, r1 = a, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const int64_t q = r0 / r1;
        const int64_t r = r0 - q * r1;
        r0 = r1;
        r1 = r;
        const int64_t t = t0 - q * t1;
        t0 = t1;
        t1 = t;
    }
    return static_cast<uint64_t>(t0 < 0 ? t0 + m : t0);
}
constexpr uint64_t back1 = inverse(ia1, m1), back2 = inverse(ia2, m2), back3 = inverse(ia3, m3);
static_assert(back1 * ia1 % m1 == 1 && back2 * ia2 % m2 == 1 && back3 * ia3 % m3 == 1);

// The word before x.
inline uint32_t step_back(uint32_t x, uint64_t back, uint64_t c, uint64_t m) {
    return static_cast<uint32_t>((x + m - c) % m * back % m);
}

}  // namespace

Ran1Point ran1_point(int16_t* seed) {
    Ran1State& g = ran1_state;
    if (*seed < 0 || g.initialised == 0) {
        // The first draw initialises: draw one and step the words back over it, which leaves
        // the table as the draw found it but for the entry it took and refilled.
        const double first = ran1(seed);
        const uint32_t ix3 = static_cast<uint32_t>(g.ix3);
        const uint32_t j = 1 + (uint32_t{table_size} * ix3) / uint32_t{m3};
        g.table[j] = first;
        g.ix1 = static_cast<int32_t>(step_back(static_cast<uint32_t>(g.ix1), back1, ic1, m1));
        g.ix2 = static_cast<int32_t>(step_back(static_cast<uint32_t>(g.ix2), back2, ic2, m2));
        g.ix3 = static_cast<int32_t>(step_back(ix3, back3, ic3, m3));
    }
    Ran1Point at;
    at.ix1 = static_cast<uint32_t>(g.ix1);
    at.ix2 = static_cast<uint32_t>(g.ix2);
    at.ix3 = static_cast<uint32_t>(g.ix3);
    at.table = g.table;
    return at;
}

// The words by jumps; each entry of the table holds what the last draw that took it wrote,
// found by stepping back from the new point. The entries go in a few hundred draws, so the walk
// back is short; an entry no draw since `from` took keeps its value there.
Ran1Point ran1_after(const Ran1Point& from, uint64_t steps) {
    Ran1Point at = from;
    at.ix1 = jump(from.ix1, ia1, ic1, m1, steps);
    at.ix2 = jump(from.ix2, ia2, ic2, m2, steps);
    at.ix3 = jump(from.ix3, ia3, ic3, m3, steps);
    std::array<bool, table_size + 1> found{};
    int left = table_size;
    uint32_t ix1 = at.ix1, ix2 = at.ix2, ix3 = at.ix3;
    for (uint64_t s = steps; s > 0 && left > 0; --s) {
        const uint32_t j = 1 + (uint32_t{table_size} * ix3) / uint32_t{m3};
        if (!found[j]) {
            found[j] = true;
            --left;
            at.table[j] = (ix1 + ix2 * rm2) * rm1;
        }
        ix1 = step_back(ix1, back1, ic1, m1);
        ix2 = step_back(ix2, back2, ic2, m2);
        ix3 = step_back(ix3, back3, ic3, m3);
    }
    return at;
}

void ran1_draw(Ran1Point& at, double* out, long count) {
    uint32_t ix1 = at.ix1, ix2 = at.ix2, ix3 = at.ix3;
    for (long i = 0; i < count; ++i) {
        ix1 = (uint32_t{ia1} * ix1 + uint32_t{ic1}) % uint32_t{m1};
        ix2 = (uint32_t{ia2} * ix2 + uint32_t{ic2}) % uint32_t{m2};
        ix3 = (uint32_t{ia3} * ix3 + uint32_t{ic3}) % uint32_t{m3};
        const uint32_t j = 1 + (uint32_t{table_size} * ix3) / uint32_t{m3};
        guard_table_index(j);
        out[i] = at.table[j];
        at.table[j] = (ix1 + ix2 * rm2) * rm1;
    }
    at.ix1 = ix1;
    at.ix2 = ix2;
    at.ix3 = ix3;
}

void ran1_resume(const Ran1Point& at) {
    Ran1State& g = ran1_state;
    g.ix1 = static_cast<int32_t>(at.ix1);
    g.ix2 = static_cast<int32_t>(at.ix2);
    g.ix3 = static_cast<int32_t>(at.ix3);
    g.table = at.table;
    g.initialised = 1;
}

void permute_series(int16_t* seed) {
    SeriesStore& s = series_store;
    ran1_fill(seed, s.fitted.data(), s.count);
    sort2(s.count, s.fitted.data(), s.obs.data());
}

}  // namespace tambrix
