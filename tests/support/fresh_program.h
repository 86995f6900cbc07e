#pragma once
// Program-start state for every test that runs program code. Each layer's records have a reset
// of their own; the fixtures below call them top layer first, ending with the emulated PC's
// power-on reset, so a suite's fixture covers its layer and everything beneath it. FreshProgram
// is the one that calls them all. Header only: a suite links just the layers it tests.
#include <gtest/gtest.h>

#include "dialogue/run_driver.h"
#include "graphics/graphics_screen.h"
#include "hardcopy/printer_channel.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "plots/plot_hold.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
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
inline void reset_platform() { pc_reset(); }  // memory, keys, DOS state, headless front end

// The statistics link nothing else, so their fixture stands alone.
class FreshStats : public ::testing::Test {
protected:
    void SetUp() override { reset_stats(); }
    void TearDown() override { reset_stats(); }
};

class FreshPc : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    static HeadlessFrontend& fe() { return headless_frontend(); }
};

class FreshTextwin : public FreshPc {
protected:
    void SetUp() override {
        reset_textwin();
        FreshPc::SetUp();
    }
};

class FreshGraphics : public FreshTextwin {
protected:
    void SetUp() override {
        reset_graphics();
        FreshTextwin::SetUp();
    }
};

// The printer channel and the dumps, over graphics; the PC's reset brings the memory printer.
class FreshHardcopy : public FreshGraphics {
protected:
    void SetUp() override {
        reset_hardcopy();
        FreshGraphics::SetUp();
    }
};

// The plots read the series store, so their layer starts with it.
class FreshPlots : public FreshHardcopy {
protected:
    void SetUp() override {
        reset_plots();
        reset_stats();
        FreshHardcopy::SetUp();
    }
};

// Everything: the run's record, the plots, the series and the generator, the printer channel,
// graphics, windows, the PC.
class FreshProgram : public FreshPlots {
protected:
    void SetUp() override {
        reset_dialogue();
        FreshPlots::SetUp();
    }
};

}  // namespace tambrix
