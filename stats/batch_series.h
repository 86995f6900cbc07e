#pragma once
// The series of a batch run, of any length: the same summary, fit and permutations as the
// dialogue's fixed store gives a series it can hold, and the permutations on several threads.
#include <cstdint>
#include <functional>
#include <vector>

namespace tambrix {

struct BatchSeries {
    std::vector<double> obs;
    double sum = 0.0;  // of the values in order, as the dialogue sums them
    double smallest = 0.0, largest = 0.0;
    double mean = 0.0, std_dev = 0.0;  // after batch_summary
    int startup_count = 0;
    double start_value = 0.0;
    std::vector<double> fitted;  // the observed fit, after batch_fit_observed
    double best_weight = 0.0, best_lof = 0.0;
};

// Takes the next value of the series.
void batch_add(BatchSeries& series, double value);

// The mean and the standard deviation. Pre: at least 2 values.
void batch_summary(BatchSeries& series);

// The observed fit on the 101-weight grid with `startup` start-up values (cut to n/2 here), as
// the dialogue's search leaves it.
void batch_fit_observed(BatchSeries& series, int startup);

// The order sort2 leaves keys[0..n-1] in, for any n: order[i] is the index of the key that lands
// at i (equal keys where the heap sort puts them).
void sort2_order(const double* keys, int n, int* order);

struct PermutedFit {
    double weight = 0.0;
    double lof = 0.0;
};

// `count` permutations of the series, each re-ordering the one before as the dialogue does, and
// each refitted on the 29-weight grid. The keys come from the one generator in the dialogue's
// order (seed as the dialogue's seed word); the sorts and fits run on at most `threads` threads
// (fewer for a short run, where starting them would cost more than they save). Each
// permutation's fit is given to `take` in order, on the calling thread. Pre: the observed fit.
// A thread costs about what this many steps of a fit (values times permutations) do.
constexpr double batch_steps_per_thread = 2e6;
void batch_permutations(const BatchSeries& series, int16_t* seed, int count, int threads,
                        const std::function<void(int, const PermutedFit&)>& take,
                        double steps_per_thread = batch_steps_per_thread);

}  // namespace tambrix
