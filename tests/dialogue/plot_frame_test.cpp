/*
 * Draws plots over a desk of text windows and checks that the screen, the cursor and the video
 * mode are as they should be afterwards. Windows, series and replay state are put straight into
 * the globals, so neither a results file nor the dialogue that leads to the plots is involved.
 * Keys are queued before the call that waits for them, and the recorded waits then tell which
 * screen was up at the time.
 */
#include "dialogue/plot_frame.h"

#include <gtest/gtest.h>

#include "plots/data_plot.h"
#include "stats/series_store.h"
#include "tests/dialogue/whole_run.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

class PlotFrameTest : public WholeRun {
protected:
    // A desk of windows as the dialogue leaves it: a full-screen window with text, and a small
    // one over it casting its shadow.
    static void open_windows() {
        win_init();
        win_set_shadow(1, 8, 0, 0);
        WindowRecord* back = win_open(0, 0, 23, 78, 0, 3, 1, 0, 3, " Back ", 0, 3, "", 0, 3);
        win_printf(back, "\n\tSome text printed so far,\n\tand a second line.");
        WindowRecord* front = win_open(10, 20, 4, 30, 1, 7, 2, 1, 7, " Front ", 1, 7, "", 1, 7);
        win_printf(front, "\n\tin front");
        scr_set_cursor(12, 33);
        scr_cursor_shape(0, 6, 7);
    }
    // The extremes and the mean are set by hand and have to agree with the observations: 1, 3 and
    // 2 give smallest 1, largest 3, mean 2. The driver is set up here because these tests go
    // straight to the plots.
    static void small_series() {
        SeriesStore& st = series_store;
        st.count = 3;
        st.obs[0] = 1, st.obs[1] = 3, st.obs[2] = 2;
        st.fitted[0] = 2, st.fitted[1] = 2, st.fitted[2] = 2.5;
        st.smallest = 1, st.largest = 3, st.mean = 2;
        gr_init_driver();
    }
};

TEST_F(PlotFrameTest, FramedPlotLeavesTheTextScreenCellForCell) {
    struct Case {
        const char* what;
        void (*frame)(void (*)());
        int16_t interactive;  // 0: the plot itself stays in graphics mode
    };
    const Case cases[] = {
        {"plot_frame", plot_frame, 1},
        {"plot_frame_to_text, interactive", plot_frame_to_text, 1},
        {"plot_frame_to_text, plot left on the screen", plot_frame_to_text, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once and calls TearDown again after the last
        // case, so both must bear being run twice in a row.
        SetUp();
        open_windows();
        small_series();
        series_store.interactive = c.interactive;
        const ScreenCells before = screen_cells();
        // With its borders the front window fills columns 20 to 51, so column 52 is the first one
        // beside it.
        ASSERT_EQ(attr_at(14, 52), 0x08);  // the shadow is there to be kept
        if (c.interactive) end_pause();
        c.frame(plot_data_and_ewma);
        EXPECT_EQ(pc.video.mode, 3);
        EXPECT_EQ(screen_cells(), before);
        const ScreenSnapshot now = pc_snapshot();
        EXPECT_FALSE(now.cursor_visible);
        EXPECT_EQ(now.cursor_row, 12);
        EXPECT_EQ(now.cursor_col, 33);
        if (c.interactive) {
            ASSERT_EQ(fe().waits.size(), 1u);
            EXPECT_EQ(fe().waits[0].mode, 18);  // the plot waited on the graphics screen
        }
        TearDown();
    }
}

TEST_F(PlotFrameTest, ReplayWithoutATableShowsTheDataThenEndsWithCodeOne) {
    win_init();
    run_state.win_main = win_open(0, 0, 23, 78, 0, 2, 1, 0, 2, " Retrieval ", 0, 2, "", 0, 2);
    small_series();
    series_store.interactive = 1;
    run_state.replay_status = 1;
    std::snprintf(run_state.save_name.data(), run_state.save_name.size(), "old.sav");
    fe().type_key(key_space);  // "Press any key to view the Original Data and EWMA..."
    end_pause();
    fe().type_key(key_space);  // "Press a Key to Exit TAMBRIX..."
    fe().on_exhausted = [] { throw RunEnded{-2}; };
    // The lambda's 0 stands for a normal return, so the 1 expected below shows that replay_plots
    // ended the run itself.
    const int code = exit_code_of([] {
        replay_plots();
        return 0;
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(fe().waits.size(), 3u);
    EXPECT_EQ(fe().waits[1].mode, 18);
    EXPECT_EQ(fe().waits[2].mode, 3);
    const std::string end = screen_text(fe().waits[2], 0, 0, 25, 80);
    EXPECT_NE(end.find("Cannot Recreate Simulated EWMA Weights Histogram."), std::string::npos);
    EXPECT_NE(end.find("Insufficient Information Read from old.sav."), std::string::npos);
    EXPECT_FALSE(shown("Simulated EWMA Weights Histogram..."));
}

}  // namespace
}  // namespace tambrix
