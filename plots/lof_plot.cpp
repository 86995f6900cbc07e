#include "plots/lof_plot.h"

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "plots/plot_hold.h"
#include "plots/plot_screen.h"
#include "plots/world_value.h"
#include "stats/ewma_fit.h"
#include "stats/series_store.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

int16_t lof_height(double lof) { return scaled_height(lof, 0.0, series_store.lof_scale, 500.0); }

// The search of the statistics, silently, on the plot's grid. Only the plot's own rule for the
// largest lack-of-fit differs: the first weight does not raise it.
void search_for_plot(int16_t grid) {
    SeriesStore& st = series_store;
    const double largest_before = st.max_lof;
    const int16_t interactive = st.interactive;
    st.interactive = 0;
    search_best_weight(nullptr, grid);
    st.interactive = interactive;
    st.max_lof = largest_before;
    int16_t step = 1;
    for (int16_t j = 1; j < weight_count; j = static_cast<int16_t>(j + step)) {
        if (j == 10 && grid == 5) step = 5;
        if (st.lof[j] > st.max_lof) st.max_lof = st.lof[j];
    }
}

}  // namespace

void plot_lack_of_fit(int16_t grid, int16_t compute) {
    SeriesStore& st = series_store;
    const bool computing = compute >= 1;

    begin_plot("   Residual Sum-of-Squares Lack-of-Fit Plot...", -10, -10, 1010, 510);

    // The scale is fixed here, before any new value is computed: a larger lack-of-fit found
    // below runs off the top of the frame.
    st.lof_scale = st.max_lof * 1.1;
    const int16_t top = lof_height(st.max_lof);
    gr_line(-10, top, 1010, top, 2);

    if (computing) search_for_plot(grid);
    st.plot_y = lof_height(st.lof[0]);
    st.plot_x = 0;
    gr_moveto(0, st.plot_y);

    int16_t step = 1;
    for (int16_t j = 1; j < weight_count; j = static_cast<int16_t>(j + step)) {
        if (j == 10 && grid == 5) step = 5;
        st.plot_y = lof_height(st.lof[j]);
        st.plot_x = static_cast<int16_t>(10 * j);  // weight index j sits at x = 10j on both grids
        gr_lineto(st.plot_x, st.plot_y, 3);
    }

    const int16_t least = lof_height(st.best_lof);
    gr_dashed_line(-10, least, 1010, least, 2);
    st.plot_x = world_value(st.best_weight * 1000.0);
    gr_dashed_line(st.plot_x, -10, st.plot_x, 510, 2);

    end_of_plot();
}

}  // namespace tambrix
