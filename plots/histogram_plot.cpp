/*
 * Draws the bars first, then the observed weight's line and label over them, and finally waits in
 * the pause. The current plot position is kept in series_store as drawing proceeds.
 */
#include "plots/histogram_plot.h"

#include <cstdio>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "plots/plot_pause.h"
#include "plots/plot_screen.h"
#include "plots/world_value.h"

namespace tambrix {

void plot_weight_histogram(const std::array<int16_t, weight_count>& tally, double max_count,
                           double observed_best, std::span<char> label_buf) {
    SeriesStore& st = series_store;
    begin_plot("   Permutation Distribution of EWMA Short-Term-Memory-Weights...", -1, -1, 638,
               455);

    // Outlines open at the bottom; neighbours share a side. Without a largest count (no
    // simulation counted) there is nothing to scale a bar by, and none is drawn.
    if (max_count != 0.0) {
        for (int16_t i = 0; i < weight_count; ++i) {
            const int16_t count = tally[i];
            if (count == 0) continue;
            // With a largest count of 200, a count of 50 gives 113.5, cut to 113.
            st.plot_y = scaled_height(count, 0.0, max_count, 454.0);
            st.plot_x = static_cast<int16_t>(5 * i);
            gr_moveto(st.plot_x, 0);
            gr_lineto(st.plot_x, st.plot_y, 3);
            gr_lineto(static_cast<int16_t>(st.plot_x + 5), st.plot_y, 3);
            gr_lineto(static_cast<int16_t>(st.plot_x + 5), 0, 3);
        }
    }

    // Bars are 5 units wide, so a weight w starts at 500w; the extra 1 moves the line off the
    // bar's left side. A weight of 0.25 lands at 126.
    st.plot_x = static_cast<int16_t>(world_value(500.0 * observed_best) + 1);
    gr_line(st.plot_x, 0, st.plot_x, 454, 2);

    // World units match pixels across here, and a text column is 8 pixels wide: 126 gives column
    // 15. The cap stops the label from following the line further right.
    int16_t column = static_cast<int16_t>(st.plot_x / 8);
    if (column > 23) column = 23;
    gr_text("Observed Weight", 2, column, 5);
    if (!label_buf.empty()) {
        std::snprintf(label_buf.data(), label_buf.size(), "%4.2lf", observed_best);
        gr_text(label_buf.data(), 2, column, 7);
    }

    plot_pause();
}

}  // namespace tambrix
