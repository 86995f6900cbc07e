#include "stats/permutation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A negative seed, or the first call of the run, starts the generator afresh from the seed.
inline void ran1_start_if_due(Ran1State& g, int16_t* seed) {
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
}

[[gnu::always_inline]] inline double ran1_next(Ran1State& g, int16_t* seed) {
    ran1_start_if_due(g, seed);
    g.ix1 = (ia1 * g.ix1 + ic1) % m1;
    g.ix2 = (ia2 * g.ix2 + ic2) % m2;
    g.ix3 = (ia3 * g.ix3 + ic3) % m3;
    const int32_t j = 1 + (table_size * g.ix3) / m3;
    guard_table_index(j);
    const double deviate = g.table[j];
    g.table[j] = (g.ix1 + g.ix2 * rm2) * rm1;
    return deviate;
}

// Distinct keys have one sorted order, which any sort finds. keys[0..n-1], which must lie in
// [lo, lo + width), go by bucket, the buckets in key order and about half of them empty, then
// an insertion pass that moves no key across a bucket's border; the keys so sorted go into
// `sorted`, their ids (ids[i], or i without ids) into `order`. A tie, or a key outside the
// range (NaN too), ends it early: false, with `tied` telling which.
bool bucket_pass(const double* keys, const int* ids, int n, double lo, double width, SortRoom& room,
                 double* sorted, int* order, bool& tied) {
    tied = false;
    uint32_t buckets = 2;
    while (buckets < 2 * static_cast<uint32_t>(n)) buckets *= 2;
    // Widths are powers of two, so the scale is one too and the first bucket is exact; any
    // other bucket needs only to grow with the key.
    const double scale = static_cast<double>(buckets) / width;
    room.starts.assign(buckets + 1, 0);
    room.bucket.resize(static_cast<std::size_t>(n));
    uint32_t* bucket = room.bucket.data();
    uint32_t* starts = room.starts.data();
    const double hi = lo + width;
    for (int i = 0; i < n; ++i) {
        const double k = keys[i];
        if (!(k >= lo && k < hi)) return false;
        const auto b = static_cast<uint32_t>((k - lo) * scale);
        bucket[i] = b < buckets ? b : buckets - 1;
        ++starts[bucket[i] + 1];
    }
    for (uint32_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    for (int i = 0; i < n; ++i) {
        const uint32_t at = starts[bucket[i]]++;
        sorted[at] = keys[i];
        order[at] = ids != nullptr ? ids[i] : i;
    }
    for (int i = 1; i < n; ++i) {
        const double k = sorted[i];
        if (sorted[i - 1] < k) continue;
        const int o = order[i];
        int j = i;
        for (; j > 0 && sorted[j - 1] > k; --j) {
            sorted[j] = sorted[j - 1];
            order[j] = order[j - 1];
        }
        if (j > 0 && sorted[j - 1] == k) {
            tied = true;
            return false;
        }
        sorted[j] = k;
        order[j] = o;
    }
    return true;
}

// A series too long for its buckets to stay in the cache goes in two passes: first by the key's
// leading bits into slices of about 4096 keys, each slice a range of its own, then each slice
// by bucket_pass.
constexpr int one_pass_most = 1 << 15;
constexpr int slice_keys = 4096;

bool bucket_order(const double* keys, int n, SortRoom& room, int* order, bool& tied) {
    room.sorted.resize(static_cast<std::size_t>(n));
    if (n <= one_pass_most) {
        return bucket_pass(keys, nullptr, n, 0.0, 1.0, room, room.sorted.data(), order, tied);
    }
    tied = false;
    uint32_t slices = 2;
    while (slices < static_cast<uint32_t>(n / slice_keys)) slices *= 2;
    const auto scale = static_cast<double>(slices);  // a power of two: k * scale is exact
    room.slice_starts.assign(slices + 1, 0);
    room.bucket.resize(static_cast<std::size_t>(n));
    room.index.resize(static_cast<std::size_t>(n));
    uint32_t* slice = room.bucket.data();
    uint32_t* starts = room.slice_starts.data();
    for (int i = 0; i < n; ++i) {
        const double k = keys[i];
        if (!(k >= 0.0 && k < 1.0)) return false;
        slice[i] = static_cast<uint32_t>(k * scale);
        ++starts[slice[i] + 1];
    }
    for (uint32_t c = 1; c <= slices; ++c) starts[c] += starts[c - 1];
    double* sliced = room.sorted.data();
    int* ids = room.index.data();
    for (int i = 0; i < n; ++i) {
        const uint32_t at = starts[slice[i]]++;
        sliced[at] = keys[i];
        ids[at] = i;
    }
    // starts[c] is now where slice c + 1 begins.
    const double width = 1.0 / scale;
    uint32_t begin = 0;
    for (uint32_t c = 0; c < slices; ++c) {
        const uint32_t end = starts[c];
        const int length = static_cast<int>(end - begin);
        if (length > 0) {
            room.slice_sorted.resize(static_cast<std::size_t>(length));
            if (!bucket_pass(sliced + begin, ids + begin, length, c * width, width, room,
                             room.slice_sorted.data(), order + begin, tied)) {
                return false;
            }
        }
        begin = end;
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

void sort2_order(const double* keys, int n, int* order, SortRoom& room) {
    if (n <= 0) return;
    bool tied = false;
    if (bucket_order(keys, n, room, order, tied)) return;
    if (!tied) {
        // Keys no generator draws: any sort, as long as they are distinct.
        for (int i = 0; i < n; ++i) order[i] = i;
        std::sort(order, order + n, [keys](int a, int b) { return keys[a] < keys[b]; });
        bool distinct = true;
        for (int i = 1; i < n && distinct; ++i) distinct = keys[order[i - 1]] < keys[order[i]];
        if (distinct) return;
    }
    std::vector<double> sorted(keys, keys + n);
    std::vector<double> index(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) index[i] = i;
    heap_sort2(n, sorted.data(), index.data());
    for (int i = 0; i < n; ++i) order[i] = static_cast<int>(index[i]);
}

void sort2_order(const double* keys, int n, int* order) {
    SortRoom room;
    sort2_order(keys, n, order, room);
}

void sort2(int16_t n, double* ra, double* rb) {
    if (n < 2) return;
    thread_local SortRoom room;
    thread_local std::vector<int> order;
    thread_local std::vector<double> was;
    order.resize(static_cast<std::size_t>(n));
    sort2_order(ra, n, order.data(), room);
    was.assign(ra, ra + n);
    for (int i = 0; i < n; ++i) ra[i] = was[order[i]];
    was.assign(rb, rb + n);
    for (int i = 0; i < n; ++i) rb[i] = was[order[i]];
}

void reference_permute_series(int16_t* seed) {
    SeriesStore& s = series_store;
    for (int16_t i = 0; i < s.count; ++i) s.fitted[i] = ran1(seed);
    reference_sort2(s.count, s.fitted.data(), s.obs.data());
}

// The deviates of `count` calls of ran1 in a row: after the first call nothing initialises, so
// the rest are drawn from the point it leaves.
void ran1_fill(int16_t* seed, double* out, int count) {
    if (count <= 0) return;
    out[0] = ran1(seed);
    Ran1Point at = ran1_point(seed);
    ran1_draw(at, out + 1, count - 1);
    ran1_resume(at);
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
    ran1_start_if_due(g, seed);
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

// Every generator word lies in [0, modulus) (the first one starts from 54773 - seed > 0), so
// unsigned words give the same numbers while sparing the divisions by constants their sign
// fix-ups, which sit on each word's chain.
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
