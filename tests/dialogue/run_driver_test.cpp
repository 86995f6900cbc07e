/*
 * Scripts keystrokes for complete runs of the program and checks the screens, run state and exit
 * codes they lead to. Keys are queued before the run starts, and the screen captured at each wait
 * for a key is kept in order, so waits[0] shows the first question and waits[n] shows the effect
 * of the first n keys. Most tests get the exit code back from run(), where -2 means the script ran
 * out while the program still wanted a key. The two process-exit tests put std::exit in run_exit
 * and check a child process instead.
 */
#include "dialogue/run_driver.h"
#include "tests/dialogue/whole_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/bios_keyboard.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"

namespace tambrix {
namespace {

class RunDriverTest : public WholeRun {
protected:
    // Rows are joined by newlines with none after the last, so the result compares directly with a
    // 25-line literal.
    static std::string screen(const ScreenSnapshot& s) { return screen_text(s, 0, 0, 25, 80); }
};

// The comparison is exact, trailing blanks included: 25 rows of 80 characters. The question window
// takes rows 15 to 20, columns 3 to 76, counted from 0, and the attribute check relies on the same
// bounds.
const char* const banner_and_question =
    "┌────────────────────────────── EWMA Simulations ──────────────────────────────┐\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                      TAMBRIX.EXE (VGA)...Version 9211                        │\n"
    "│                                                                              │\n"
    "│            ***    Exponentially Weighted Moving Averages     ***             │\n"
    "│            ***  Least Squares Fits & Simulated Significance  ***             │\n"
    "│                                                                              │\n"
    "│                      A Quality Assurance Training Tool:                      │\n"
    "│                 for teachers and students of statistical quality control     │\n"
    "│                                                                              │\n"
    "│                   Linux edition, rebuilt in C++ in 2026                      │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│  ┌────────────────────────────────────────────────────────────────────────┐  │\n"
    "│  │        Do you want to G = Generate New EWMA Results ?                  │  │\n"
    "│  │               -or-    R = Replay Saved Results ?                       │  │\n"
    "│  │                                                                        │  │\n"
    "│  │        Press the   G   or   R   key now -->                            │  │\n"
    "│  └────────────────────────────────────────────────────────────────────────┘  │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "└──────────────────────────────────────────────────────────────────────────────┘";

TEST_F(RunDriverTest, BannerFillsTheScreenAndTheQuestionWindowCastsItsShadow) {
    fe().type_keys({key_esc});
    // Esc answers neither G nor R, so the program asks for another key; the throw ends the run
    // there with -2.
    fe().on_exhausted = [] { throw RunEnded{-2}; };
    EXPECT_EQ(run(), -2);
    ASSERT_GE(fe().waits.size(), 1u);
    const ScreenSnapshot& first = fe().waits[0];
    EXPECT_EQ(screen(first), banner_and_question);
    EXPECT_FALSE(first.cursor_visible);
    // A cell is two bytes, character then attribute, hence the + 1. Row 21, column 78 is byte (21
    // * 80 + 78) * 2 + 1 = 3517.
    auto attr = [&](int r, int c) { return first.cells[(r * 80 + c) * 2 + 1]; };
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool question = r >= 15 && r <= 20 && c >= 3 && c <= 76;
            // The shadow is the window moved one row down and two columns right: columns 3 to 76
            // become 5 to 78 on row 21, and columns 77 and 78 are darkened from row 16, not 15.
            const bool shadow =
                (r == 21 && c >= 5 && c <= 78) || ((c == 77 || c == 78) && r >= 16 && r <= 20);
            SCOPED_TRACE(testing::Message() << "row " << r << " col " << c);
            // The high digit is the background and the low one the text: 0x71 is blue on grey,
            // 0x08 dark grey on black, 0x17 grey on blue.
            EXPECT_EQ(attr(r, c), question ? 0x71 : shadow ? 0x08 : 0x17);
        }
    }
}

TEST_F(RunDriverTest, WrongKeyLeavesTheRetryLineOnTheLastRowAndLowerCaseAnswers) {
    // Each question gets a wrong key first, then its answer in one letter case: x and g, then x
    // and B. The space closes the pop-up.
    fe().type_keys({key_x, key_g, key_x, key_B, key_space});
    EXPECT_EQ(run(), -2);  // on to the file chooser (no file: a pop-up), then the name prompt
    ASSERT_GE(fe().waits.size(), 5u);
    // Only the prompt row is rewritten after a wrong key; the question on row 16 must survive. The
    // 50-column cut ends that text in mid-word.
    EXPECT_EQ(screen_text(fe().waits[1], 19, 4, 1, 50),
              "        Press either G  or  R  ...Try Again -->   ");
    EXPECT_EQ(screen_text(fe().waits[1], 16, 4, 1, 50),
              "        Do you want to G = Generate New EWMA Resul");
    EXPECT_EQ(screen_text(fe().waits[2], 16, 4, 4, 50),
              "        Will Data be Input via K = Keyboard ? ...o\n"
              "                               B = Batch File ?   \n"
              "                                                  \n"
              "        Press the   K   or   B   key now -->      ");
    EXPECT_EQ(screen_text(fe().waits[3], 19, 4, 1, 50),
              "        Press either K  or  B  ...Try Again -->   ");
    EXPECT_EQ(run_state.run_choice, scan_g);
    EXPECT_TRUE(shown("MENU of .HST data input files"));  // B was taken
    // The question window and its shadow are gone; the cleared banner window holds the next phase.
    const ScreenSnapshot& next = fe().waits[4];
    EXPECT_EQ(screen_text(next, 3, 1, 1, 60),
              "        MENU of .HST data input files in Current Directory. ");
    // This cell was shadow, 0x08, while the question was up.
    EXPECT_EQ(next.cells[(21 * 80 + 78) * 2 + 1], 0x17);
    EXPECT_EQ(run_state.win_choice, nullptr);
}

TEST_F(RunDriverTest, ReplaySkipsTheInputQuestion) {
    fe().type_keys({key_r, key_space, key_space});
    EXPECT_EQ(run(), 1);  // no results file: "notfound", then a key to exit
    EXPECT_EQ(run_state.run_choice, scan_r);
    // Replay reads a file, so the input mode becomes batch without the user being asked.
    EXPECT_EQ(run_state.input_mode, scan_b);
    EXPECT_FALSE(shown("Will Data be Input"));
    EXPECT_TRUE(shown("MENU of TAMBRIX .SAV files in Current Directory."));
}

TEST_F(RunDriverTest, StartUpSetsTheRunStateItsPhasesRelyOn) {
    fe().type_keys({key_G, key_k});
    // The script runs out after the two answers, which leaves the start-up values in place to be
    // inspected.
    EXPECT_EQ(run(), -2);
    EXPECT_EQ(run_state.input_mode, scan_k);
    EXPECT_EQ(word_wrap, 1);
    // The default names carry no extension; the files themselves are tambrix.hst and tambrix.sav.
    EXPECT_STREQ(run_state.hist_name.data(), "tambrix");
    EXPECT_STREQ(run_state.save_name.data(), "tambrix");
    // This equals the default of 100 that the first no-pause prompt offers.
    EXPECT_EQ(run_state.nopause_left, 100);
    EXPECT_EQ(run_state.show_all_plots, 1);
    EXPECT_EQ(hook_state, 2);
    EXPECT_EQ(shadow_style, 1);
}

TEST_F(RunDriverTest, QAtTheFirstPauseEndsWithCodeZeroAndBlanksTheBottomRow) {
    // The two Enters accept the default file names, and Q is then taken by the first pause.
    fe().type_keys({key_g, key_k, key_enter, key_enter, key_q});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(shown("Press a Key to Exit"));
    EXPECT_EQ(screen_row(24), std::string(80, ' '));
    EXPECT_EQ(attr_at(24, 0), 0x02);
    EXPECT_EQ(attr_at(24, 79), 0x02);
    // Row 23 keeps the banner colour, so the clearing must stop at the bottom row.
    EXPECT_EQ(attr_at(23, 79), 0x17);
}

TEST_F(RunDriverTest, ExitWithKeyEndsTheProcessWithItsCode) {
    // With std::exit here the run really ends its process, so it has to go through EXPECT_EXIT,
    // which runs it in a child.
    run_exit = std::exit;
    fe().type_keys({key_g, key_k, key_enter, key_enter, key_q});
    EXPECT_EXIT(run_tambrix(), ::testing::ExitedWithCode(0), "");
    // The child used up its own copy of the keys, so the parent still holds the first script and
    // needs a fresh start before the second. run_exit is then set again.
    FreshProgram::SetUp();
    run_exit = std::exit;
    // An interrupted run must report 1, unlike the 0 of a run ended with Q.
    fe().press_ctrl_c();
    fe().type_key(key_esc);
    EXPECT_EXIT(run_tambrix(), ::testing::ExitedWithCode(1), "");
}

TEST_F(RunDriverTest, RunEndsWhenCtrlCCannotBeCaught) {
    run_exit = std::exit;
    fe().armed = false;
    // The last argument is a regular expression matched against standard error, hence the escaped
    // dots.
    EXPECT_EXIT(run_tambrix(), ::testing::ExitedWithCode(1), "Couldn't set SIGINT\\.\\.\\.Abort!");
}

}  // namespace
}  // namespace tambrix
