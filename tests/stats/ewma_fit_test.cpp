/*
 * Checks the one-weight fit, the search over a grid of weights, and the progress text the search
 * prints. Nearly everything passes through the global series_store: load_series puts a series
 * there, a test then overwrites the fields it cares about, calls the code, and reads results back
 * from the same store. Such overrides therefore come after load_series and before the call. Marker
 * values such as -1, -7 and 42 show which array cells a call wrote. For the printed text,
 * recording functions replace the window hooks and log their calls in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/stats/stats_fixture.h"

namespace tambrix {
namespace {

class LackOfFit : public FreshStats {};
class SearchBestWeight : public FreshStats {};
class SearchProgress : public FreshStats {};

// Grid 5 steps by 1 up to index 10 and by 5 after it: 0 to 10 gives 11 indices and 15 to 100 gives
// 18, so 29 in all. Any other code yields every index, so callers pass only 1 or 5.
std::vector<int> grid_indices(int16_t grid) {
    std::vector<int> js;
    for (int j = 0; j < weight_count; j += (grid == 5 && j >= 10) ? 5 : 1) js.push_back(j);
    return js;
}

TEST_F(LackOfFit, BoundsAreInclusiveAndOutsideLeavesStoreAlone) {
    load_series({2.0, 4.0, 6.0});
    series_store.fitted.fill(-1.0);
    // The data run from 2 to 6, so nextafter picks the closest double outside each limit. For
    // weight 0.5 and start 4 the forecasts are 4, 3 and 3.5, the residuals -2, 1 and 2.5, and the
    // sum 4 + 1 + 6.25 = 11.25. Negative zero compares equal to zero and must be accepted.
    const struct {
        double weight, start, expected;
    } cases[] = {
        {0.0, 2.0, 20.0},  // weight 0 forecasts every value by the start
        {1.0, 6.0, 24.0},  // weight 1 forecasts each value by its predecessor
        {0.5, 4.0, 11.25},
        {-0.0, 4.0, 8.0},
        {std::nextafter(0.0, -1.0), 4.0, invalid_fit},
        {std::nextafter(1.0, 2.0), 4.0, invalid_fit},
        {0.5, std::nextafter(2.0, 0.0), invalid_fit},
        {0.5, std::nextafter(6.0, 7.0), invalid_fit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << " start " << c.start);
        // A refused call must leave the entire store as it was, not just fitted, so the whole of
        // it is copied before each call.
        const SeriesStore before = series_store;
        EXPECT_EQ(lack_of_fit(c.weight, c.start), c.expected);
        if (c.expected == invalid_fit)
            EXPECT_TRUE(same_store(series_store, before));
        else
            EXPECT_EQ(series_store.fitted[0], c.start);
    }
}

TEST_F(LackOfFit, TwoObservationsCountTwoResiduals) {
    load_series({1.0, 3.0});
    series_store.start_value = 2.0;
    // (1 - 2)^2 + (3 - 1.5)^2, with fitted[1] = 1 * 0.5 + 2 * 0.5.
    EXPECT_EQ(lack_of_fit(0.5, 2.0), 3.25);
    EXPECT_EQ(series_store.fitted[0], 2.0);
    EXPECT_EQ(series_store.fitted[1], 1.5);
}

// With one startup observation, scoring begins at obs[1], which is forecast by the start itself.
// The next forecasts are 4 * 0.5 + 3 * 0.5 = 3.5 and 6 * 0.5 + 3.5 * 0.5 = 4.75. The cells before
// the first scored value and after the last keep their -1.
TEST_F(LackOfFit, StartupObservationsOnlyFormTheStart) {
    load_series({2.0, 4.0, 6.0, 8.0}, 1);
    series_store.fitted.fill(-1.0);
    // Residuals of 4, 6, 8 against 3, 3.5, 4.75.
    EXPECT_EQ(lack_of_fit(0.5, 3.0), 1.0 + 6.25 + 10.5625);
    EXPECT_EQ(series_store.fitted[0], -1.0);
    EXPECT_EQ(series_store.fitted[1], 3.0);
    EXPECT_EQ(series_store.fitted[2], 3.5);
    EXPECT_EQ(series_store.fitted[3], 4.75);
    EXPECT_EQ(series_store.fitted[4], -1.0);
}

TEST_F(SearchBestWeight, OtherGridCodesReturnMinusOneAndChangeNothing) {
    load_series({1.0, 5.0, 2.0, 4.0});
    // Printing is switched on so that a search which announced itself before checking the grid
    // code would be caught by the count.
    series_store.interactive = 1;
    int printed = 0;
    // The lambda captures nothing, so it reaches the local count through a static pointer, which
    // is aimed at that count before the hook is installed.
    static int* counter;
    counter = &printed;
    fit_progress_hooks.print = [](WindowRecord*, const char*) { return ++*counter; };
    const SeriesStore before = series_store;
    for (int16_t grid : {0, 2, 3, 4, 6, 10, -1, -5}) {
        SCOPED_TRACE(grid);
        EXPECT_EQ(search_best_weight(nullptr, grid), invalid_grid);
        EXPECT_EQ(reference_search_best_weight(nullptr, grid), invalid_grid);
        EXPECT_TRUE(same_store(series_store, before));
    }
    EXPECT_EQ(printed, 0);
}

// A weight that only equals the best so far still replaces it, so when all tie the last one tried,
// 1.00, wins.
TEST_F(SearchBestWeight, EqualLackOfFitGoesToTheLargerWeight) {
    // Started at obs[0] = 0, every weight forecasts obs[1] by 0: all weights tie at 4.
    for (int16_t grid : {1, 5}) {
        load_series({0.0, 2.0});
        series_store.start_value = 0.0;
        EXPECT_EQ(search_best_weight(nullptr, grid), 1.0);
        EXPECT_EQ(series_store.best_weight, 1.0);
        EXPECT_EQ(series_store.best_lof, 4.0);
    }
}

TEST_F(SearchBestWeight, SmallGridWritesOnlyItsOwnIndices) {
    load_series({3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0}, 2);
    // A sum of squares cannot be negative, so -7 marks a cell the search never wrote.
    series_store.lof.fill(-7.0);
    search_best_weight(nullptr, 5);
    const std::vector<int> js = grid_indices(5);
    ASSERT_EQ(js.size(), 29u);
    for (int j = 0; j < weight_count; ++j) {
        SCOPED_TRACE(j);
        const bool on_grid = std::find(js.begin(), js.end(), j) != js.end();
        // lack_of_fit overwrites fitted, so the store is put back after each recomputation and the
        // cell is then read as the search left it.
        SeriesStore copy = series_store;
        const double expected = on_grid ? lack_of_fit(j * 0.01, series_store.start_value) : -7.0;
        series_store = copy;
        EXPECT_EQ(bits(series_store.lof[j]), bits(expected));
    }
}

// Indices 11 and 99 are off the small grid and keep the observed series' values, while 10 is on it
// and takes the permuted series' value. Code reading lof after a small search thus sees a mix of
// two runs.
TEST_F(SearchBestWeight, SmallGridKeepsTheFullGridsOtherValues) {
    load_series({3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0, 5.0, 3.0});
    search_best_weight(nullptr, 1);
    const SeriesStore observed = series_store;
    int16_t seed = -3;
    permute_series(&seed);
    search_best_weight(nullptr, 5);
    EXPECT_EQ(bits(series_store.lof[11]), bits(observed.lof[11]));
    EXPECT_EQ(bits(series_store.lof[99]), bits(observed.lof[99]));
    EXPECT_NE(bits(series_store.lof[10]), bits(observed.lof[10]));
}

TEST_F(SearchBestWeight, MaxLofOnlyGrowsAcrossSearches) {
    auto largest_lof = [] {
        double m = 0.0;
        for (double x : series_store.lof) m = std::max(m, x);
        return m;
    };
    load_series({10.0, 30.0, 10.0, 30.0, 10.0, 30.0});
    search_best_weight(nullptr, 1);
    const double first = series_store.max_lof;
    EXPECT_EQ(first, largest_lof());

    load_series({1.0, 2.0, 1.0, 2.0, 1.0, 2.0});  // every lack-of-fit far smaller
    // Values left by the full grid would otherwise remain in the cells the small grid skips, and
    // largest_lof would count them.
    series_store.lof.fill(0.0);
    search_best_weight(nullptr, 5);
    EXPECT_EQ(series_store.max_lof, first);

    load_series({0.0, 100.0, 0.0, 100.0, 0.0, 100.0});
    series_store.lof.fill(0.0);
    search_best_weight(nullptr, 5);
    EXPECT_GT(series_store.max_lof, first);
    EXPECT_EQ(series_store.max_lof, largest_lof());

    // Permutations of one series: max_lof covers every run, the observed one included.
    load_series({4.0, 8.0, 1.0, 9.0, 3.0, 7.0, 2.0, 6.0});
    // The maximum never falls by itself, so the one from the 0 and 100 series has to be cleared by
    // hand before a new series is followed.
    series_store.max_lof = 0.0;
    search_best_weight(nullptr, 1);
    double seen = largest_lof();
    int16_t seed = -11;
    for (int run = 0; run < 20; ++run) {
        permute_series(&seed);
        series_store.lof.fill(0.0);
        search_best_weight(nullptr, 5);
        seen = std::max(seen, largest_lof());
        EXPECT_GE(series_store.max_lof, seen);
    }
    EXPECT_EQ(series_store.max_lof, seen);
}

TEST_F(SearchBestWeight, FittedHoldsTheBestWeightsFitWhenBelowOne) {
    load_series({5.0, 7.0, 4.0, 6.0, 5.0, 8.0, 3.0, 6.0, 5.0, 7.0, 4.0, 6.0}, 1);
    series_store.fitted.fill(-1.0);
    search_best_weight(nullptr, 1);
    // Weight 1.00 is tried last, so its fit would be left in fitted if nothing were redone. The
    // comparisons below can show the refit only when a different weight wins.
    ASSERT_LT(series_store.best_weight, 1.0);
    const SeriesStore after = series_store;
    for (int i = 1; i < after.count; ++i) EXPECT_NE(after.fitted[i], -1.0) << i;

    lack_of_fit(1.0, after.start_value);
    EXPECT_NE(series_store.fitted[3], after.fitted[3]);  // the refit is not weight 1.00's fit
    // Fitting the winning weight again must change nothing at all, which proves that fitted
    // already held its forecasts.
    lack_of_fit(after.best_weight, after.start_value);
    EXPECT_TRUE(same_store(series_store, after));
}

// With two startup values the start becomes (2 + 4) / 2 = 3, and it fills both startup cells as
// well as the first real forecast. With none, the start_value already in the store is used.
TEST_F(SearchBestWeight, StartValueIsTheStartupMeanOnlyWhenStartupCountIsSet) {
    load_series({2.0, 4.0, 9.0, 1.0, 5.0, 3.0}, 2);
    search_best_weight(nullptr, 5);
    EXPECT_EQ(series_store.start_value, 3.0);
    EXPECT_EQ(series_store.fitted[0], 3.0);
    EXPECT_EQ(series_store.fitted[1], 3.0);
    EXPECT_EQ(series_store.fitted[2], 3.0);

    load_series({2.0, 4.0, 9.0, 1.0, 5.0, 3.0}, 0);
    series_store.start_value = 2.5;  // as the dialogue left it
    search_best_weight(nullptr, 5);
    EXPECT_EQ(series_store.start_value, 2.5);
    EXPECT_EQ(series_store.fitted[0], 2.5);
}

// The mean of equal values can round to just outside the data's range, and lack_of_fit would then
// refuse every weight. The start must land exactly on the bound instead.
TEST_F(SearchBestWeight, StartupMeanRoundedPastABoundStaysWithinIt) {
    const struct {
        std::initializer_list<double> values;
        int16_t k;
        double bound;
    } cases[] = {
        {{0.8, 0.8, 0.8, 0.1, 0.5, 0.3, 0.6}, 3, 0.8},                           // above largest
        {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.9, 0.4, 0.7, 0.2, 0.5, 0.6}, 6, 0.1},  // below smallest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        load_series(c.values, c.k);
        double naive = 0.0;
        for (int i = 0; i < c.k; ++i) naive += series_store.obs[i];
        ASSERT_NE(naive / c.k, c.bound);  // the rounding this guards against
        // Since the maximum only grows, it is zeroed here so that the check below judges this
        // search alone.
        series_store.max_lof = 0.0;

        search_best_weight(nullptr, 5);
        EXPECT_EQ(series_store.start_value, c.bound);
        for (int i = 0; i < c.k; ++i) EXPECT_EQ(series_store.fitted[i], c.bound);
        EXPECT_LT(series_store.max_lof, invalid_fit);
        EXPECT_LT(series_store.best_lof, invalid_fit);
        EXPECT_LT(series_store.best_weight, 1.0);
        EXPECT_NE(series_store.fitted[c.k + 1], 0.0);
    }
}

// A start of 6.5 lies above the largest value, 6, so every weight gets invalid_fit. They all tie,
// which makes 1.00 the best weight, and even the closing refit writes nothing to fitted.
TEST_F(SearchBestWeight, StartOutsideTheBoundsVoidsEveryWeightAndKeepsFitted) {
    for (int16_t grid : {1, 5}) {
        SCOPED_TRACE(grid);
        load_series({2.0, 4.0, 6.0, 3.0});
        series_store.start_value = 6.5;
        series_store.fitted.fill(42.0);
        series_store.lof.fill(-7.0);
        series_store.max_lof = 10.0;
        search_best_weight(nullptr, grid);
        for (int j : grid_indices(grid)) EXPECT_EQ(series_store.lof[j], invalid_fit) << j;
        EXPECT_EQ(series_store.max_lof, invalid_fit);
        EXPECT_EQ(series_store.best_lof, invalid_fit);
        EXPECT_EQ(series_store.best_weight, 1.0);
        for (double f : series_store.fitted) ASSERT_EQ(f, 42.0);
    }
}

// Recording fakes for the window library.
std::vector<std::string> events;
// Filled by print calls only, so it is shorter than events whenever the cursor has been moved.
std::vector<const WindowRecord*> windows;
int record_print(WindowRecord* window, const char* text) {
    events.push_back(text);
    windows.push_back(window);
    return static_cast<int>(std::strlen(text));
}
void record_set_pos(int16_t row, int16_t col) {
    events.push_back("pos " + std::to_string(row) + "," + std::to_string(col));
}
// A fixed row makes both the stored fit_row and the expected "pos 7,0" events predictable.
int16_t cursor_row_7(const WindowRecord*) { return 7; }

void install_recorders() {
    events.clear();
    windows.clear();
    fit_progress_hooks = {record_print, record_set_pos, cursor_row_7};
}

// The lack-of-fit is fixed at 4, so this suits only the series 0, 2 started at 0.
std::string weight_line(const std::string& w) {
    return "\t\tEWMA Weight = " + w + " yields Lack-of-Fit =    4.0000.  ";
}

TEST_F(SearchProgress, SmallGridRewritesOneLineForEachOfItsWeights) {
    load_series({0.0, 2.0});
    series_store.start_value = 0.0;  // every weight's lack-of-fit is 4
    series_store.interactive = 1;
    install_recorders();
    // The recorders only store this pointer and never look through it, so any distinct address
    // will do to show that the window is passed on.
    auto* window = reinterpret_cast<WindowRecord*>(&events);
    search_best_weight(window, 5);

    std::vector<std::string> expected = {
        "\n\n\tStarting Search for Least-Squared-Residuals EWMA Fit:",
        "\n\n\tTrying 29 EWMA Weights; .00 to .10 by .01 to 1.00 by .05",
        "\n\n" + weight_line("0.00"),
    };
    for (const char* w :
         {"0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.07", "0.08", "0.09", "0.10",
          "0.15", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45", "0.50", "0.55", "0.60",
          "0.65", "0.70", "0.75", "0.80", "0.85", "0.90", "0.95", "1.00"}) {
        expected.push_back("pos 7,0");
        expected.push_back(weight_line(w));
    }
    expected.push_back("\n\n\tThe \"best\" EWMA Weight value is 1.00.");
    expected.push_back("\n\tIt has minimum Least-Squared-Residuals of    4.0000.");
    EXPECT_EQ(events, expected);
    // Two opening lines, 29 weight lines and two closing lines make 33 prints; the 28 cursor moves
    // carry no window.
    EXPECT_EQ(windows, std::vector<const WindowRecord*>(33, window));
    EXPECT_EQ(series_store.fit_row, 7);
}

TEST_F(SearchProgress, FullGridShowsEveryWeightInTurn) {
    load_series({0.0, 2.0});
    series_store.start_value = 0.0;
    series_store.interactive = 1;
    install_recorders();
    search_best_weight(nullptr, 1);
    // Two headings and the line for 0.00 come first, then a cursor move and a line for each of the
    // other 100 weights, then two closing lines: 205 events.
    ASSERT_EQ(events.size(), 3u + 2u * 100u + 2u);
    EXPECT_EQ(events[1], "\n\n\tTrying 101 EWMA Weight values from 0.0 to 1.0 by 0.01...");
    for (int j = 1; j <= 100; ++j) {
        char w[8];
        // Built from integers so that no rounding enters the expected text: 7 gives 0.07 and 100
        // gives 1.00.
        std::snprintf(w, sizeof w, "%d.%02d", j / 100, j % 100);
        EXPECT_EQ(events[1 + 2 * j], "pos 7,0");
        EXPECT_EQ(events[2 + 2 * j], weight_line(w));
    }
}

TEST_F(SearchProgress, HugeLackOfFitIsPrintedWhole) {
    // The square of 2e150 is 4e300, still a finite double but with 301 digits before the point, so
    // the printed line must not be cut at a modest length.
    load_series({0.0, 2e150});
    series_store.start_value = 0.0;
    series_store.interactive = 1;
    install_recorders();
    search_best_weight(nullptr, 5);
    const std::string prefix = "\n\n\t\tEWMA Weight = 0.00 yields Lack-of-Fit = ";
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2].substr(0, prefix.size()), prefix);
    EXPECT_EQ(events[2].size(), prefix.size() + 301 + 5 + 3);  // 4e300 in full, ".0000", ".  "
    EXPECT_TRUE(events[2].ends_with(".0000.  "));
}

TEST_F(SearchProgress, OnlyInteractiveOnePrintsAndResultsDoNotDependOnIt) {
    SeriesStore results[4];
    for (int16_t interactive : {0, 1, 2, 3}) {
        SCOPED_TRACE(interactive);
        load_series({3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0}, 1);
        series_store.interactive = interactive;
        // Differs from the recorder's 7, so the check can tell a kept row from a rewritten one.
        series_store.fit_row = 3;
        install_recorders();
        search_best_weight(nullptr, 5);
        EXPECT_EQ(events.empty(), interactive != 1);
        EXPECT_EQ(series_store.fit_row, interactive == 1 ? 7 : 3);
        results[interactive] = series_store;
        // These two fields differ between the runs by design, so they are blanked before the
        // stores are compared.
        results[interactive].interactive = 0;
        results[interactive].fit_row = 0;
    }
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(same_store(results[i], results[0]));
}

TEST_F(SearchProgress, MissingHooksPrintNothingAndKeepFitRow) {
    load_series({3.0, 1.0, 4.0, 1.0, 5.0});
    series_store.interactive = 1;
    series_store.fit_row = 3;
    // EXPECT_EQ takes its arguments by reference, so best_weight is compared as the search leaves
    // it, not as it was before the call.
    EXPECT_EQ(search_best_weight(nullptr, 1), series_store.best_weight);
    EXPECT_EQ(series_store.fit_row, 3);
}

}  // namespace
}  // namespace tambrix
