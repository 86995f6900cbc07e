// Window front end benchmarks, on SDL's offscreen video driver: a full redraw of the text screen
// (every cell changed) in a window at 2x (1440 x 1080), from text memory to the window's pixels;
// a blink step (one cell row's change); and the graphics screen's full redraw at 2x.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frontends/headless/headless.h"
#include "frontends/window/window_frontend.h"
#include "graphics/graphics_screen.h"
#include "pc/pc.h"
#include "tests/support/machine_reset.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

void start_window() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    reset_machine();
    graphics_state_reset();
    WindowOptions options;
    options.scale = 2;
    options.clock = &fake_clock();
    if (window_start(options) != 0) std::abort();
    pc_attach_clock(fake_clock());
}

// Two screens of windows and text in every cell, different in every cell.
void fill_screen(int variant) {
    for (int i = 0; i < text_rows * text_cols; ++i) {
        pc.text_memory[2 * i] = static_cast<uint8_t>(0x21 + (i * 7 + variant * 13) % 0xDE);
        pc.text_memory[2 * i + 1] = static_cast<uint8_t>(0x10 + (i / 80 + variant) % 0x6F);
    }
}

void BM_TextRedrawAt2x(benchmark::State& state) {
    start_window();
    int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_screen(variant ^= 1);
        fake_clock().ms += 20;
        state.ResumeTiming();
        pc_present();
    }
    state.counters["frames"] = static_cast<double>(window_frames_drawn());
    window_stop();
}
BENCHMARK(BM_TextRedrawAt2x)->Unit(benchmark::kMicrosecond);

void BM_CursorBlinkAt2x(benchmark::State& state) {
    start_window();
    fill_screen(0);
    pc.video.cursor_start = 6;
    pc.video.cursor_end = 7;
    for (auto _ : state) {
        fake_clock().ms += 115;  // the cursor's half period: one row band to send
        pc_present();
    }
    window_stop();
}
BENCHMARK(BM_CursorBlinkAt2x)->Unit(benchmark::kMicrosecond);

void BM_GraphicsRedrawAt2x(benchmark::State& state) {
    start_window();
    draw_typical_plot();
    for (auto _ : state) {
        state.PauseTiming();
        pc_raster_touched();
        pc.video.palette0 ^= 1;  // every pixel of the background changes
        fake_clock().ms += 20;
        state.ResumeTiming();
        pc_present();
    }
    window_stop();
}
BENCHMARK(BM_GraphicsRedrawAt2x)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
