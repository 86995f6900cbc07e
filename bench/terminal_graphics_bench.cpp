// Terminal graphics benchmarks: a typical plot screen (a title, a frame, two curves of 500
// points, two dashed lines) from the planes to the bytes each method sends. "bytes" is the
// frame's size. The table-driven plane conversion is timed beside a pixel-by-pixel one.
#include <benchmark/benchmark.h>

#include <string>

#include "frontends/terminal/cell_graphics.h"
#include "frontends/terminal/kitty_encoder.h"
#include "frontends/terminal/raster_scaler.h"
#include "frontends/terminal/sixel_encoder.h"
#include "graphics/graphics_screen.h"
#include "tests/support/machine_reset.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

class PlotScreen : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        reset_machine();
        graphics_state_reset();
        draw_typical_plot();
    }
};

// The plain way: every pixel's four plane bits, one at a time.
IndexedImage raster_image_by_pixel(const PcState& s) {
    IndexedImage image{raster_width, raster_height,
                       std::vector<uint8_t>(raster_width * raster_height)};
    for (int y = 0; y < raster_height; ++y) {
        for (int x = 0; x < raster_width; ++x) {
            const int byte = y * raster_row_bytes + x / 8, bit = 7 - x % 8;
            int c = 0;
            for (int p = 0; p < raster_planes; ++p) c |= ((s.planes[p][byte] >> bit) & 1) << p;
            image.pixels[y * raster_width + x] = static_cast<uint8_t>(c);
        }
    }
    return image;
}

BENCHMARK_F(PlotScreen, PlanesToIndices)(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(raster_image(pc).pixels.data());
}

BENCHMARK_F(PlotScreen, PlanesToIndicesByPixel)(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(raster_image_by_pixel(pc).pixels.data());
}

// A whole sixel frame at 1:1, as xterm with 10 x 20 cells gets it: the budget is 5 ms, 40 KB.
BENCHMARK_F(PlotScreen, SixelFrame)(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        sixel_encode(raster_image(pc), raster_palette(pc.video.palette0), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// Downscaled for 8 x 16 cells (512 x 384), scaling included.
BENCHMARK_F(PlotScreen, SixelFrameDownscaled)(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        sixel_encode(scale_image(raster_image(pc), 512, 384), raster_palette(pc.video.palette0),
                     out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// Upscaled for a 120 x 40 xterm of 10 x 20 cells (1040 x 780 above the bottom row), scaling
// included.
BENCHMARK_F(PlotScreen, SixelFrameUpscaled)(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        sixel_encode(scale_image(raster_image(pc), 1040, 780), raster_palette(pc.video.palette0),
                     out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

BENCHMARK_F(PlotScreen, KittyFrame)(benchmark::State& state) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        kitty_encode(raster_image(pc), raster_palette(pc.video.palette0), {74, 25}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

// A whole quadrant-cell frame on 80 x 25 (every cell sent), the drawn text included.
BENCHMARK_F(PlotScreen, QuadrantCellFrame)(benchmark::State& state) {
    CellGraphics cells;
    std::string out;
    for (auto _ : state) {
        out.clear();
        cells.invalidate();
        cells.render(raster_image(pc), raster_palette(pc.video.palette0), 80, 25, {},
                     bios_video_drawn_text(pc), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
