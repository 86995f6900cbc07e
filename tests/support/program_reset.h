#pragma once
// The reset of every layer's records, top layer first, ending with the emulated PC's power-on
// reset with the host and headless front end attached. The test fixtures and the fuzz targets share
// it, so a record added with its reset here starts fresh in both. Header only, and free of
// GoogleTest.
#include "dialogue/run_driver.h"
#include "graphics/graphics_screen.h"
#include "hardcopy/printer_channel.h"
#include "pc/pc.h"
#include "plots/plot_hold.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "tests/support/machine_reset.h"
#include "textwin/pick_list.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {

// The records of each layer, in the order they are reset.
inline void reset_dialogue() { run_state_reset(); }
inline void reset_plots() {
    plots_reset();
    plot_hold_reset();
}
inline void reset_hardcopy() { hardcopy_reset(); }
inline void reset_graphics() { graphics_state_reset(); }
inline void reset_textwin() {
    pick_list_reset();
    window_stack_reset();  // frees every window still open
    screen_reset();        // settings and the allocation seam
}
inline void reset_stats() {
    series_store_reset();
    ran1_reset();
    fit_progress_hooks_reset();
    fit_kernel_reset();
}

// Everything, as at program start.
inline void reset_program() {
    reset_dialogue();
    reset_plots();
    reset_hardcopy();
    reset_stats();
    reset_graphics();
    reset_textwin();
    reset_machine();
}

}  // namespace tambrix
