/*
 * Draws title and frame, then a computed series and its exponential smoothing as joined segments,
 * then dashed lines and a legend. The noise is a fast sine, so the data are the same in every run.
 */
#include "tests/support/typical_plot.h"

#include <cmath>
#include <cstdint>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"

namespace tambrix {

void draw_typical_plot() {
    gr_init_driver();
    gr_set_mode(18, 2, 0);
    gr_text("   Data and Fitted Exponentially-Weighted-Moving-Average...", 7, 0, 0);
    gr_viewport(0, 16, 639, 479);
    gr_window(-10, 510, 1010, -10);
    gr_world(1);
    gr_moveto(-10, -10);
    gr_lineto(-10, 510, 7);
    gr_lineto(1010, 510, 7);
    gr_lineto(1010, -10, 7);
    gr_lineto(-10, -10, 7);

    // 500 noisy observations and their smoothed curve, in world units 0..1000 by 0..500.
    int16_t data[500], fitted[500];
    double smooth = 250;
    for (int i = 0; i < 500; ++i) {
        // The level stays within 250 plus or minus 210, inside the window and int16_t.
        const double level = 250 + 150 * std::sin(i / 40.0) + 60 * std::sin(i * 1.7);
        // A level of 300 after a smoothed 250 gives 0.2 * 300 + 0.8 * 250 = 260.
        smooth = 0.2 * level + 0.8 * smooth;
        data[i] = static_cast<int16_t>(level);
        fitted[i] = static_cast<int16_t>(smooth);
    }
    gr_moveto(0, data[0]);
    for (int i = 1; i < 500; ++i) gr_lineto(static_cast<int16_t>(i * 2), data[i], 3);
    gr_moveto(0, fitted[0]);
    for (int i = 1; i < 500; ++i) gr_lineto(static_cast<int16_t>(i * 2), fitted[i], 12);
    gr_dashed_line(0, 250, 1000, 250, 2);  // the target
    gr_dashed_line(500, 0, 500, 500, 14);
    gr_text("Observed", 3, 60, 2);
    gr_text("Fitted", 12, 60, 3);
}

}  // namespace tambrix
