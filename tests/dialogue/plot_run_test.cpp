// Whole runs through the graphics screens: the plot offers after the fit, the plot frame, the
// Ctrl-C prompt on either screen, and a replay's two plots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/plot_frame.h"
#include "graphics/graphics_screen.h"
#include "plots/data_plot.h"
#include "tests/dialogue/whole_run.h"
#include "tests/support/raster_art.h"
#include "tests/support/raster_pixels.h"

namespace tambrix {
namespace {

using Raster = decltype(PcState::planes);

const char* const lof_title = "   Residual Sum-of-Squares Lack-of-Fit Plot...";
const char* const data_title = "   Data and Fitted Exponentailly-Weighted-Moving-Average...";
const char* const histogram_title =
    "   Permutation Distribution of EWMA Short-Term-Memory-Weights...";
const char* const prompt = " ESC = Quit; Other Key = Continue...   ";
const char* const lof_offer = "Do you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] : ";
const char* const data_offer = "Do you wish to view the Original Data and EWMA Plot ? [Y|n] : ";

class PlotRunTest : public WholeRun {
protected:
    // Generate from the keyboard: four values, start-up count 0, up to the first plot offer.
    static void run_to_the_offers() {
        keyboard_run_to_entry();
        fe().type_text("12.5\r\r\r3\rq\r");
        fe().type_keys({key_space, key_enter});
    }
    // What a graphics screen showed while it waited: its mode and its title row.
    struct Shown {
        int mode = 0;
        Pixels title;
        Raster raster{};
    };
    static void look(Shown& s) {
        s.mode = pc.video.mode;
        s.title = text_row_pixels(7, 0);
        s.raster = pc.planes;
    }
    // The index of the first key wait whose screen showed the text.
    static size_t wait_showing(const std::string& text) {
        for (size_t i = 0; i < fe().waits.size(); ++i) {
            if (screen_at(i).find(text) != std::string::npos) return i;
        }
        return fe().waits.size();
    }
};

TEST_F(PlotRunTest, EnterToBothOffersShowsBothPlotsAndBringsTheWindowBack) {
    run_to_the_offers();
    Shown lof, data;
    fe().type_key(key_enter);
    fe().then([&] { look(lof); });
    end_pause();
    fe().type_key(key_enter);
    fe().then([&] { look(data); });
    end_pause();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(lof.mode, 18);
    EXPECT_EQ(data.mode, 18);
    EXPECT_EQ(lof.title, text_alone(lof_title, 7, 0, 0));
    EXPECT_EQ(data.title, text_alone(data_title, 7, 0, 0));

    // The window is back cell for cell, borders included: the second offer's screen is the
    // first one's, scrolled up by the three lines that Enter and the new question took.
    const size_t first = wait_showing(lof_offer), second = wait_showing(data_offer);
    ASSERT_LT(second, fe().waits.size());
    const ScreenSnapshot& before = fe().waits[first];
    const ScreenSnapshot& after = fe().waits[second];
    EXPECT_EQ(after.mode, 3);
    EXPECT_FALSE(after.cursor_visible);
    auto row_cells = [](const ScreenSnapshot& s, int row, int col, int cols) {
        return std::vector<uint8_t>(s.cells.begin() + row * 160 + col * 2,
                                    s.cells.begin() + row * 160 + (col + cols) * 2);
    };
    for (int r : {0, 24}) EXPECT_EQ(row_cells(after, r, 0, 80), row_cells(before, r, 0, 80)) << r;
    for (int r = 1; r <= 23; ++r) {
        EXPECT_EQ(row_cells(after, r, 0, 1), row_cells(before, r, 0, 1)) << r;
        EXPECT_EQ(row_cells(after, r, 79, 1), row_cells(before, r, 79, 1)) << r;
    }
    ASSERT_NE(screen_text(before, 23, 0, 1, 80).find(lof_offer), std::string::npos);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(row_cells(after, r, 1, 78), row_cells(before, r + 3, 1, 78)) << r;
    }
    EXPECT_NE(screen_text(after, 23, 0, 1, 80).find(data_offer), std::string::npos);
}

TEST_F(PlotRunTest, DecliningBothPlotsStillPreparesTheGraphics) {
    run_to_the_offers();
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    for (const ScreenSnapshot& s : fe().waits) EXPECT_EQ(s.mode, 3);
    EXPECT_TRUE(shown(data_offer));
    EXPECT_NE(graphics_state.driver.put_pixel, nullptr);  // the simulation's plots rely on it
}

TEST_F(PlotRunTest, CtrlCOnTheTextScreenAsksAndPutsTheScreenBack) {
    ScreenCells before{}, asking{}, after{};
    ScreenSnapshot cursor_before{}, cursor_after{};
    fe().then([&] {
        before = screen_cells();
        cursor_before = pc_snapshot();
    });
    fe().press_ctrl_c();
    fe().then([&] { asking = screen_cells(); });
    fe().type_key(key_space);  // goes on
    fe().then([&] {
        after = screen_cells();
        cursor_after = pc_snapshot();
    });
    fe().press_ctrl_c();  // a second time, the same
    fe().type_key(key_x);
    fe().type_keys({key_r, key_space, key_space});  // the question is still asked
    EXPECT_EQ(run(), 1);  // no results file: "notfound", then a key to exit
    // The prompt over row 8, the row's colours kept; everything else untouched.
    std::string row8;
    for (int c = 0; c < 39; ++c) row8.push_back(static_cast<char>(asking[(8 * 80 + c) * 2]));
    EXPECT_EQ(row8, prompt);
    for (int i = 0; i < 4000; ++i) {
        const bool prompt_char = i / 160 == 8 && i % 2 == 0 && (i % 160) / 2 < 39;
        if (!prompt_char) {
            EXPECT_EQ(asking[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(cursor_after.cursor_row, cursor_before.cursor_row);
    EXPECT_EQ(cursor_after.cursor_col, cursor_before.cursor_col);
    EXPECT_EQ(cursor_after.cursor_visible, cursor_before.cursor_visible);
    EXPECT_TRUE(shown("MENU of TAMBRIX .SAV files in Current Directory."));
}

TEST_F(PlotRunTest, EscAtTheCtrlCPromptEndsWithCodeOneInTextMode) {
    fe().type_keys({key_g, key_k});
    fe().press_ctrl_c();
    fe().type_key(key_esc);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_TRUE(shown(prompt));
    EXPECT_FALSE(TempDir::exists("tambrix.sav"));  // the run went no further
}

TEST_F(PlotRunTest, CtrlCOverAPlotAsksOverItAndGoesOnWithThePlotWhole) {
    run_to_the_offers();
    fe().type_key(key_enter);
    Shown plot, asking, again, after;
    fe().then([&] { look(plot); });
    fe().press_ctrl_c();
    fe().then([&] { look(asking); });
    fe().type_key(key_space);
    fe().then([&] { look(after); });
    fe().press_ctrl_c();
    fe().then([&] { look(again); });
    fe().type_key(key_x);
    end_pause();
    fe().type_key(key_n);  // the second offer: no
    decline_simulation();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(plot.mode, 18);
    EXPECT_EQ(asking.mode, 18);
    EXPECT_EQ(after.raster, plot.raster);
    EXPECT_EQ(again.raster, asking.raster);
    EXPECT_EQ(last_scan, scan_enter);  // the keys of the prompt were not the pause's
    // The prompt in green at text row 8, over the plot, which does not show through its cells.
    pc.planes = asking.raster;
    const auto prompt_cells = lit_pixels(0, 8 * 16, 39 * 8, 16);
    for (const auto& p : prompt_cells) ASSERT_EQ(raster_colour(p.first, p.second), 2);
    const auto alone = text_alone(prompt, 2, 0, 8);
    EXPECT_EQ(prompt_cells, alone);
    EXPECT_TRUE(shown(data_offer));
}

TEST_F(PlotRunTest, EscAtTheCtrlCPromptOverAPlotEndsInTextMode) {
    run_to_the_offers();
    fe().type_key(key_enter);
    fe().press_ctrl_c();
    fe().type_key(key_esc);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_FALSE(shown(data_offer));
}

// A results file of four observations and a simulation of two permutations.
const char* const results_file =
    "TAMBRIX Detailed Results...input from run.hst"
    "\nSummary Statistics [Unordered Observations]..."
    "\nSample Size = 4\nLargest  Value = 12.500000\nSmallest Value = 0.000000"
    "\nSample Mean =      4.12\nSample Std. Deviation =      5.72"
    "\nNumber of Start-Up Observations = 0."
    "\nThe \"best\" EWMA Weight value is 0.29."
    "\nIt has minimum Least-Squared-Residuals of  123.4567."
    "\nObserved and Least-Squared-Residual EWMA values..."
    "\n  12.5000    4.1250\n   0.0000    6.5537\n   1.0000    4.6531\n   3.0000    3.5936"
    "\nStart-Up Seed = -7."
    "\nSimulation Results...\nWeight, Frequency, and Cumulative Percent..."
    "\n0.00    0    0.0\n0.29    2   66.7"
    "\n0.29 was the Best EWMA Weight for the observed series."
    "\n1.00    1  100.0\n";

TEST_F(PlotRunTest, ReplayOfACompleteFileShowsBothPlotsAndEndsWithZero) {
    start_replay(results_file);
    Shown data, histogram;
    view_plot([&] { look(data); });       // "Press any key to view the Original Data and EWMA..."
    view_plot([&] { look(histogram); });  // "... view the Simulated EWMA Weights Histogram..."
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(data.mode, 18);
    EXPECT_EQ(histogram.mode, 18);
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_TRUE(shown("End of TAMBRIX..."));
    // The histogram of the table read: 0.29 twice (full height, columns 146..151, the
    // observed line at x 146 inside it), 1.00 once (half height, row 247).
    pc.planes = histogram.raster;
    EXPECT_EQ(raster_art(144, 16, 10, 3),
              "4444444444\n"
              "..323333..\n"
              "..32...3..");
    EXPECT_EQ(raster_art(499, 246, 10, 3),
              "..........\n"
              "..333333..\n"
              "..3....3..");
    EXPECT_EQ(data.title, text_alone(data_title, 7, 0, 0));
    pc.planes = histogram.raster;
    EXPECT_EQ(histogram.title, text_alone(histogram_title, 7, 0, 0));
    // The data plot left the retrieval window as it was: the second key's screen is the first
    // one's with the new line, cell for cell.
    const ScreenSnapshot& before = fe().waits[wait_showing("Press any key to view the Original")];
    const ScreenSnapshot& after = fe().waits[wait_showing("Press any key to view the Simulated")];
    int changed = 0;
    for (int r = 0; r < 25; ++r) {
        if (!std::equal(after.cells.begin() + r * 160, after.cells.begin() + r * 160 + 160,
                        before.cells.begin() + r * 160)) {
            ++changed;
            EXPECT_NE(screen_text(after, r, 0, 1, 80).find("view the Simulated"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(changed, 1);
}

TEST_F(PlotRunTest, ReplayWithoutATableShowsTheDataAndEndsWithOne) {
    const std::string file = results_file;
    start_replay(file.substr(0, file.find("\nStart-Up Seed")));
    Shown data;
    view_plot([&] { look(data); });
    fe().type_key(key_space);  // "Press a Key to Exit TAMBRIX..."
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(data.mode, 18);
    EXPECT_EQ(data.title, text_alone(data_title, 7, 0, 0));
    EXPECT_TRUE(shown("Cannot Recreate Simulated EWMA Weights Histogram."));
    EXPECT_TRUE(shown("Insufficient Information Read from run.sav."));
    EXPECT_FALSE(shown("End of TAMBRIX..."));
}

}  // namespace
}  // namespace tambrix
