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
#include "plots/plots_reset.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "stats/stats_reset.h"
#include "tests/support/machine_reset.h"
#include "textwin/textwin_state.h"

namespace tambrix {

// Each layer's reset, declared in the layer, in the order they are called.
inline void reset_dialogue() { dialogue_reset(); }
inline void reset_plots() { plots_reset(); }
inline void reset_hardcopy() { hardcopy_reset(); }
inline void reset_graphics() { graphics_state_reset(); }
inline void reset_textwin() { textwin_reset(); }
inline void reset_stats() { stats_reset(); }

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
