// The simulation without pauses and without plots: 500 permutations of a 500-value series, each
// refitted, tallied, shown as one line in the window and written as one line of the results
// file, on the headless front end; and the bytes a terminal would be sent meanwhile.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench/wandering_series.h"
#include "dialogue/run_driver.h"
#include "dialogue/simulation.h"
#include "frontends/headless/headless.h"
#include "frontends/terminal/screen_diff.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "tests/support/program_reset.h"
#include "textwin/pick_list.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// The headless front end, with every present rendered as the terminal front end would send it.
class CountingFrontend : public HeadlessFrontend {
public:
    void present(const PcState& state) override {
        HeadlessFrontend::present(state);
        std::string out;
        diff.render_text(state, out);
        bytes += out.size();
    }
    ScreenDiff diff;
    std::size_t bytes = 0;
};

void after_nopause(HeadlessFrontend& fe, std::function<void()> rest) {
    fe.then([&fe, rest] {
        if (series_store.interactive == 1) {
            rest();
            return;
        }
        fe.quiet_polls(1);
        after_nopause(fe, rest);
    });
}

// The run up to the simulation: a 500-value series, its observed fit, the permutations window,
// a results file; the answers: seed 7, no plots, 499 without pausing and no graphics, then stop.
void prepare(CountingFrontend& fe, std::FILE* results) {
    reset_program();
    pc_attach(fe);
    pc_attach_clock(monotonic_clock());
    word_wrap = 1;
    load_wandering_series();
    SeriesStore& s = series_store;
    s.interactive = 1;
    search_best_weight(nullptr, 1);
    RunState& rs = run_state;
    rs.tally[weight_index(s.best_weight)] = 1;
    rs.observed_best = s.best_weight;
    rs.save_out.reset(results);
    rs.win_main =
        win_open(0, 0, 23, 78, 0, 2, 1, 0, 2, " TAMBRIX Data Permutations ", 0, 2, "", 0, 2);
    fe.type_text("7\r");
    fe.type_keys({0x316E, 0x316E});  // n, n
    fe.type_text("499\r0");
    after_nopause(fe, [&fe] {
        fe.type_keys({0x316E, 0x316E});
        fe.type_text("0\r\r");
    });
}

void BM_NoPauseSimulationWithoutPlots(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CountingFrontend fe;
        prepare(fe, std::tmpfile());
        state.ResumeTiming();
        run_simulation();
        state.PauseTiming();
        bytes = fe.bytes;
        benchmark::DoNotOptimize(run_state.perm_no);
        run_state.save_out.reset();
        pc_attach(headless_frontend());
        pc_attach_clock(fake_clock());
        state.ResumeTiming();
    }
    state.counters["permutations"] = run_state.perm_no;
    state.counters["terminal_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NoPauseSimulationWithoutPlots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
BENCHMARK_MAIN();
