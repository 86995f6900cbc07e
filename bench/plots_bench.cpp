// Plot benchmarks: each plot of a 500-observation series, drawn whole on the emulated screen
// (mode set, title, frame, curves, lines), as the simulation draws them without pauses.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/wandering_series.h"
#include "graphics/graphics_screen.h"
#include "pc/pc.h"
#include "plots/data_plot.h"
#include "plots/histogram_plot.h"
#include "plots/lof_plot.h"
#include "plots/plot_pause.h"
#include "plots/plots_reset.h"
#include "stats/ewma_fit.h"
#include "stats/series_store.h"
#include "tests/support/machine_reset.h"

namespace tambrix {
namespace {

// A wandering series of 500 values, fitted on the 101-weight grid, as after the observed fit.
class PlotsBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        reset_machine();
        graphics_state_reset();
        series_store_reset();
        plots_reset();
        gr_init_driver();
        load_wandering_series();
        SeriesStore& s = series_store;
        s.startup_count = 5;
        search_best_weight(nullptr, 1);
        s.interactive = 0;  // no pause unless a key waits: the plot alone is timed
        tally.fill(0);
        for (int i = 0; i < 101; ++i) tally[i] = static_cast<int16_t>((i * 37) % 23);
    }
    std::array<int16_t, weight_count> tally{};
    std::array<char, 256> label{};
};

BENCHMARK_F(PlotsBench, LackOfFit101Weights)(benchmark::State& state) {
    for (auto _ : state) {
        plot_lack_of_fit(1, 0);
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

// The simulation's use: the search of 29 weights run while the curve is drawn.
BENCHMARK_F(PlotsBench, LackOfFit29WeightsComputing)(benchmark::State& state) {
    for (auto _ : state) {
        plot_lack_of_fit(5, 1);
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

BENCHMARK_F(PlotsBench, DataAndEwma)(benchmark::State& state) {
    for (auto _ : state) {
        plot_data_and_ewma();
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

// The histogram always ends in its pause; a key is waiting for it.
BENCHMARK_F(PlotsBench, WeightHistogram)(benchmark::State& state) {
    for (auto _ : state) {
        pc_push_key(0x1C0D);
        plot_weight_histogram(tally, 22, 0.37, label);
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
