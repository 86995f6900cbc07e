/*
 * Plays whole runs of the program from scripted keys and checks the exit code, the files on disk,
 * the screen text and the shared run state. A test queues its keys, and sometimes callbacks
 * between them, through fe(), and then run() consumes the script. run() gives the program's exit
 * code, or -2 when the script is used up and the program still waits for a key, which lets a test
 * stop at a chosen prompt. Tests with several cases call SetUp() themselves, so that state and
 * files of one run do not reach the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/dialogue/whole_run.h"

namespace tambrix {
namespace {

using GenerateRunTest = WholeRun;

// The least-squares weight of a series, worked out here from first principles (start at the
// mean, weights 0.00..1.00, ties to the larger weight), to check the file against.
struct Fit {
    double weight = 0, lof = 0;
    std::vector<double> fitted;
};
// Tries all 101 weights and keeps the one with the least sum of squared one-step errors. For 12.5,
// 0, 1, 3 the mean is 4.125; weight 0 keeps that as every fitted value and gives 70.140625 +
// 17.015625 + 9.765625 + 1.265625 = 98.1875. The series must not be empty, since the mean divides
// by its size and x[0] is read.
Fit fit_of(const std::vector<double>& x) {
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    Fit best;
    for (int j = 0; j <= 100; ++j) {
        const double w = j * 0.01;
        std::vector<double> f(x.size());
        f[0] = mean;
        double sum = (x[0] - mean) * (x[0] - mean);
        for (size_t i = 1; i < x.size(); ++i) {
            // The fitted value for step i uses observations before i only. Weight 1 simply repeats
            // the previous observation, weight 0 stays at the mean.
            f[i] = x[i - 1] * w + f[i - 1] * (1.0 - w);
            sum += (x[i] - f[i]) * (x[i] - f[i]);
        }
        // The first pass must always be taken, because best.lof starts at 0 and hardly any sum
        // would get below it. After that, "<=" rather than "<" lets a later, larger weight win a
        // tie.
        if (j == 0 || sum <= best.lof) best = {w, sum, f};
    }
    return best;
}

TEST_F(GenerateRunTest, KeyboardSeriesReachesTheHistoryAndResultsFilesByteForByte) {
    keyboard_run_to_entry();
    // The two bare Enters stand for 0 and then 1: after 12.5 the default is 0, and after that 0 it
    // is 1. The series is therefore 12.5, 0, 1, 3.
    fe().type_text("12.5\r\r\r3\rq\r");
    fe().type_keys({key_space, key_enter});  // second pause; start-up count 0
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(TempDir::read("tambrix.hst"), "12.500000\n0.000000\n1.000000\n3.000000\nq\n");
    const std::vector<double> x = {12.5, 0.0, 1.0, 3.0};
    // The four terms are the distances from the mean 4.125, and the divisor is n - 1 = 3. The
    // result is about 5.72.
    const double sd =
        std::sqrt((8.375 * 8.375 + 4.125 * 4.125 + 3.125 * 3.125 + 1.125 * 1.125) / 3.0);
    const Fit fit = fit_of(x);
    // The mean is exactly 4.125, which binary floating point holds without error, so two decimals
    // are a true tie. It goes to the even digit and prints as 4.12, not 4.13.
    std::string expected =
        "TAMBRIX Detailed Results...input from tambrix.hst"
        "\nSummary Statistics [Unordered Observations]..."
        "\nSample Size = 4"
        "\nLargest  Value = 12.500000"
        "\nSmallest Value = 0.000000"
        "\nSample Mean =      4.12"
        "\nSample Std. Deviation = " +
        format("%9.2lf", sd) + "\nNumber of Start-Up Observations = 0." +
        "\nThe \"best\" EWMA Weight value is " + format("%4.2lf", fit.weight) + "." +
        "\nIt has minimum Least-Squared-Residuals of " + format("%9.4lf", fit.lof) + "." +
        "\nObserved and Least-Squared-Residual EWMA values...";
    // Each pair brings its newline in front, so the file ends without one after the last pair.
    for (size_t i = 0; i < x.size(); ++i) {
        expected.append("\n")
            .append(format("%9.4lf", x[i]))
            .append(" ")
            .append(format("%9.4lf", fit.fitted[i]));
    }
    EXPECT_EQ(TempDir::read("tambrix.sav"), expected);

    EXPECT_TRUE(shown("Sample Size = 4"));
    EXPECT_TRUE(shown("Sample Std. Deviation = " + format("%9.2lf", sd)));
    EXPECT_TRUE(shown("EWMA Weight = 1.00 yields Lack-of-Fit ="));
    EXPECT_TRUE(shown("The \"best\" EWMA Weight value is " + format("%4.2lf", fit.weight) + "."));
    // There is no tolerance here: the program's weight must be the very same double as j * 0.01
    // above.
    EXPECT_EQ(run_state.observed_best, fit.weight);
    // Adding 0.4 before the cut to an integer absorbs rounding error. For weight 0.29 the product
    // is 28.999999999999996, which would be cut to 28; with 0.4 added it gives 29.
    EXPECT_EQ(run_state.tally[static_cast<int>(100 * fit.weight + 0.4)], 1);
    EXPECT_TRUE(shown(" TAMBRIX Least Squares Modeling "));
}

TEST_F(GenerateRunTest, EnterAlternatesOneAndZeroFromTheLastValue) {
    keyboard_run_to_entry();
    // Enter gives 1 when the last value is 0 or there is none yet, and 0 otherwise. The keys
    // therefore mean 1, 0, typed 0, 1, 0, typed 7, 0, and q is the answer to value number 8.
    fe().type_text("\r\r0\r\r\r7\r\rq\r");
    EXPECT_EQ(run(), -2);  // waits at the second pause
    EXPECT_EQ(TempDir::read("tambrix.hst"),
              "1.000000\n0.000000\n0.000000\n1.000000\n0.000000\n7.000000\n0.000000\nq\n");
    EXPECT_TRUE(shown("Enter Value No. 8 : "));
}

TEST_F(GenerateRunTest, TypedFileNamesBecomeStemsOfBothFiles) {
    struct Case {
        const char* typed;
        const char* history;
        const char* results_default;
    };
    // The stem ends at the first dot or blank and holds at most eight characters. The history file
    // keeps the typed case, while the default offered for the results file is in lower case, as
    // the TAMBRIX case shows.
    const Case cases[] = {
        {"my.data\r", "my.hst", "[my]"},
        {"TAMBRIX\r", "TAMBRIX.hst", "[tambrix]"},
        {"averylongname", "averylon.hst", "[averylon]"},  // the 10th key is never typed
        {"x y\r", "x.hst", "[x]"},
        {"\r", "tambrix.hst", "[tambrix]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case needs its own start, or the files and run state of the previous one would
        // still be there. The TearDown() at the end of the loop body pairs with this call.
        SetUp();
        fe().type_keys({key_g, key_k});
        fe().type_text(c.typed);
        EXPECT_EQ(run(), -2);  // waits for the results file name
        EXPECT_STREQ(run_state.hist_name.data(), c.history);
        EXPECT_TRUE(TempDir::exists(c.history));
        EXPECT_TRUE(
            shown(std::string("Specify filename to Save Simulation Results ") + c.results_default));
        TearDown();
    }
}

TEST_F(GenerateRunTest, ResultsNameIsCutAndTakesItsExtension) {
    fe().type_keys({key_g, key_k, key_enter});
    // Nine characters are accepted, but the stem stops at the dot, so "results.x" becomes
    // "results" and the typed extension is replaced by .sav.
    fe().type_text("results.x");  // the ninth character ends the answer
    fe().type_key(key_q);
    EXPECT_EQ(run(), 0);
    EXPECT_STREQ(run_state.save_name.data(), "results.sav");
    EXPECT_TRUE(shown("The TAMBRIX Save file is to be: results.sav"));
    EXPECT_FALSE(TempDir::exists("results.sav"));  // Q before a line was written: not left
}

TEST_F(GenerateRunTest, TooFewObservationsEndsAfterAKeyWithCodeOne) {
    keyboard_run_to_entry();
    fe().type_text("q\r");
    fe().type_key(key_space);
    EXPECT_EQ(run(), 1);
    // The closing q is written even when no value came before it, so the history is not empty and
    // stays on disk.
    EXPECT_EQ(TempDir::read("tambrix.hst"), "q\n");
    EXPECT_TRUE(shown("Too few observations !"));
    EXPECT_TRUE(shown("Press a Key to Exit TAMBRIX..."));
}

TEST_F(GenerateRunTest, FlatSeriesIsSummarisedSavedAndRefused) {
    keyboard_run_to_entry();
    fe().type_text("5\r5\r5\rq\r");
    fe().type_key(key_space);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(shown("Variance of data is too small to continue."));
    // The summary is written before the variance is judged, so the file stops right after the
    // deviation line and holds no start-up count, weight or pairs.
    EXPECT_EQ(TempDir::read("tambrix.sav"),
              "TAMBRIX Detailed Results...input from tambrix.hst"
              "\nSummary Statistics [Unordered Observations]..."
              "\nSample Size = 3"
              "\nLargest  Value = 5.000000"
              "\nSmallest Value = 5.000000"
              "\nSample Mean =      5.00"
              "\nSample Std. Deviation =      0.00");
}

TEST_F(GenerateRunTest, NearlyFlatSeriesPassesTheCheckAtFullPrecision) {
    keyboard_run_to_entry();
    // The mean is 1.01 and the deviation is the root of 0.0002, about 0.0141. The screen shows
    // only 0.01, yet the run must go on.
    fe().type_text("1.00\r1.02\rq\r");
    fe().type_keys({key_space, key_enter});
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("Sample Std. Deviation =      0.01"));
    EXPECT_FALSE(shown("Variance of data is too small"));
}

TEST_F(GenerateRunTest, StartUpCountIsCappedAtHalfTheSeries) {
    struct Case {
        const char* values;
        const char* answer;
        const char* count_line;
        const char* range_line;
    };
    // The cap is half the count, rounded down: of five values the answer 4 becomes 2, and of three
    // values 2 becomes 1. With ten values the cap is 5, so 3 stands. The range then starts one
    // after the start-up count. A count of 0 writes no range line, which nullptr marks.
    const Case cases[] = {
        {"1\r2\r4\r8\r9\rq\r", "4\r", "Number of Start-Up Observations = 2.",
         "observations 3 to 5."},
        {"1\r2\r4\rq\r", "2\r", "Number of Start-Up Observations = 1.", "observations 2 to 3."},
        {"1\r2\r4\r8\r9\r3\r5\r6\r7\r0\rq\r", "3\r", "Number of Start-Up Observations = 3.",
         "observations 4 to 10."},
        {"1\r2\rq\r", "\r", "Number of Start-Up Observations = 0.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SetUp();
        keyboard_run_to_entry();
        fe().type_text(c.values);
        fe().type_key(key_space);
        fe().type_text(c.answer);
        decline_plots();
        decline_simulation();
        EXPECT_EQ(run(), 0);
        const std::string saved = TempDir::read("tambrix.sav");
        // The leading newline ties the match to the start of a line, and the full stop in the text
        // keeps 2 from matching a longer number.
        EXPECT_NE(saved.find(std::string("\n") + c.count_line), std::string::npos);
        if (c.range_line) {
            EXPECT_NE(
                saved.find(std::string("\nLack-of-Fit will be computed only for ") + c.range_line),
                std::string::npos);
        } else {
            EXPECT_EQ(saved.find("Lack-of-Fit will be computed"), std::string::npos);
        }
        TearDown();
    }
}

TEST_F(GenerateRunTest, QAtTheSecondPauseEndsWithCodeZero) {
    keyboard_run_to_entry();
    fe().type_text("1\r2\rq\r");
    fe().type_key(key_q);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(shown("Press a Key to Exit"));
    EXPECT_FALSE(shown("Start-Up"));
}

TEST_F(GenerateRunTest, HistoryFileLinesAreReadRobustly) {
    // Lines without a usable number add nothing: "abc", the line of blanks, nan, inf and 1e999. A
    // number followed by other text counts up to that text, and the 99 after the q lines is never
    // taken.
    TempDir::write("data.hst", "  12.5 kg\nabc\n\n   \n0." + std::string(298, '7') +
                                   "\nnan\ninf\n1e999\n0x10\n-2.5e1\n q\nq\n99\n");
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space});
    fe().type_key(key_space);
    EXPECT_EQ(run(), -2);  // waits for the start-up count
    const SeriesStore& st = series_store;
    // This must stop the test on failure, because the checks below index the entries on the
    // assumption that there are five.
    ASSERT_EQ(st.count, 5);
    EXPECT_EQ(st.obs[0], 12.5);
    EXPECT_EQ(st.obs[1], 0.0);  // the empty line: 0.0 after a value that was not 0
    EXPECT_EQ(st.obs[2], std::stod("0." + std::string(253, '7')));  // cut at 255, the rest skipped
    EXPECT_EQ(st.obs[3], 0.0);                                      // "0x10" is 0 followed by text
    EXPECT_EQ(st.obs[4], -25.0);
    EXPECT_STREQ(run_state.hist_name.data(), "data.hst");
    EXPECT_FALSE(TempDir::exists("tambrix.hst"));  // batch input writes no history
    EXPECT_TRUE(shown("Reenter--giving an observed value."));
}

TEST_F(GenerateRunTest, HistoryFileWithoutItsQLineEndsAtItsEnd) {
    // The last line has neither a newline nor a q after it, and its 3 must still count as a value.
    TempDir::write("short.hst", "1\n2\n3");
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space, key_space});
    EXPECT_EQ(run(), -2);
    EXPECT_EQ(series_store.count, 3);
    EXPECT_EQ(series_store.obs[2], 3.0);
}

TEST_F(GenerateRunTest, EntryStopsAtFiveHundredValues) {
    std::string lines;
    // The remainder keeps the values varied, so the series is not refused as flat and the run
    // reaches the start-up question.
    for (int i = 0; i < 600; ++i) lines += std::to_string(i % 7) + "\n";
    TempDir::write("long.hst", lines);
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space, key_space});
    EXPECT_EQ(run(), -2);
    EXPECT_EQ(series_store.count, 500);
    // The last entry must come from the 500th line (499 % 7 = 2). This shows that the 100 extra
    // lines did not overwrite it.
    EXPECT_EQ(series_store.obs[499], 499 % 7);
}

TEST_F(GenerateRunTest, BatchOffersEveryHistoryFileAndTakesTheChosenOne) {
    TempDir::write("alpha.hst", "1\n2\n3\nq\n");
    TempDir::write("beta.hst", "10\n20\nq\n");
    std::string list;
    fe().type_keys({key_g, key_b});
    // The callback runs when the script reaches it, after B and before Down, so it catches the
    // screen while the list is open. It writes to a local by reference, which must outlive run().
    fe().then([&list] { list = screen_now(); });
    fe().type_keys({key_down, key_enter, key_enter, key_space, key_space});
    EXPECT_EQ(run(), -2);
    // The pick list showed both names; Down then Enter took the second one.
    EXPECT_NE(list.find("FileNames"), std::string::npos) << list;
    const size_t a = list.find("alpha"), b = list.find("beta");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // The order of the names in the list is not assumed. Their places in the captured screen text
    // tell which came second, and the expected file, count and default name all follow from that.
    const bool beta_second = b > a;
    EXPECT_STREQ(run_state.hist_name.data(), beta_second ? "beta.hst" : "alpha.hst");
    EXPECT_EQ(series_store.count, beta_second ? 2 : 3);
    EXPECT_TRUE(shown(std::string("Specify filename to Save Simulation Results [") +
                      (beta_second ? "beta" : "alpha") + "]"));
}

TEST_F(GenerateRunTest, EscapeAbandonsBatchInput) {
    TempDir::write("alpha.hst", "1\n2\nq\n");
    fe().type_keys({key_g, key_b, key_esc});
    EXPECT_EQ(run(), -2);
    // Leaving the list switches the run to keyboard mode, so the next question is the name for the
    // keyboard history.
    EXPECT_EQ(run_state.input_mode, scan_k);
    EXPECT_TRUE(shown("Specify filename to save Keyboard Input [tambrix] : "));
}

TEST_F(GenerateRunTest, NoHistoryFileLeadsToKeyboardEntryIntoNotfound) {
    fe().type_keys({key_g, key_b, key_space, key_enter, key_space});
    // After the failed batch input the run takes values from the keyboard and saves them under the
    // substitute name notfound.hst. The script ends after q, so the run stops at the second pause.
    fe().type_text("4\r6\rq\r");
    EXPECT_EQ(run(), -2);
    EXPECT_TRUE(shown("No Files Found with .EXT = "));
    EXPECT_TRUE(shown("Cannot read Batch Input file: notfound.hst"));
    EXPECT_TRUE(shown("...using Keyboard Input from standard Infile, stdin."));
    EXPECT_TRUE(shown("Specify filename to Save Simulation Results [notfound]"));
    EXPECT_EQ(TempDir::read("notfound.hst"), "4.000000\n6.000000\nq\n");
    EXPECT_EQ(run_state.input_mode, scan_k);
}

TEST_F(GenerateRunTest, NamesThatAreNoRegularFilesFallBackToTheDefaultsAtOnce) {
    struct Case {
        const char* what;
        void (*make)(const char* name);
    };
    // The three kinds behave differently when opened for writing: a directory refuses, a FIFO
    // without a reader blocks, and a link to /dev/null opens without error. The fallback therefore
    // cannot rest on a failed open alone.
    const Case cases[] = {
        {"directory", [](const char* name) { std::filesystem::create_directory(name); }},
        // Nobody reads the FIFO: opening it to write would wait for ever.
        {"FIFO", [](const char* name) { ASSERT_EQ(mkfifo(name, 0600), 0); }},
        {"device", [](const char* name) { std::filesystem::create_symlink("/dev/null", name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Both names are blocked, so one run goes through the history fallback and the results
        // fallback.
        c.make("busy.hst");
        c.make("busy.sav");
        fe().type_keys({key_g, key_k});
        // The first Enter ends the typed name; the second takes the default for the results file,
        // which is again "busy" and leads to busy.sav.
        fe().type_text("busy\r\r");
        fe().type_key(key_q);
        alarm(10);  // a run that blocks ends the test here, by the alarm's signal
        EXPECT_EQ(run(), 0);
        // The pending alarm has to be cancelled, or its signal would end the test program during a
        // later case or test.
        alarm(0);
        EXPECT_TRUE(shown("Cannot write to Keyboard save file : busy.hst"));
        EXPECT_TRUE(shown("...using default Keyboard file name : tambrix.hst."));
        EXPECT_TRUE(shown("Cannot write to Save filename : busy.sav"));
        EXPECT_TRUE(shown("...using default Outfile name : tambrix.out"));
        EXPECT_STREQ(run_state.hist_name.data(), "tambrix.hst");
        EXPECT_STREQ(run_state.save_name.data(), "tambrix.out");
        // Q before a line was written: the fallbacks, empty, are not left behind.
        EXPECT_FALSE(TempDir::exists("tambrix.hst"));
        EXPECT_FALSE(TempDir::exists("tambrix.out"));
        TearDown();
    }
}

TEST_F(GenerateRunTest, FilesThatExistAreKeptAsBackupsBeforeTheyAreReplaced) {
    // A run that writes both files: each old one is its backup, one generation is kept.
    TempDir::write("tambrix.hst", "1.000000\n2.000000\nq\n");
    TempDir::write("tambrix.sav", "old results");
    TempDir::write("tambrix.sav~", "older results");
    keyboard_run_to_entry();
    fe().type_text("4\r6\rq\r");
    fe().type_key(key_q);  // at the second pause, after the summary
    EXPECT_EQ(run(), 0);
    run_state_reset();
    EXPECT_EQ(TempDir::read("tambrix.hst"), "4.000000\n6.000000\nq\n");
    EXPECT_EQ(TempDir::read("tambrix.hst~"), "1.000000\n2.000000\nq\n");
    // A search from the back limited to position 0 finds the text only at the very start, so this
    // asks whether the file begins with that heading.
    EXPECT_EQ(TempDir::read("tambrix.sav").rfind("TAMBRIX Detailed Results...", 0), 0u);
    // Only one generation survives: "old results" has moved into the backup, and "older results"
    // is gone.
    EXPECT_EQ(TempDir::read("tambrix.sav~"), "old results");
    EXPECT_FALSE(TempDir::exists("tambrix.sav~~"));
}

// A run that ends before it wrote to a file leaves no empty file: one it made goes, one it
// replaced comes back, and so does the backup that one replaced.
TEST_F(GenerateRunTest, AFileLeftEmptyIsRemovedOrPutBack) {
    TempDir::write("tambrix.hst", "1.000000\n2.000000\nq\n");
    TempDir::write("tambrix.sav", "old results");
    TempDir::write("tambrix.sav~", "older results");
    std::string during;
    fe().type_keys({key_g, key_k, key_enter, key_enter});
    // This looks at the disk in the middle of the run, since the state afterwards must be the same
    // as before and would not show that a replacement took place.
    fe().then([&] { during = TempDir::read("tambrix.sav~") + "|" + TempDir::read("tambrix.sav"); });
    fe().type_key(key_q);  // at the first pause: both files open, nothing written yet
    EXPECT_EQ(run(), 0);
    // At the first pause the old file has already become the backup, and nothing stands after the
    // bar because the new results file has no content yet.
    EXPECT_EQ(during, "old results|");
    EXPECT_EQ(TempDir::read("tambrix.hst"), "1.000000\n2.000000\nq\n");
    // The old history had no backup before the run, so none may remain after it was put back.
    EXPECT_FALSE(TempDir::exists("tambrix.hst~"));
    EXPECT_EQ(TempDir::read("tambrix.sav"), "old results");
    EXPECT_EQ(TempDir::read("tambrix.sav~"), "older results");
    EXPECT_FALSE(TempDir::exists("tambrix.sav~~"));

    // Too few observations: the history holds its "q" and stays; the results file is empty.
    SetUp();
    keyboard_run_to_entry();
    fe().type_text("q\r");
    fe().type_key(key_space);
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(TempDir::read("tambrix.hst"), "q\n");
    EXPECT_FALSE(TempDir::exists("tambrix.sav"));

    // The fallbacks, made or replaced, the same.
    SetUp();
    std::filesystem::create_directory("busy.hst");
    std::filesystem::create_directory("busy.sav");
    // Only the results fallback exists beforehand. The history fallback is therefore a file the
    // run made and must remove, while tambrix.out is one it replaced and must restore.
    TempDir::write("tambrix.out", "old fallback results");
    fe().type_keys({key_g, key_k});
    fe().type_text("busy\r\r");
    fe().type_key(key_q);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(TempDir::exists("tambrix.hst"));
    EXPECT_EQ(TempDir::read("tambrix.out"), "old fallback results");
    EXPECT_FALSE(TempDir::exists("tambrix.out~"));

    // An empty file from before is no backup worth keeping: the one before it stays.
    SetUp();
    // The empty file is the one that would normally become the backup. If it did, it would push
    // out the last results that have content.
    TempDir::write("tambrix.sav", "");
    TempDir::write("tambrix.sav~", "the last good results");
    keyboard_run_to_entry();
    fe().type_text("4\r6\rq\r");
    fe().type_key(key_q);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(TempDir::read("tambrix.sav~"), "the last good results");
    EXPECT_EQ(TempDir::read("tambrix.sav").rfind("TAMBRIX Detailed Results...", 0), 0u);
}

// What the results file holds on the disk at the moment the run ends.
std::string saved_at_exit;

TEST_F(GenerateRunTest, EveryLineWrittenIsOnTheDiskAtTheNextPause) {
    std::string history_during_entry, results_at_summary;
    keyboard_run_to_entry();
    fe().type_text("12.5\r3\r");
    fe().then([&] { history_during_entry = TempDir::read("tambrix.hst"); });
    fe().type_text("4\rq\r");
    fe().then([&] { results_at_summary = TempDir::read("tambrix.sav"); });
    fe().type_keys({key_space, key_enter});
    decline_plots();
    decline_simulation();
    // run_exit is a plain function pointer, so the lambda can capture nothing and has to store its
    // finding in the variable at namespace scope. The throw carries the code out of the program
    // instead of returning into it.
    run_exit = [](int code) {
        saved_at_exit = TempDir::read("tambrix.sav");
        throw RunEnded{code};
    };
    EXPECT_EQ(run(), 0);
    // Entry is still open here, so both values are on disk but the closing q is not.
    EXPECT_EQ(history_during_entry, "12.500000\n3.000000\n");
    EXPECT_EQ(results_at_summary,
              "TAMBRIX Detailed Results...input from tambrix.hst"
              "\nSummary Statistics [Unordered Observations]..."
              "\nSample Size = 3"
              "\nLargest  Value = 12.500000"
              "\nSmallest Value = 3.000000"
              "\nSample Mean =      6.50"
              "\nSample Std. Deviation =      5.22");
    // The two are equal only if nothing is added to the file after the exit hook was called.
    EXPECT_EQ(saved_at_exit, TempDir::read("tambrix.sav"));
    // This is the pair for the last observation, so the table had reached the disk too, not just
    // the summary.
    EXPECT_NE(saved_at_exit.find("\n   4.0000 "), std::string::npos) << saved_at_exit;
}

TEST_F(GenerateRunTest, ValuesBeyondTenToTheHundredAreRefusedLikeText) {
    // The limit itself is accepted with either sign, and anything beyond it is refused, even
    // 1.0000001e100. Of the seven numbers only 1e100, -1e100 and 5 remain. Their squares, near
    // 1e200, still fit a double.
    TempDir::write("big.hst", "1e100\n-1e100\n1.0000001e100\n-1e101\n1e154\n1e246\n5\nq\n");
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space, key_space, key_enter});
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    const SeriesStore& st = series_store;
    ASSERT_EQ(st.count, 3);
    EXPECT_EQ(st.obs[0], 1e100);
    EXPECT_EQ(st.obs[1], -1e100);
    EXPECT_EQ(st.obs[2], 5.0);
    EXPECT_TRUE(std::isfinite(st.std_dev));
    EXPECT_TRUE(shown("Reenter--giving an observed value."));
    EXPECT_TRUE(std::isfinite(st.best_lof));
    // The longest lines of the results file, the least lack-of-fit and a pair of two such values,
    // stay within 255 characters.
    const std::string saved = TempDir::read("big.sav");
    ASSERT_NE(saved.find("\n-10000000000000000159028911097599180468360808563945281389781327557747"
                         "838772170381060813469985856815104.0000 "),
              std::string::npos)
        << saved;
    // Measures each line without its newline; the last line has none and ends with the text. The
    // least sum here is about 2e200, so its line takes 42 characters of wording, 201 digits, five
    // for the decimals and a full stop: 249.
    size_t longest = 0;
    for (size_t at = 0, next = 0; at < saved.size(); at = next + 1) {
        next = saved.find('\n', at);
        if (next == std::string::npos) next = saved.size();
        longest = std::max(longest, next - at);
    }
    EXPECT_LE(longest, 255u);
}

TEST_F(GenerateRunTest, SmallestValueWithFiveDecimalsReplaysThroughItsRoundedPair) {
    keyboard_run_to_entry();
    // The summary prints six decimals and the pairs four, so the smallest value appears as
    // 1.000010 in one place and 1.0000 in the other. On replay the pair lies below the stated
    // minimum and must still be accepted.
    fe().type_text("1.00001\r2\r3\rq\r");
    fe().type_keys({key_space, key_enter});
    decline_plots();
    decline_simulation();
    EXPECT_EQ(run(), 0);
    // The text is read into memory now because the replay below starts in a new directory, where
    // this file does not exist.
    const std::string saved = TempDir::read("tambrix.sav");
    ASSERT_NE(saved.find("\nSmallest Value = 1.000010"), std::string::npos) << saved;
    ASSERT_NE(saved.find("\n   1.0000 "), std::string::npos) << saved;

    SetUp();  // a new run in a new directory replays the file
    start_replay(saved);
    view_plot();               // the data plot
    fe().type_key(key_space);  // "Press a Key to Exit"
    EXPECT_EQ(run(), 1);       // no table: the data is read back whole, the histogram cannot be
    EXPECT_FALSE(shown("Wrong Min./Max. Value."));
    EXPECT_EQ(series_store.count, 3);
    // The replay knows only the rounded pair, so the value comes back as 1.0 and not as the
    // 1.00001 that was typed.
    EXPECT_EQ(series_store.obs[0], 1.0);
    EXPECT_EQ(run_state.replay_status, 1);
    EXPECT_TRUE(shown("Cannot Recreate Simulated EWMA Weights Histogram."));
}

}  // namespace
}  // namespace tambrix
