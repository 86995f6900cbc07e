#include "graphics/graphics_screen.h"
#include "plots/plot_pause.h"
#include "stats/series_store.h"
#include "textwin/screen.h"

namespace tambrix {

// The pause without its print keys: the key, the keys typed meanwhile, the way back to text.
void plot_pause() {
    last_scan = static_cast<int16_t>(kbd_read_key() >> 8);
    while (kbd_key_ready()) kbd_read_key();
    if (series_store.interactive == 1) gr_set_mode(3, 0, 0);
}

}  // namespace tambrix
