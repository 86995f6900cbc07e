// Whole runs through the permutation simulation: the seed, pause and no-pause modes, the
// frequency table, the histogram, the reminders, and the results file they leave.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialogue/simulation.h"
#include "graphics/graphics_screen.h"
#include "plots/plot_hold.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "tests/dialogue/whole_run.h"

namespace tambrix {
namespace {

const char* const ten_values = "3\r1\r4\r1\r5\r9\r2\r6\r5\r3\rq\r";

class SimulationRunTest : public WholeRun {
protected:
    // Every results file a simulation test wrote is replayed afterwards: it must show both of
    // its plots and end normally.
    void TearDown() override {
        std::string saved;
        for (const char* name : {"tambrix.sav", "ten.sav"}) {
            if (TempDir::exists(name) && std::filesystem::is_regular_file(name))
                saved = TempDir::read(name);
        }
        WholeRun::TearDown();
        if (saved.find("was the Best EWMA Weight") == std::string::npos) return;
        SCOPED_TRACE("replaying the results file the run wrote");
        WholeRun::SetUp();
        EXPECT_EQ(replay_saved(saved, "again.sav"), 0);
        EXPECT_EQ(run_state.replay_status, 2);
        EXPECT_TRUE(shown("End of TAMBRIX..."));
        WholeRun::TearDown();
    }
    // Generate from the keyboard with the default names: the values, the start-up count, both
    // plots declined, yes to the simulation, then the seed.
    static void to_the_seed(const char* values = ten_values, const char* startup = "\r") {
        keyboard_run_to_entry();
        fe().type_text(values);
        fe().type_key(key_space);
        fe().type_text(startup);
        decline_plots();
        fe().type_key(key_enter);
    }
    // The questions after a permutation in pause mode: no plots, then the no-pause answer.
    static void no_plots_then(const char* nopause) {
        fe().type_keys({key_n, key_n});
        fe().type_text(nopause);
    }
    // No to "Stop Simulating Permutations ?"; the two looks for keys that follow every
    // permutation find none.
    static void keep_simulating() {
        fe().type_key(key_n);
        fe().quiet_polls(2);
    }
    // The simulation stopped: the table, the key to the histogram, the histogram's pause.
    static void stop_and_view_histogram() {
        fe().type_key(key_enter);  // yes to "Stop Simulating Permutations ?"
        fe().type_key(key_space);
        end_pause();
    }
    // Presses the key at the first poll once the permutation is in hand (a run without
    // pauses polls after every permutation), then scripts the rest.
    static void press_during(int16_t perm, uint16_t key, std::function<void()> rest) {
        fe().then([perm, key, rest] {
            if (run_state.perm_no >= perm) {
                pc_push_key(key);
                fe().quiet_polls(2);  // the two looks for keys after the permutation
                rest();
                return;
            }
            fe().quiet_polls(1);
            press_during(perm, key, rest);
        });
    }
    // Scripts the rest once a run without pauses is over: keys typed during it would be taken
    // by it, as a person's would. Counts, if asked, its looks for keys over a graphics screen.
    static void after_nopause(std::function<void()> rest, int* looks_over_plots = nullptr) {
        fe().then([rest, looks_over_plots] {
            if (series_store.interactive == 1) {
                rest();
                return;
            }
            if (looks_over_plots != nullptr && graphics_state.current_mode == 18) {
                ++*looks_over_plots;
            }
            fe().quiet_polls(1);
            after_nopause(rest, looks_over_plots);
        });
    }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(SimulationRunTest, SeedSevenIsShownAndSavedNegatedAndRepeatsItsPermutations) {
    std::string iterations[2];
    for (std::string& lines : iterations) {
        SetUp();
        to_the_seed();
        fe().type_text("7\r");
        no_plots_then("3\r0");  // three without pausing, with no plots
        after_nopause([] {
            no_plots_then("0\r");
            stop_and_view_histogram();
        });
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(shown("Equivalent Start-Up Seed = -7."));
        const std::string saved = TempDir::read("tambrix.sav");
        EXPECT_NE(saved.find("\nStart-Up Seed = -7.\nIteration   1; Best EWMA Weight = "),
                  std::string::npos);
        lines = saved.substr(saved.find("\nIteration"),
                             saved.find("\nSimulation Results") - saved.find("\nIteration"));
        EXPECT_EQ(count_of(lines, "\nIteration "), 5);
        TearDown();
    }
    EXPECT_EQ(iterations[0], iterations[1]);
}

TEST_F(SimulationRunTest, SeedZeroTakesTheClockAndSixDigitsKeepTheirLowSixteenBits) {
    to_the_seed();
    const std::time_t before = std::time(nullptr);
    fe().type_text("\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    EXPECT_EQ(run(), 0);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(shown(format("Equivalent Start-Up Seed = %d.", clock_seed_from(before))) ||
                shown(format("Equivalent Start-Up Seed = %d.", clock_seed_from(after))));

    // 123456 is 1E240h: its low 16 bits, E240h, read as negative, are used as they are.
    SetUp();
    to_the_seed();
    fe().type_text("123456");  // the sixth digit ends the answer
    no_plots_then("0\r");
    stop_and_view_histogram();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("Equivalent Start-Up Seed = -7616."));
    // 65543 keeps 7, which is negated like a typed 7.
    SetUp();
    to_the_seed();
    fe().type_text("65543\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("Equivalent Start-Up Seed = -7."));
}

TEST_F(SimulationRunTest, EnterAtTheFirstNoPausePromptRunsOneHundredWithBothPlots) {
    to_the_seed();
    fe().type_text("7\r");
    fe().type_keys({key_n, key_n});
    fe().type_key(key_enter);  // the default 100
    fe().type_key(key_enter);  // "Show all Graphics Screens ?" keeps 1
    int looks_over_plots = 0;
    after_nopause(
        [] {
            no_plots_then("\r");  // permutation 102: the default is 0 now, so the stop question
            stop_and_view_histogram();
        },
        &looks_over_plots);
    EXPECT_EQ(run(), 0);
    // Both plots of every permutation without pausing were shown and held for a look at the
    // keys.
    EXPECT_GE(looks_over_plots, 200) << looks_over_plots;
    EXPECT_TRUE(shown("Enter Number of No-Pause Iterations (0 to 500) [100] : "));
    EXPECT_TRUE(shown("TAMBRIX will perform 100 Iterations without Pausing..."));
    EXPECT_TRUE(shown("Show all Graphics Screens ? (Yes=1;No=0) [1] : "));
    const std::string second = screen_showing("Enter Number of No-Pause Iterations (0 to 500) [0]");
    EXPECT_NE(second.find("Random Data Permutation Number = 102..."), std::string::npos) << second;
    EXPECT_EQ(run_state.perm_no, 102);
    const std::string saved = TempDir::read("tambrix.sav");
    EXPECT_EQ(count_of(saved, "\nIteration "), 102);
    EXPECT_TRUE(shown("Simulation Completed..."));
}

TEST_F(SimulationRunTest, ThreeWithoutPausingAtPermutationFourRunFiveToSeven) {
    to_the_seed();
    fe().type_text("7\r");
    no_plots_then("0\r");
    keep_simulating();  // permutation 1
    no_plots_then("0\r");
    keep_simulating();  // 2
    no_plots_then("0\r");
    keep_simulating();      // 3
    no_plots_then("3\r0");  // 4: three, no plots
    after_nopause([] {
        no_plots_then("\r");  // 8: the default offered is 0
        stop_and_view_histogram();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run_state.perm_no, 8);
    const std::string eighth = screen_showing("Random Data Permutation Number = 8...");
    EXPECT_NE(eighth.find("View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :"), std::string::npos);
    EXPECT_TRUE(shown("Enter Number of No-Pause Iterations (0 to 500) [0] : "));
    // Whatever was printed without pausing was replaced by the screen as it was before.
    for (const ScreenSnapshot& s : fe().waits) {
        const std::string screen = screen_text(s, 0, 0, 25, 80);
        EXPECT_EQ(screen.find("Random Data Permutation Number = 6..."), std::string::npos);
    }
}

TEST_F(SimulationRunTest, EscDuringPermutationTwelveOfOneHundredPausesAtThirteen) {
    to_the_seed();
    fe().type_text("7\r");
    no_plots_then("100\r0");  // without plots: the permutations poll the keys between them
    press_during(12, key_esc, [] {
        no_plots_then("0\r");
        stop_and_view_histogram();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run_state.perm_no, 13);
    EXPECT_EQ(run_state.nopause_left, 0);
    EXPECT_EQ(count_of(TempDir::read("tambrix.sav"), "\nIteration "), 13);
}

TEST_F(SimulationRunTest, EscAtAPlotsPauseCancelsTheNextRequest) {
    to_the_seed();
    fe().type_text("7\r");
    fe().type_key(key_y);  // view the lack-of-fit plot, close it with Esc
    fe().type_key(key_esc);
    fe().quiet_polls(1);
    fe().type_key(key_n);
    fe().type_text("50\r0");  // cancelled at once by that Esc
    static int16_t scan_at_permutation_two;
    scan_at_permutation_two = -1;
    after_nopause([] {
        scan_at_permutation_two = last_scan;  // no pause has been since the cancellation
        no_plots_then("0\r");                 // permutation 2 is in pause mode again
        stop_and_view_histogram();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run_state.perm_no, 2);
    EXPECT_EQ(scan_at_permutation_two, scan_enter);  // the cancellation took the Esc back
}

TEST_F(SimulationRunTest, NoPauseAnswersAreClampedToZeroAndFiveHundred) {
    to_the_seed("1\r2\rq\r");
    fe().type_text("7\r");
    no_plots_then("-5\r");  // clamped to 0: the stop question follows
    keep_simulating();
    no_plots_then("900\r0");  // 500, without plots
    after_nopause([] {
        no_plots_then("0\r");
        stop_and_view_histogram();
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shown("TAMBRIX will perform 500 Iterations without Pausing..."));
    EXPECT_EQ(run_state.perm_no, 503);  // 1, then 2 after the stop question, 500, then 503
}

// The whole file, against a simulation done here with the statistics engine alone.
TEST_F(SimulationRunTest, ResultsFileHoldsEveryPermutationAndTheTableByteForByte) {
    for (const char* show_plots : {"0", "1"}) {
        SCOPED_TRACE(show_plots);
        SetUp();
        to_the_seed(ten_values, "2\r");
        fe().type_text("7\r");
        no_plots_then("6\r");
        fe().type_text(show_plots);
        after_nopause([] {
            no_plots_then("0\r");
            stop_and_view_histogram();
        });
        EXPECT_EQ(run(), 0);
        const std::string saved = TempDir::read("tambrix.sav");

        // The series as entered, the observed fit, then eight permutations from seed -7.
        series_store_reset();
        ran1_reset();
        SeriesStore& st = series_store;
        const double values[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
        st.count = 10;
        st.smallest = 1;
        st.largest = 9;
        for (int i = 0; i < 10; ++i) st.obs[i] = values[i];
        st.startup_count = 2;
        search_best_weight(nullptr, 1);
        std::array<int, 101> tally{};
        ++tally[static_cast<int>(100 * st.best_weight + 0.4)];
        const double observed = st.best_weight;
        std::string expected = "\nStart-Up Seed = -7.";
        int16_t seed = -7;
        for (int p = 1; p <= 8; ++p) {  // the first, six without pausing, the eighth
            permute_series(&seed);
            search_best_weight(nullptr, 5);
            ++tally[static_cast<int>(100 * st.best_weight + 0.4)];
            expected += format("\nIteration %3d; Best EWMA Weight = %4.2lf, Lack-of-Fit = %9.4lf.",
                               p, st.best_weight, st.best_lof);
        }
        expected += "\nSimulation Results...\nWeight, Frequency, and Cumulative Percent...";
        double cumulative = 0;
        for (int i = 0; i <= 100; ++i) {
            if (tally[i] == 0 && i != 0) continue;
            cumulative += tally[i] / 9.0 * 100.0;
            expected += format("\n%4.2lf  %3d  %5.1lf", i * 0.01, tally[i], cumulative);
            if (static_cast<int>(100 * observed + 0.4) == i)
                expected +=
                    format("\n%4.2lf was the Best EWMA Weight for the observed series.", i * 0.01);
        }
        expected += "\n";
        const size_t seed_line = saved.find("\nStart-Up Seed");
        ASSERT_NE(seed_line, std::string::npos);
        EXPECT_EQ(saved.substr(seed_line), expected);
        EXPECT_EQ(saved.rfind("Lack-of-Fit will be computed only for observations 3 to 10."),
                  saved.find("Lack-of-Fit will be computed"));
        TearDown();
    }
}

TEST_F(SimulationRunTest, StoppingAfterTheFirstPermutationGivesHalvesAndTheZeroRow) {
    to_the_seed("1\r5\r2\r8\rq\r");
    fe().type_text("7\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run_state.tally_total, 2.0);
    const std::string saved = TempDir::read("tambrix.sav");
    const std::string table = saved.substr(saved.find("\nWeight, Frequency"));
    // Every row is a multiple of 50, the 0.00 row is there even when empty, and the
    // observed weight's line follows its own row.
    const int observed = static_cast<int>(100 * run_state.observed_best + 0.4);
    const std::string observed_row = format("\n%4.2lf  ", observed * 0.01);
    const std::string was =
        format("\n%4.2lf was the Best EWMA Weight for the observed series.", observed * 0.01);
    ASSERT_NE(table.find(observed_row), std::string::npos) << table;
    const size_t row_end = table.find('\n', table.find(observed_row) + 1);
    EXPECT_EQ(table.substr(row_end, was.size()), was) << table;
    EXPECT_NE(table.find("\n0.00  "), std::string::npos) << table;
    int rows = 0;
    for (size_t at = 0; (at = table.find('\n', at)) != std::string::npos; ++at) {
        const std::string row = table.substr(at + 1, table.find('\n', at + 1) - at - 1);
        if (row.size() != 16 || row.find(" was ") != std::string::npos) continue;
        const std::string percent = row.substr(11);
        EXPECT_TRUE(percent == "  0.0" || percent == " 50.0" || percent == "100.0") << row;
        ++rows;
    }
    EXPECT_GE(rows, 1);
    EXPECT_NE(table.find("100.0\n"), std::string::npos) << table;
    EXPECT_TRUE(shown("Simulation Results..."));
}

TEST_F(SimulationRunTest, TheRunEndsWithTheHistogramAndTheRemindersOnStandardOutput) {
    to_the_seed();
    fe().type_text("7\r");
    no_plots_then("0\r");
    fe().type_key(key_enter);  // stop
    fe().type_key(key_space);  // to the histogram
    fe().then([] { EXPECT_EQ(pc.video.mode, 18); });
    end_pause();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown("Press any key to view the Simulated EWMA Weights Histogram..."));
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_EQ(out,
              "\n\n\nREMINDER(S) :\n"
              "\nTAMBRIX created a History Input file... tambrix.hst\n"
              "\n\tYou can invoke TAMBRIX and specify tambrix.hst"
              "\n\tas Batch Input file to perform additional simulations.\n"
              "\nTAMBRIX created a Save File named... tambrix.sav\n"
              "\n\tUse the DOS invocation... TYPE tambrix.sav | MORE"
              "\n\tto browse detailed simulation results or..."
              "\n\tUse TAMBRIX to reread the tambrix.sav file and"
              "\n\tReplay the graphics screens created this run.\n\n"
              "p-value: 1.000000 (2 of 2 tallied series have a best weight of 0.00 or more; "
              "seed -7)\n");
    EXPECT_EQ(run_state.save_out, nullptr);
    EXPECT_EQ(TempDir::read("tambrix.sav").back(), '\n');
}

// The closing lines state the answer: the share of the tallied series (the observed one
// included) whose best weight is at least the observed one, counted here from the results file.
TEST_F(SimulationRunTest, TheClosingLinesStateThePermutationPValue) {
    to_the_seed("5\r7\r6\r8\r7\r9\r6\r5\r7\r4\r5\r3\rq\r");
    fe().type_text("7\r");
    no_plots_then("40\r0");
    after_nopause([] {
        no_plots_then("0\r");
        stop_and_view_histogram();
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string saved = TempDir::read("tambrix.sav");
    int at_least = 1, tallied = 1;  // the observed series
    const double observed = run_state.observed_best;
    ASSERT_GT(observed, 0.05);
    for (std::size_t at = saved.find("; Best EWMA Weight = "); at != std::string::npos;
         at = saved.find("; Best EWMA Weight = ", at + 1)) {
        const double w = std::atof(saved.c_str() + at + 21);
        ++tallied;
        if (static_cast<int>(100 * w + 0.4) >= static_cast<int>(100 * observed + 0.4)) ++at_least;
    }
    EXPECT_EQ(tallied, 43);  // 42 permutations
    ASSERT_GT(at_least, 1);
    ASSERT_LT(at_least, tallied);
    char line[200];
    std::snprintf(line, sizeof line,
                  "\np-value: %.6f (%d of %d tallied series have a best weight of %4.2f or "
                  "more; seed -7)\n",
                  static_cast<double>(at_least) / tallied, at_least, tallied, observed);
    EXPECT_TRUE(out.ends_with(line)) << out;
}

TEST_F(SimulationRunTest, ABatchRunRemindsOfTheResultsFileOnly) {
    TempDir::write("ten.hst", "3\n1\n4\n1\n5\n9\n2\n6\n5\n3\nq\n");
    fe().type_keys({key_g, key_b, key_enter, key_enter, key_space, key_space, key_enter});
    decline_plots();
    fe().type_key(key_enter);
    fe().type_text("7\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("History Input file"), std::string::npos) << out;
    EXPECT_NE(out.find("TAMBRIX created a Save File named... ten.sav\n"), std::string::npos) << out;
}

TEST_F(SimulationRunTest, WithoutAResultsFileTheRunGoesOnAndRemindsOfNone) {
    std::filesystem::create_directory("tambrix.sav");  // neither name can be written
    std::filesystem::create_directory("tambrix.out");
    to_the_seed();
    fe().type_text("7\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown("Cannot write to Save filename : tambrix.out"));
    EXPECT_TRUE(shown("Simulation Results..."));
    EXPECT_NE(out.find("TAMBRIX created a History Input file... tambrix.hst"), std::string::npos);
    EXPECT_EQ(out.find("Save File"), std::string::npos) << out;
}

// The disk the run files go to takes this many bytes more, then is full.
long disk_room = 0;
ssize_t onto_a_small_disk(int fd, const void* data, std::size_t bytes) {
    if (disk_room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t n = std::min<std::size_t>(bytes, static_cast<std::size_t>(disk_room));
    disk_room -= static_cast<long>(n);
    return ::write(fd, data, n);
}

// A full disk: the run says so where it is, goes on, keeps the files from before it and their
// backups as they were, says in its closing lines what was not saved, and does not end with 0.
TEST_F(SimulationRunTest, AFullDiskIsToldAndLosesNothingThatWasSaved) {
    const std::string history =
        "3.000000\n1.000000\n4.000000\n1.000000\n5.000000\n9.000000\n"
        "2.000000\n6.000000\n5.000000\n3.000000\nq\n";
    struct Case {
        long room;
        bool history_saved;
        const char* told_when;  // the screen that tells of the first failure
    };
    const Case cases[] = {
        {0, false, "Enter Value No. 2 :"},   // the first value does not fit
        {25, false, "Enter Value No. 4 :"},  // the third does not fit whole
        {static_cast<long>(history.size()), true, "Sample Std. Deviation"},  // the results
        {static_cast<long>(history.size()) + 400, true, "TAMBRIX Least Squares Modeling"},
        {static_cast<long>(history.size()) + 700, true, "TAMBRIX Data Permutations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        SetUp();
        TempDir::write("tambrix.hst", "old history\n");
        TempDir::write("tambrix.sav", "old results");
        TempDir::write("tambrix.sav~", "older results");
        disk_room = c.room;
        run_file_write = onto_a_small_disk;
        to_the_seed();
        fe().type_text("7\r");
        no_plots_then("0\r");
        stop_and_view_histogram();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string told = screen_showing("It is NOT saved.");
        EXPECT_NE(told.find(c.told_when), std::string::npos) << told;
        EXPECT_TRUE(shown("No space left on device. It is NOT saved."));
        EXPECT_TRUE(shown("Simulation Results..."));  // the run went on
        EXPECT_EQ(TempDir::read("tambrix.sav"), "old results");
        EXPECT_EQ(TempDir::read("tambrix.sav~"), "older results");
        EXPECT_FALSE(TempDir::exists("tambrix.sav~~"));
        EXPECT_NE(out.find("TAMBRIX could NOT save the Save File named... tambrix.sav\n"
                           "\n\tNo space left on device: the file of before this run is kept.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("created a Save File"), std::string::npos) << out;
        if (c.history_saved) {
            EXPECT_TRUE(shown("Cannot write to Save filename : tambrix.sav"));
            EXPECT_FALSE(shown("Cannot write to Keyboard save file"));
            EXPECT_EQ(TempDir::read("tambrix.hst"), history);
            EXPECT_EQ(TempDir::read("tambrix.hst~"), "old history\n");
            EXPECT_NE(out.find("TAMBRIX created a History Input file... tambrix.hst"),
                      std::string::npos);
        } else {
            EXPECT_TRUE(shown("Cannot write to Keyboard save file : tambrix.hst"));
            EXPECT_EQ(TempDir::read("tambrix.hst"), "old history\n");
            EXPECT_FALSE(TempDir::exists("tambrix.hst~"));
            EXPECT_NE(out.find("TAMBRIX could NOT save the History Input file... tambrix.hst"),
                      std::string::npos)
                << out;
        }
        TearDown();
    }
}

// The same on a real full file system: a tmpfs of two pages, both taken by the files of before.
TEST_F(SimulationRunTest, ARealFullFileSystemLosesNothingThatWasSaved) {
    std::filesystem::create_directory("disk");
    if (mount("tambrix-test", "disk", "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "): the fault seam stands in for it above";
    }
    struct Unmount {
        ~Unmount() { umount2("disk", MNT_DETACH); }
    } unmount;
    ASSERT_EQ(chdir("disk"), 0);
    TempDir::write("tambrix.sav", std::string(3000, 'o'));
    TempDir::write("tambrix.sav~", std::string(3000, 'p'));
    to_the_seed();
    fe().type_text("7\r");
    no_plots_then("0\r");
    stop_and_view_histogram();
    testing::internal::CaptureStdout();
    const int code = run();
    const std::string out = testing::internal::GetCapturedStdout();
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        left.insert(e.path().filename().string());
    }
    const std::string kept = TempDir::read("tambrix.sav"), older = TempDir::read("tambrix.sav~");
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(shown("Cannot write to Keyboard save file : tambrix.hst"));
    EXPECT_TRUE(shown("No space left on device. It is NOT saved."));
    EXPECT_EQ(kept, std::string(3000, 'o'));
    EXPECT_EQ(older, std::string(3000, 'p'));
    EXPECT_EQ(left, (std::set<std::string>{"tambrix.sav", "tambrix.sav~"}));
    EXPECT_NE(out.find("TAMBRIX could NOT save the Save File named... tambrix.sav"),
              std::string::npos)
        << out;
}

// A run that ended early with a failed file says so too, and not with 0.
TEST_F(SimulationRunTest, AnEarlyEndAfterAFullDiskIsNotASuccess) {
    disk_room = 0;
    run_file_write = onto_a_small_disk;
    keyboard_run_to_entry();
    fe().type_text("3\r1\rq\r");
    fe().type_key(key_q);  // at the second pause
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("TAMBRIX could NOT save the History Input file... tambrix.hst\n\n\tNo "
                       "space left on device: no file is left under that name.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("TAMBRIX could NOT save the Save File named... tambrix.sav"),
              std::string::npos)
        << out;
    EXPECT_FALSE(TempDir::exists("tambrix.hst"));
    EXPECT_FALSE(TempDir::exists("tambrix.sav"));
}

TEST_F(SimulationRunTest, EveryResultsFileTheSimulationWritesReplaysWithBothPlots) {
    to_the_seed(ten_values, "1\r");
    fe().type_text("7\r");
    no_plots_then("20\r1");
    after_nopause([] {
        no_plots_then("0\r");
        stop_and_view_histogram();
    });
    EXPECT_EQ(run(), 0);
    const std::string saved = TempDir::read("tambrix.sav");

    SetUp();
    EXPECT_EQ(replay_saved(saved, "again.sav"), 0);
    EXPECT_EQ(run_state.replay_status, 2);
    EXPECT_TRUE(shown("End of TAMBRIX..."));
    EXPECT_EQ(series_store.count, 10);
}

// The counts are 16-bit: a run tallies at most 32766 permutations and the observed series.
TEST_F(SimulationRunTest, NoRequestRunsPastWhatTheCountsHold) {
    to_the_seed("1\r2\rq\r");
    fe().type_text("7\r");
    // 65 requests of 500 and one cut to what is left, then the stop without its question.
    static std::function<void(int)> round;
    round = [](int left) {
        no_plots_then("500\r0");
        after_nopause([left] {
            if (left > 1) {
                round(left - 1);
                return;
            }
            no_plots_then("0\r");
            fe().type_key(key_space);  // to the histogram: the stop question is not asked
            end_pause();
        });
    };
    round(66);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(run_state.perm_no, max_permutations);
    // At 32566 a request of 500 is cut to 199, so that the pause-mode permutation after them
    // is the last one that fits.
    EXPECT_TRUE(shown("TAMBRIX will perform 199 Iterations without Pausing..."));
    EXPECT_TRUE(shown("That is as many Permutations as one run can tally."));
    int total = 0;
    for (int16_t c : run_state.tally) total += c;
    EXPECT_EQ(total, 32767);
    EXPECT_NE(TempDir::read("tambrix.sav").find("100.0"), std::string::npos);
}

TEST_F(SimulationRunTest, ThePlotHoldComesFromItsEnvironmentVariable) {
    struct Case {
        const char* value;
        int hold_ms;
        bool warned;
    };
    const Case cases[] = {{"250", 250, false}, {"0", 0, false},   {"5000", 5000, false},
                          {"5001", 100, true}, {"-1", 100, true}, {"fast", 100, true},
                          {"12ms", 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetUp();
        setenv("TAMBRIX_PLOT_HOLD_MS", c.value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(), -2);  // waits at the first question
        const std::string err = testing::internal::GetCapturedStderr();
        unsetenv("TAMBRIX_PLOT_HOLD_MS");
        EXPECT_EQ(plot_hold_ms, c.hold_ms);
        EXPECT_EQ(err.find("TAMBRIX_PLOT_HOLD_MS") != std::string::npos, c.warned) << err;
        TearDown();
    }
}

}  // namespace
}  // namespace tambrix
