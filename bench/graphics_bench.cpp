// Graphics benchmarks: drawing a typical plot screen, and its parts. The byte-at-a-time
// horizontal run is timed beside the same run plotted pixel by pixel.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "pc/pc.h"
#include "tests/support/machine_reset.h"

namespace tambrix {
namespace {

constexpr int points = 500;

// Both curves are held as int16_t, the type the drawing calls are handed, so a value's fraction is
// dropped before anything is drawn.
struct Curves {
    std::array<int16_t, points> data{}, fitted{};
};

// A noisy series and its smoothed curve in world units 0..1000 by 0..500: many short sloped
// segments, as the data plot draws them.
const Curves& curves() {
    // Built on the first call and shared by every later one, so the benchmarks that draw it get
    // identical points.
    static const Curves c = [] {
        Curves k;
        double smooth = 250;
        for (int i = 0; i < points; ++i) {
            // The two sines keep level between 40 and 460, inside the 0..500 world height.
            const double level = 250 + 150 * std::sin(i / 40.0) + 60 * std::sin(i * 1.7);
            // The smoothing runs on the unrounded level. At i = 1 level is about 313.2, so smooth
            // goes from 250 to 0.2 * 313.2 + 0.8 * 250, about 262.6, and 313 and 262 are stored.
            smooth = 0.2 * level + 0.8 * smooth;
            k.data[i] = static_cast<int16_t>(level);
            k.fitted[i] = static_cast<int16_t>(smooth);
        }
        return k;
    }();
    return c;
}

void start_plot() {
    gr_set_mode(18, 2, 0);
    gr_text("   Data and Fitted Exponentially-Weighted-Moving-Average...", 7, 0, 0);
    // Starts 16 rows down, which leaves the top of the screen to the title.
    gr_viewport(0, 16, 639, 479);
    // Ten units wider than the data on each side; the frame is drawn on this outer edge.
    gr_window(-10, 510, 1010, -10);
    gr_world(1);
}

void polyline(const std::array<int16_t, points>& y, int16_t colour) {
    gr_moveto(0, y[0]);
    // Two units per point spread the 500 points over x = 0..998.
    for (int i = 1; i < points; ++i) gr_lineto(static_cast<int16_t>(i * 2), y[i], colour);
}

class GraphicsBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        reset_machine();
        graphics_state_reset();
        gr_init_driver();
    }
};

BENCHMARK_F(GraphicsBench, TypicalPlotScreen)(benchmark::State& state) {
    const Curves& c = curves();
    for (auto _ : state) {
        start_plot();
        gr_moveto(-10, -10);
        gr_lineto(-10, 510, 7);
        gr_lineto(1010, 510, 7);
        gr_lineto(1010, -10, 7);
        gr_lineto(-10, -10, 7);
        polyline(c.data, 3);
        polyline(c.fitted, 4);
        gr_dashed_line(0, 250, 1000, 250, 2);
        gr_dashed_line(500, 0, 500, 500, 2);
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

BENCHMARK_F(GraphicsBench, ModeSetAndTitle)(benchmark::State& state) {
    for (auto _ : state) {
        start_plot();
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

BENCHMARK_F(GraphicsBench, Polyline500Points)(benchmark::State& state) {
    // Set up once, outside the timing; each iteration redraws the same curve over itself.
    start_plot();
    for (auto _ : state) {
        polyline(curves().data, 3);
        benchmark::DoNotOptimize(pc.planes.data());
    }
}

BENCHMARK_F(GraphicsBench, HorizontalRunByteAtATime)(benchmark::State& state) {
    // No window or world units are set here, so the coordinates below are pixels.
    gr_set_mode(18, 2, 0);
    for (auto _ : state) {
        for (int16_t y = 0; y < raster_height; ++y)
            gr_line(0, y, 639, y, static_cast<int16_t>(y & 15));
        benchmark::DoNotOptimize(pc.planes.data());
    }
    // Counts pixels, which makes the rate comparable with the pixel-by-pixel run.
    state.SetItemsProcessed(state.iterations() * raster_width * raster_height);
}

BENCHMARK_F(GraphicsBench, HorizontalRunPixelByPixel)(benchmark::State& state) {
    gr_set_mode(18, 2, 0);
    for (auto _ : state) {
        for (int16_t y = 0; y < raster_height; ++y) {
            // Same rows and colours as the run above, with one call per pixel instead of one per
            // row.
            for (int16_t x = 0; x < raster_width; ++x) gr_point(x, y, static_cast<int16_t>(y & 15));
        }
        benchmark::DoNotOptimize(pc.planes.data());
    }
    state.SetItemsProcessed(state.iterations() * raster_width * raster_height);
}

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
