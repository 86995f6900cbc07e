#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

namespace tambrix {

// Next uniform deviate in [0, 1) of the portable shuffled generator. A negative *seed, or the
// first call of the run, initialises it from *seed and sets *seed to 1, so that later calls
// with the same variable continue the sequence.
double ran1(int16_t* seed);

// Generator back to its program-start state (not initialised), for tests.
void ran1_reset();

// A negative seed from the low 16 bits of the calendar time; never 0.
int16_t clock_seed();
// The seed word of a typed seed: its low 16 bits, made negative; 0 takes the clock.
int16_t seed_word(int typed);
int16_t clock_seed_from(std::time_t seconds);

// Room for sort2_order, kept from call to call.
struct SortRoom {
    std::vector<double> sorted, slice_sorted;
    std::vector<int> index;
    std::vector<uint32_t> bucket, starts, slice_starts;
};

// The order sort2 leaves keys[0..n-1] in, for any n: order[i] is the index of the key that lands
// at i (equal keys where the heap sort puts them).
void sort2_order(const double* keys, int n, int* order, SortRoom& room);
void sort2_order(const double* keys, int n, int* order);

// Heap sort of ra[0..n-1] into ascending order, applying the same re-ordering to rb[0..n-1].
// Equal keys come out in the heap sort's own order. Does nothing for n < 2.
void sort2(int16_t n, double* ra, double* rb);

// The heap sort of sort2 for any length: the order it leaves equal keys in is the yardstick.
void heap_sort2(int n, double* ra, double* rb);

// The deviates of `count` calls of ran1 in a row, into out[0..count-1].
void ran1_fill(int16_t* seed, double* out, int count);

// The generator's words and table at one point of its run. The deviates from any later point
// can be drawn from it alone, so that several threads can draw parts of one run of them.
struct Ran1Point {
    uint32_t ix1 = 0, ix2 = 0, ix3 = 0;
    std::array<double, 98> table{};  // entries 1..97
};

// Where the generator stands, initialised first when its next call would initialise it.
Ran1Point ran1_point(int16_t* seed);
// The point `steps` draws after `from`.
Ran1Point ran1_after(const Ran1Point& from, uint64_t steps);
// The next `count` deviates from a point, moving it on.
void ran1_draw(Ran1Point& at, double* out, long count);
// The generator goes on from a point.
void ran1_resume(const Ran1Point& at);

// One random re-ordering of series_store.obs[0..count-1], drawing one key per observation
// into fitted[0..count-1] (left there, sorted).
void permute_series(int16_t* seed);

// The heap sort and the permutation done exactly as written, the yardstick for the fast
// versions above, which must give the same arrays bit for bit.
void reference_sort2(int16_t n, double* ra, double* rb);
void reference_permute_series(int16_t* seed);

}  // namespace tambrix
