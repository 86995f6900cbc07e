#include "plots/data_plot.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "plots/plot_hold.h"
#include "plots/plot_screen.h"
#include "plots/world_value.h"
#include "stats/series_store.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

// A value's height: the smallest observation at 0, the largest at 500. A results file can state
// equal bounds; that scale has no heights, and every line lies at 0.
int16_t value_height(double v) {
    const SeriesStore& st = series_store;
    return scaled_height(v, st.smallest, st.largest - st.smallest, 500.0);
}

void polyline(const std::array<double, max_obs>& values, int n, int16_t colour) {
    SeriesStore& st = series_store;
    st.plot_y = value_height(values[0]);
    st.plot_x = 10;
    gr_moveto(10, st.plot_y);
    for (int i = 1; i < n; ++i) {
        st.plot_y = value_height(values[i]);
        st.plot_x = static_cast<int16_t>(st.plot_x + 10);
        gr_lineto(st.plot_x, st.plot_y, colour);
    }
}

}  // namespace

void plot_data_and_ewma() {
    SeriesStore& st = series_store;
    const int n = std::clamp<int>(st.count, 0, max_obs);
    const auto right = static_cast<int16_t>(10 * n + 10);

    begin_plot("   Data and Fitted Exponentailly-Weighted-Moving-Average...", 0, -10, right, 510);

    const int16_t mean = value_height(st.mean);
    gr_line(0, mean, right, mean, 4);

    // The EWMA goes over the observations: where the two meet, it is the one seen.
    polyline(st.obs, n, 3);
    polyline(st.fitted, n, 2);

    end_of_plot();
}

}  // namespace tambrix
