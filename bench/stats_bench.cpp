/*
 * Times the weight search and the series permutation in a reference and a fast form, alone and
 * joined as one simulation step, and then whole batches of permutations. The single-series
 * benchmarks share one body per operation and receive the implementation as a captured argument,
 * so only the function under test differs. They work on the global series_store, which
 * load_bench_series must fill before the timed loop starts. The batch benchmark builds a
 * BatchSeries of its own instead. Fixed generator seeds keep the input the same from one run to
 * the next.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <thread>

#include "stats/batch_series.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"

namespace tambrix {
namespace {

using SearchFn = double (*)(WindowRecord*, int16_t);
using PermuteFn = void (*)(int16_t*);

// A series of n values as the dialogue leaves it before the observed fit, with 5 start-up
// observations.
void load_bench_series(int n) {
    // The loop below appends at count and adds into mean, so it relies on this reset to start both
    // at zero; without it a second benchmark would append to the series of the first.
    series_store_reset();
    ran1_reset();
    std::mt19937_64 rng(42);
    std::normal_distribution<double> noise(50.0, 10.0);
    SeriesStore& s = series_store;
    double level = 0.0;
    for (int i = 0; i < n; ++i) {
        // A random walk under the noise: the deviation of 10 times 0.2 moves the level by about 2
        // a step, while each value scatters by 10 around it.
        level += 0.2 * (noise(rng) - 50.0);
        const double v = noise(rng) + level;
        // The first value seeds both bounds; starting from 0 would leave smallest at 0 for a
        // series that stays positive.
        if (i == 0) s.largest = s.smallest = v;
        s.largest = v > s.largest ? v : s.largest;
        s.smallest = v < s.smallest ? v : s.smallest;
        s.obs[s.count++] = v;
        s.mean += v;
    }
    s.n_real = n;
    // Until here mean holds the plain sum, so the division has to come before start_value copies
    // it. n must be above 0.
    s.mean /= s.n_real;
    s.startup_count = 5;
    s.start_value = s.mean;
}

void BM_SearchBestWeight(benchmark::State& state, SearchFn search, int16_t grid) {
    load_bench_series(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(nullptr, grid));
        benchmark::ClobberMemory();
    }
}

// The same search on the kernel every x86-64 has, for machines without AVX2.
void BM_SearchPortable(benchmark::State& state, int16_t grid) {
    load_bench_series(static_cast<int>(state.range(0)));
    // Chosen outside the timed loop and undone after it, so that benchmarks run later are not
    // timed on the portable kernel.
    fit_kernel_select(FitKernel::Portable);
    for (auto _ : state) {
        benchmark::DoNotOptimize(search_best_weight(nullptr, grid));
        benchmark::ClobberMemory();
    }
    fit_kernel_reset();
}

void BM_PermuteSeries(benchmark::State& state, PermuteFn permute) {
    load_bench_series(static_cast<int>(state.range(0)));
    // The seed lives outside the loop, so what permute writes to it carries over into the next
    // iteration.
    int16_t seed = -1234;
    for (auto _ : state) {
        permute(&seed);
        benchmark::ClobberMemory();
    }
}

// One run of the simulation: re-order, then the silent 29-weight search.
void BM_SimulationStep(benchmark::State& state, PermuteFn permute, SearchFn search) {
    load_bench_series(static_cast<int>(state.range(0)));
    // The load stops short of the observed fit, so one untimed search on grid 1 takes its place
    // before the steps are timed.
    search(nullptr, 1);
    int16_t seed = -1234;
    for (auto _ : state) {
        permute(&seed);
        benchmark::DoNotOptimize(search(nullptr, 5));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_SearchBestWeight, grid101_reference, reference_search_best_weight, 1)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchBestWeight, grid101_fast, search_best_weight, 1)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchBestWeight, grid29_reference, reference_search_best_weight, 5)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchBestWeight, grid29_fast, search_best_weight, 5)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPortable, grid101_fast_portable, 1)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchPortable, grid29_fast_portable, 5)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PermuteSeries, reference, reference_permute_series)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PermuteSeries, fast, permute_series)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SimulationStep, reference, reference_permute_series,
                  reference_search_best_weight)
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SimulationStep, fast, permute_series, search_best_weight)
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond);

// tambrix run's permutations inside the process: n values, P permutations, on one thread
// (threads 1) or the machine's cores (threads 0), the team's start and end included.
void BM_BatchPermutations(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2))
                                           : static_cast<int>(std::thread::hardware_concurrency());
    std::mt19937_64 rng(42);
    std::normal_distribution<double> noise(50.0, 10.0);
    BatchSeries series;
    double level = 0.0;
    for (int i = 0; i < n; ++i) {
        level += 0.2 * (noise(rng) - 50.0);
        batch_add(series, noise(rng) + level);
    }
    batch_summary(series);
    // Summary and observed fit are needed once per series, not once per permutation, so they stay
    // out of the timing.
    batch_fit_observed(series, 5);
    double sum = 0.0;
    for (auto _ : state) {
        // Generator and seed start afresh in each iteration, so that every timed batch begins from
        // the same random state.
        ran1_reset();
        int16_t seed = -7;
        batch_permutations(series, &seed, count, threads,
                           [&sum](int, const PermutedFit& fit) { sum += fit.lof; });
    }
    // The sum gathers a result from the fits of all iterations; using it here keeps the compiler
    // from dropping them as unused.
    benchmark::DoNotOptimize(sum);
}
// Wall-clock time is reported because CPU time of the calling thread would leave out the work done
// by the other threads.
BENCHMARK(BM_BatchPermutations)
    ->ArgNames({"n", "P", "threads"})
    ->Args({500, 500, 1})
    ->Args({500, 500, 0})
    ->Args({20000, 200, 1})
    ->Args({20000, 200, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
