/*
 * Prepares the screen in a fixed order: mode, title, viewport, window, then the frame in world
 * coordinates.
 */
#include "plots/plot_screen.h"

#include "graphics/graphics_screen.h"
#include "stats/series_store.h"

namespace tambrix {

void begin_plot(const char* title, int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
    SeriesStore& st = series_store;
    gr_set_mode(18, 2, 0);
    gr_text(title, 7, 0, 0);
    gr_viewport(0, 16, 639, 479);
    st.plot_xmin = xmin;
    st.plot_ymin = ymin;
    st.plot_xmax = xmax;
    st.plot_ymax = ymax;
    gr_window(xmin, ymax, xmax, ymin);  // y grows upwards
    gr_world(1);
    gr_moveto(xmin, ymin);
    gr_lineto(xmin, ymax, 4);
    gr_lineto(xmax, ymax, 4);
    gr_lineto(xmax, ymin, 4);
    gr_lineto(xmin, ymin, 4);
}

}  // namespace tambrix
