// Whole runs whose expected files were worked out by hand, and the readers at their limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/dialogue/whole_run.h"

namespace tambrix {
namespace {

class WorkedExampleTest : public WholeRun {
protected:
    // Generate from the keyboard with the default file names; the values, then the start-up
    // count; both plots declined. The run ends after the observed fit.
    static int keyboard_run(const char* values, const char* startup) {
        keyboard_run_to_entry();
        fe().type_text(values);
        fe().type_key(key_space);
        fe().type_text(startup);
        decline_plots();
        decline_simulation();
        return run();
    }
};

// 1, 3, 2 from the mean 2: the forecasts are 2, 2 - w and 2 + w^2, so the lack-of-fit is
// 1 + (1 + w)^2 + w^4, least at w = 0 where every forecast is the mean and it is 2.
TEST_F(WorkedExampleTest, ThreeValuesStartedAtTheMeanFitBestWithWeightZero) {
    EXPECT_EQ(keyboard_run("1\r3\r2\rq\r", "\r"), 0);
    EXPECT_EQ(TempDir::read("tambrix.hst"), "1.000000\n3.000000\n2.000000\nq\n");
    EXPECT_EQ(TempDir::read("tambrix.sav"),
              "TAMBRIX Detailed Results...input from tambrix.hst"
              "\nSummary Statistics [Unordered Observations]..."
              "\nSample Size = 3"
              "\nLargest  Value = 3.000000"
              "\nSmallest Value = 1.000000"
              "\nSample Mean =      2.00"
              "\nSample Std. Deviation =      1.00"
              "\nNumber of Start-Up Observations = 0."
              "\nThe \"best\" EWMA Weight value is 0.00."
              "\nIt has minimum Least-Squared-Residuals of    2.0000."
              "\nObserved and Least-Squared-Residual EWMA values..."
              "\n   1.0000    2.0000"
              "\n   3.0000    2.0000"
              "\n   2.0000    2.0000");
}

// 2, 0, 2, 0 with one start-up value: the start is 2 and the residuals of observations 2 to 4
// are -2, 2w and -(2 - 2w + 2w^2), so the lack-of-fit is 4 + 4w^2 + 4(1 - w + w^2)^2. Its
// least is near w = 0.306; on the grid 0.31 gives 6.85621284 against 6.8564 at 0.30 and
// 6.85819904 at 0.32. The forecasts at 0.31 are 2, 2, 1.38 and 1.5722.
TEST_F(WorkedExampleTest, FourValuesWithOneStartUpValueFitBestAtPointThreeOne) {
    EXPECT_EQ(keyboard_run("2\r0\r2\r0\rq\r", "1\r"), 0);
    EXPECT_EQ(TempDir::read("tambrix.sav"),
              "TAMBRIX Detailed Results...input from tambrix.hst"
              "\nSummary Statistics [Unordered Observations]..."
              "\nSample Size = 4"
              "\nLargest  Value = 2.000000"
              "\nSmallest Value = 0.000000"
              "\nSample Mean =      1.00"
              "\nSample Std. Deviation =      1.15"
              "\nNumber of Start-Up Observations = 1."
              "\nLack-of-Fit will be computed only for observations 2 to 4."
              "\nThe \"best\" EWMA Weight value is 0.31."
              "\nIt has minimum Least-Squared-Residuals of    6.8562."
              "\nObserved and Least-Squared-Residual EWMA values..."
              "\n   2.0000    2.0000"
              "\n   0.0000    2.0000"
              "\n   2.0000    1.3800"
              "\n   0.0000    1.5722");
}

TEST_F(WorkedExampleTest, AHistoryValueInExponentFormIsReadAsItsNumber) {
    TempDir::write("expo.hst", "1.5e-3\n2\nq\n");
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space, key_space, key_enter});
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(series_store.obs[0], 0.0015);
    EXPECT_EQ(series_store.count, 2);
    const std::string saved = TempDir::read("expo.sav");
    EXPECT_NE(saved.find("\nSmallest Value = 0.001500"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n   0.0015 "), std::string::npos) << saved;
}

// A results file of 500 observations, as many as the store holds.
std::string results_with(int count, const std::string& table) {
    std::string text =
        "TAMBRIX Detailed Results...input from big.hst"
        "\nSummary Statistics [Unordered Observations]..."
        "\nSample Size = " +
        std::to_string(count) +
        "\nLargest  Value = 499.000000"
        "\nSmallest Value = 0.000000"
        "\nSample Mean =    249.50"
        "\nSample Std. Deviation =    144.48"
        "\nNumber of Start-Up Observations = 0."
        "\nThe \"best\" EWMA Weight value is 1.00."
        "\nIt has minimum Least-Squared-Residuals of  499.0000."
        "\nObserved and Least-Squared-Residual EWMA values...";
    for (int i = 0; i < count; ++i) {
        char pair[64];
        std::snprintf(pair, sizeof pair, "\n%9.4lf %9.4lf", static_cast<double>(i),
                      i == 0 ? 249.5 : static_cast<double>(i - 1));
        text += pair;
    }
    return text + table;
}

class ReplayLimitsTest : public WholeRun {
protected:
    // Replay past the pause; the data plot and, with a usable table, the histogram, or the key
    // that ends the run.
    static int replay(const std::string& file_text) { return replay_saved(file_text, "big.sav"); }
};

TEST_F(ReplayLimitsTest, FiveHundredObservationsReplayWhole) {
    const std::string table =
        "\nSimulation Results..."
        "\nWeight, Frequency, and Cumulative Percent..."
        "\n0.00    0    0.0"
        "\n1.00    2  100.0"
        "\n1.00 was the Best EWMA Weight for the observed series."
        "\n";
    EXPECT_EQ(replay(results_with(500, table)), 0);
    EXPECT_EQ(series_store.count, 500);
    EXPECT_EQ(series_store.obs[499], 499.0);
    EXPECT_EQ(series_store.fitted[499], 498.0);
    EXPECT_EQ(run_state.replay_status, 2);
    EXPECT_EQ(run_state.tally[100], 2);
    EXPECT_TRUE(shown("End of TAMBRIX..."));
}

TEST_F(ReplayLimitsTest, ARepeatedTableWeightIsRefused) {
    const std::string table =
        "\nSimulation Results..."
        "\nWeight, Frequency, and Cumulative Percent..."
        "\n0.00    1   50.0"
        "\n0.00    1  100.0"
        "\n0.00 was the Best EWMA Weight for the observed series."
        "\n";
    EXPECT_EQ(replay(results_with(3, table)), 1);
    EXPECT_EQ(run_state.replay_status, 1);
    EXPECT_TRUE(shown("Weights not increasing OR no \"Best\" Weight found."));
    EXPECT_TRUE(shown("Cannot Recreate Simulated EWMA Weights Histogram."));
}

}  // namespace
}  // namespace tambrix
