// Screen print benchmarks on the typical plot screen, on the headless front end with its memory
// printer: each whole dump as the plot pause asks for it (a keyboard poll before every pixel, a
// printer service call for every byte), and the picture of the screen as a PNG.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "graphics/graphics_screen.h"
#include "hardcopy/printer_channel.h"
#include "hardcopy/screen_picture.h"
#include "host/memory_printer.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "pc/printer_sink.h"
#include "tests/support/machine_reset.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

class HardcopyBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        reset_machine();
        graphics_state_reset();
        hardcopy_reset();
        draw_typical_plot();
    }
};

void print(benchmark::State& state, bool laser, int16_t variant) {
    std::size_t sent = 0;
    for (auto _ : state) {
        memory_printer().bytes.clear();
        memory_printer().prints.clear();
        if (laser) {
            prt_select_laser();
            benchmark::DoNotOptimize(prt_hardcopy(3, 3, 80, 20, 0, 1, 0));
        } else {
            prt_select_dot_matrix();
            benchmark::DoNotOptimize(prt_hardcopy(variant, 1, 0, 0, 0, 1, 0));
        }
        sent = memory_printer().bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(sent);
}

BENCHMARK_F(HardcopyBench, DotMatrixDumpIbm)(benchmark::State& state) { print(state, false, 1); }
BENCHMARK_F(HardcopyBench, DotMatrixDumpEpson)(benchmark::State& state) { print(state, false, 0); }
BENCHMARK_F(HardcopyBench, LaserDump)(benchmark::State& state) { print(state, true, 3); }

// A front end that looks at a real file descriptor when asked, as the terminal does, on the
// real clock: asked at every poll (interval 0, as before the interval existed) or at most once a
// millisecond (the terminal's interval).
class DescriptorFrontend : public Frontend {
public:
    explicit DescriptorFrontend(int interval_ms) : interval_ms_(interval_ms) {
        if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~DescriptorFrontend() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    void present(const PcState&) override {}
    void read_keys(int) override {
        pollfd fd{fds_[0], POLLIN, 0};
        benchmark::DoNotOptimize(poll(&fd, 1, 0));
    }
    void sound(int) override {}
    bool take_interrupt() override { return false; }
    int input_check_interval_ms() override { return interval_ms_; }

private:
    int interval_ms_;
    int fds_[2];
};

void print_polling_a_descriptor(benchmark::State& state) {
    DescriptorFrontend frontend(static_cast<int>(state.range(0)));
    pc_attach(frontend);
    pc_attach_clock(monotonic_clock());
    print(state, false, 1);
    reset_machine();
}

BENCHMARK_DEFINE_F(HardcopyBench, DotMatrixDumpIbmPollingADescriptor)(benchmark::State& state) {
    print_polling_a_descriptor(state);
}
BENCHMARK_REGISTER_F(HardcopyBench, DotMatrixDumpIbmPollingADescriptor)
    ->ArgName("interval_ms")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_F(HardcopyBench, ScreenPicturePng)(benchmark::State& state) {
    long bytes = 0;
    for (auto _ : state) {
        std::FILE* out = std::tmpfile();
        benchmark::DoNotOptimize(write_screen_picture(out, nullptr));
        bytes = std::ftell(out);
        std::fclose(out);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
