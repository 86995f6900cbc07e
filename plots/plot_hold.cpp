/*
 * Finishes a plot with a key pause or with a timed hold that polls the keyboard.
 */
#include "plots/plot_hold.h"

#include "pc/frontend.h"
#include "plots/plot_pause.h"
#include "stats/series_store.h"
#include "textwin/screen.h"

namespace tambrix {

int plot_hold_ms = plot_hold_default_ms;

void plot_hold_reset() { plot_hold_ms = plot_hold_default_ms; }

void end_of_plot() {
    if (series_store.interactive != 1 && plot_hold_ms > 0 && !kbd_key_ready()) {
        pc_present();
        const uint64_t until = pc_clock().now_ms() + static_cast<uint64_t>(plot_hold_ms);
        while (!kbd_key_ready() && pc_clock().now_ms() < until) pc_idle();
    }
    // The keyboard is asked again because a key may have arrived during the hold.
    if (series_store.interactive == 1 || kbd_key_ready()) plot_pause();
}

}  // namespace tambrix
