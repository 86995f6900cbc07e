/*
 * Writes results files as text, replays them through whole runs, and checks the exit code, the
 * messages shown and what was read into series_store and run_state. The outcomes fall into three
 * groups: a complete file shows both plots and ends with 0, good data with a faulty table shows
 * the data plot and ends with 1, and faulty data end the run with 1 before a plot. The keys queued
 * before run() must match the expected outcome, since the waits differ between these groups.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/dialogue/whole_run.h"

namespace tambrix {
namespace {

// Ends after the last pair without a line break, so whatever a test appends has to begin with one.
// The mean of the four observations is 4.125, but the file holds 4.12, and it is this rounded
// figure that a replay reads back.
const char* const summary_and_data =
    "TAMBRIX Detailed Results...input from run.hst"
    "\nSummary Statistics [Unordered Observations]..."
    "\nSample Size = 4"
    "\nLargest  Value = 12.500000"
    "\nSmallest Value = 0.000000"
    "\nSample Mean =      4.12"
    "\nSample Std. Deviation =      5.72"
    "\nNumber of Start-Up Observations = 0."
    "\nThe \"best\" EWMA Weight value is 0.29."
    "\nIt has minimum Least-Squared-Residuals of  123.4567."
    "\nObserved and Least-Squared-Residual EWMA values..."
    "\n  12.5000    4.1250"
    "\n   0.0000    6.5537"
    "\n   1.0000    4.6531"
    "\n   3.0000    3.5936";

// The tally counts the observed series along with the two permutations: 0.29 comes up twice and
// 1.00 once, so the first has 2 of 3, or 66.7 percent. The "was" line stands between two rows, so
// the reader has to take it in and then go on with the rows.
const char* const table =
    "\nStart-Up Seed = -7."
    "\nIteration   1; Best EWMA Weight = 0.29, Lack-of-Fit =  100.0000."
    "\nIteration   2; Best EWMA Weight = 1.00, Lack-of-Fit =  100.0000."
    "\nSimulation Results..."
    "\nWeight, Frequency, and Cumulative Percent..."
    "\n0.00    0    0.0"
    "\n0.29    2   66.7"
    "\n0.29 was the Best EWMA Weight for the observed series."
    "\n1.00    1  100.0"
    "\n";

class ReplayRunTest : public WholeRun {
protected:
    // A replay that fails while reading: the key of "Press a Key to Exit" comes next.
    static int replay(const std::string& file_text) {
        // Has to come before the exit key, because keys are taken in the order in which they were
        // queued.
        start_replay(file_text);
        fe().type_key(key_space);
        return run();
    }
};

TEST_F(ReplayRunTest, CompleteFileIsReadBackAndTheRunEndsNormally) {
    EXPECT_EQ(replay_saved(std::string(summary_and_data) + table), 0);
    const SeriesStore& st = series_store;
    EXPECT_EQ(st.count, 4);
    EXPECT_EQ(st.largest, 12.5);
    EXPECT_EQ(st.smallest, 0.0);
    EXPECT_EQ(st.mean, 4.12);
    EXPECT_EQ(st.obs[1], 0.0);
    EXPECT_EQ(st.fitted[3], 3.5936);
    // A weight must be rounded to its tally index: cutting off the fraction would count 0.29 under
    // 28.
    EXPECT_EQ(run_state.tally[29], 2);  // 0.29 * 100 is just below 29
    EXPECT_EQ(run_state.tally[100], 1);
    EXPECT_EQ(run_state.tally[0], 0);
    // The highest single tally, here the 2 of weight 0.29, not the sum of the tallies.
    EXPECT_EQ(run_state.max_count, 2.0);
    EXPECT_EQ(run_state.observed_best, 0.29);
    EXPECT_EQ(run_state.replay_status, 2);
    EXPECT_TRUE(shown(" TAMBRIX Data Retrieval "));
    EXPECT_TRUE(shown("Sample Mean = 4.120000"));
    EXPECT_TRUE(shown("0.29 was the Best EWMA Weight for the observed series."));
    EXPECT_TRUE(shown("End of TAMBRIX..."));
    EXPECT_EQ(run_state.in_stream, nullptr);
}

// Here the only row already reaches 100.0 percent before the best weight is named, so the reader
// may not stop at that row.
TEST_F(ReplayRunTest, WasLineAfterTheLastRowIsStillRead) {
    const std::string late = std::string(summary_and_data) +
                             "\nWeight, Frequency, and Cumulative Percent...\n0.10    3  "
                             "100.0\n0.10 was the Best EWMA Weight.\n";
    EXPECT_EQ(replay_saved(late), 0);
    EXPECT_EQ(run_state.observed_best, 0.10);
    EXPECT_EQ(run_state.tally[10], 3);
}

// The faults come in the order of reading: summary, sample size, then pairs. In several texts more
// lines follow the faulty one, so that the bad value is met before the end of the file. The short
// labels "L", "S" and "M" show that the three values after the sample size are known by their
// order, not by their names.
TEST_F(ReplayRunTest, FailuresEndTheRunWithTheirMessage) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::string head = "TAMBRIX Detailed Results...input from run.hst\nSummary Statistics...";
    // A complete summary for three observations between 1.0 and 5.0. The pair cases build on it,
    // so 6.0 is out of bounds and a single pair is too few.
    const std::string summary =
        head + "\nSample Size = 3\nLargest  Value = 5.0\nSmallest Value = 1.0\nSample Mean = 3.0";
    const Case cases[] = {
        {"no summary", head, "Premature EOF."},
        {"summary cut short", head + "\nSample Size = 3\nLargest  Value = 5.0", "Premature EOF."},
        {"summary value not a number", head + "\nSample Size = 3\nLargest  Value = nan\nx\ny",
         "NOT a number"},
        {"no data", summary + "\nSample Std. Deviation = 1.0", "Premature EOF."},
        {"one observation",
         head + "\nSample Size = 1\nL = 1\nS = 1\nM = 1\nObserved and Least-Squared-Residual EWMA "
                "values...\n1 1",
         "NO observations !"},
        {"too many",
         head + "\nSample Size = 600\nL = 1\nS = 1\nM = 1\nObserved and Least-Squared-Residual "
                "EWMA values...\n1 1",
         "More than 500 observations !"},
        {"not a pair",
         summary + "\nObserved and Least-Squared-Residual EWMA values...\n2.0 2.0\n3.0 kg\n1 1",
         "Input NOT a data pair."},
        {"infinite value",
         summary + "\nObserved and Least-Squared-Residual EWMA values...\n2.0 inf\n3 3\n1 1",
         "Input NOT a data pair."},
        {"a value beyond every double",
         summary + "\nObserved and Least-Squared-Residual EWMA values...\n1e999 2.0\n3 3\n1 1",
         "Input NOT a data pair."},
        {"a summary value beyond every double",
         head + "\nSample Size = 3\nLargest  Value = -1e999\nx\ny", "NOT a number"},
        {"pairs cut short",
         summary + "\nObserved and Least-Squared-Residual EWMA values...\n2.0 2.0",
         "Premature EOF."},
        {"outside the bounds",
         summary + "\nObserved and Least-Squared-Residual EWMA values...\n2.0 2.0\n6.0 2.0\n1 1",
         "Wrong Min./Max. Value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh run for this case, as the screens and the state of the one before would
        // otherwise satisfy or upset the checks.
        SetUp();
        fe().type_key(key_space);  // the key that "Press a Key to Exit" waits for
        EXPECT_EQ(replay(c.text), 1);
        EXPECT_TRUE(shown(c.message));
        EXPECT_TRUE(shown("Press a Key to Exit TAMBRIX..."));
        TearDown();
    }
}

TEST_F(ReplayRunTest, IncompleteTableEndsAfterTheDataWithCodeOne) {
    struct Case {
        const char* what;
        std::string table;
        const char* message;
    };
    const Case cases[] = {
        {"not simulated", "", "Premature EOF."},
        {"no observed weight",
         "\nWeight, Frequency, and Cumulative Percent...\n0.00 0 0.0\n1.00 3 100.0\n",
         "Premature EOF."},
        {"weights not increasing", "\nWeight, Frequency...\n0.50 1 50.0\n0.40 1 100.0\n",
         "Weights not increasing OR no \"Best\" Weight found."},
        {"not a triplet", "\nWeight, Frequency...\n0.50 1 50.0\nrubbish here\n",
         "Not a data triplet."},
        {"weight off the grid", "\nWeight, Frequency...\n5.00 1 50.0\n",
         "Weight outside 0.00 to 1.00."},
        {"count the tally cannot hold", "\nWeight, Frequency...\n0.29 32768 100.0\n",
         "Frequency outside 0 to 32767."},
        {"negative count", "\nWeight, Frequency...\n0.00 1 50.0\n0.29 -1 100.0\n",
         "Frequency outside 0 to 32767."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start_replay(std::string(summary_and_data) + c.table);
        // Without this the exit key would be spent on the wait before the data plot.
        view_plot();               // the data are shown all the same
        fe().type_key(key_space);  // "Press a Key to Exit TAMBRIX..."
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(run_state.replay_status, 1);
        EXPECT_TRUE(shown(c.message));
        EXPECT_TRUE(shown("Cannot Recreate Simulated EWMA Weights Histogram."));
        EXPECT_TRUE(shown("Insufficient Information Read from run.sav."));
        TearDown();
    }
}

// The upper edge of the accepted range: 32767 is the largest 16-bit signed value, and the table
// with 32768 is turned down.
TEST_F(ReplayRunTest, LargestCountTheTallyHoldsIsTaken) {
    const std::string text = std::string(summary_and_data) +
                             "\nWeight, Frequency...\n0.29 32767 100.0"
                             "\n0.29 was the Best EWMA Weight for the observed series.\n";
    EXPECT_EQ(replay_saved(text), 0);
    EXPECT_EQ(run_state.tally[29], 32767);
    EXPECT_EQ(run_state.max_count, 32767.0);
}

// The summary holds six decimals and the pairs four, so an observation may lie outside an extreme
// by up to half a unit of the fourth decimal, 0.00005. A smallest value of 1.000050 accepts
// 1.0000, but 1.000051 is 0.000051 away and fails. Likewise -3.0001 is 0.00005 below -3.000050 and
// passes, yet 0.00006 below -3.000040. The last case also shows that the fitted value is not held
// to the bounds: 1 is far below the smallest value there.
TEST_F(ReplayRunTest, PairsAreCheckedAgainstTheExtremesAtTheFourDecimalsTheyHold) {
    struct Case {
        const char* smallest;
        const char* largest;
        const char* pair;
        bool wrong;
    };
    // clang-format off
    const Case cases[] = {
        {"1.000010", "3.000000", "   1.0000    2.0000", false},  // 1.00001 paired as 1.0000
        {"1.000050", "3.000000", "   1.0000    2.0000", false},  // exactly half a unit below
        {"1.000051", "3.000000", "   1.0000    2.0000", true},
        {"1.000000", "2.999950", "   3.0000    2.0000", false},
        {"1.000000", "2.999949", "   3.0000    2.0000", true},
        {"-3.000050", "-1.000000", "  -3.0001   -2.0000", false},  // negative values the same
        {"-3.000040", "-1.000000", "  -3.0001   -2.0000", true},
        {"123456789012.000000", "123456789013.000000", "123456789012.0000 1", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.smallest) + " .. " + c.largest + ": " + c.pair);
        SetUp();
        fe().type_key(key_space);
        // The pair is written twice to make up the sample size of 2. The table follows, so an
        // accepted pair leads to a complete replay with both plots.
        const std::string text = std::string("TAMBRIX Detailed Results...input from run.hst") +
                                 "\nSample Size = 2\nLargest  Value = " + c.largest +
                                 "\nSmallest Value = " + c.smallest +
                                 "\nSample Mean =      2.00"
                                 "\nObserved and Least-Squared-Residual EWMA values...\n" +
                                 c.pair + "\n" + c.pair + table;
        start_replay(text);
        if (c.wrong) {
            fe().type_key(key_space);  // "Press a Key to Exit"
        } else {
            view_plot();
            view_plot();
        }
        EXPECT_EQ(run(), c.wrong ? 1 : 0);
        EXPECT_EQ(shown("Wrong Min./Max. Value."), c.wrong);
        TearDown();
    }
}

// The q ends the run by itself, so no exit prompt follows and no further key is queued.
TEST_F(ReplayRunTest, QAtThePauseEndsWithCodeOne) {
    TempDir::write("run.sav", summary_and_data);
    fe().type_keys({key_r, key_enter, key_q});
    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(shown("Press a Key to Exit"));
}

TEST_F(ReplayRunTest, EscapeOrNoFileEndsTheReplay) {
    TempDir::write("run.sav", summary_and_data);
    fe().type_keys({key_r, key_esc, key_space});
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(shown("The TAMBRIX Save file is to be: ESCKEY"));
    // The second half needs a directory without run.sav, or the menu would have a file to offer.
    SetUp();
    TempDir::write("run.out", summary_and_data);  // only .sav files are offered
    fe().type_keys({key_r, key_space, key_space});
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(shown("The TAMBRIX Save file is to be: notfound"));
}

TEST_F(ReplayRunTest, FileThatVanishesBeforeItOpensCannotBeRead) {
    TempDir::write("run.sav", summary_and_data);
    fe().type_key(key_r);
    // Runs after the r has been taken and before Enter is, so the menu has already listed the file
    // that is then gone when it is to be opened.
    fe().then([] { std::filesystem::remove("run.sav"); });
    fe().type_keys({key_enter, key_space});
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(shown("Cannot read Save file: run.sav"));
}

}  // namespace
}  // namespace tambrix
