#include "plots/lof_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plots/data_plot.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "tests/plots/plot_fixture.h"

namespace tambrix {
namespace {

// Pixels of the plot's world window (-10..1010 by -10..510 over pixels 0..639 by 16..479):
// x = 10j at column trunc((10j + 10) * (639/1020 as a float)), y at row
// trunc((y - 510) * (-463/520 as a float)) + 16. Rows used here: y 0 -> 470, 22 -> 450,
// 45 -> 430, 227 -> 267, 454 -> 65.

// A series in the store as the dialogue leaves it before a search: the start at the mean.
void set_series(const std::vector<double>& values, int16_t startup) {
    SeriesStore& st = series_store;
    st.count = static_cast<int16_t>(values.size());
    std::copy(values.begin(), values.end(), st.obs.begin());
    st.smallest = *std::min_element(values.begin(), values.end());
    st.largest = *std::max_element(values.begin(), values.end());
    double sum = 0;
    for (double v : values) sum += v;
    st.mean = sum / static_cast<double>(values.size());
    st.start_value = st.mean;
    st.startup_count = startup;
}

TEST_F(PlotTest, LofFrameTitleAndTheLevelOfTheLargestLackOfFit) {
    SeriesStore& st = series_store;
    st.max_lof = 100;
    st.lof.fill(10);
    st.best_lof = 10;
    st.best_weight = 0.5;
    plot_lack_of_fit(1, 0);
    EXPECT_EQ(pc.video.mode, 18);
    EXPECT_FALSE(pixels_of(7, 0, 0, 640, 16).empty());  // the title, in light grey
    EXPECT_TRUE(pixels_of(7, 0, 16, 640, 464).empty());
    // Left side and the solid line at y 454, across the frame and over its sides.
    EXPECT_EQ(raster_art(0, 63, 4, 5),
              "4...\n"
              "4...\n"
              "2222\n"
              "4...\n"
              "4...");
    EXPECT_EQ(raster_art(634, 63, 6, 5),
              "....4.\n"
              "....4.\n"
              "22222.\n"
              "....4.\n"
              "....4.");
    // The frame's bottom corners.
    EXPECT_EQ(raster_art(0, 476, 3, 4),
              "4..\n"
              "4..\n"
              "444\n"
              "...");
    EXPECT_EQ(raster_art(636, 476, 4, 4),
              "..4.\n"
              "..4.\n"
              "444.\n"
              "....");
    EXPECT_EQ(st.plot_xmin, -10);
    EXPECT_EQ(st.plot_xmax, 1010);
    EXPECT_EQ(st.plot_ymin, -10);
    EXPECT_EQ(st.plot_ymax, 510);
    EXPECT_DOUBLE_EQ(st.lof_scale, 110);
}

TEST_F(PlotTest, LofEachGridJoinsOnlyItsOwnWeightsAtTenTimesTheIndex) {
    struct Case {
        int16_t grid;
        std::vector<int16_t> indices;
        std::vector<int> low_columns, high_columns;  // vertices at y 45 and at y 227
    };
    std::vector<int16_t> all(101), coarse;
    for (int16_t j = 0; j <= 100; ++j) all[j] = j;
    for (int16_t j = 0; j <= 100; j = static_cast<int16_t>(j + (j < 10 ? 1 : 5)))
        coarse.push_back(j);
    const Case cases[] = {
        {1,
         all,
         {6,   18,  31,  43,  56,  68,  81,  93,  106, 119, 131, 144, 156, 169, 181, 194, 206,
          219, 231, 244, 256, 269, 281, 294, 306, 319, 332, 344, 357, 369, 382, 394, 407, 419,
          432, 444, 457, 469, 482, 494, 507, 519, 532, 545, 557, 570, 582, 595, 607, 620, 632},
         {12,  25,  37,  50,  62,  75,  87,  100, 112, 125, 137, 150, 162, 175, 187, 200, 212,
          225, 238, 250, 263, 275, 288, 300, 313, 325, 338, 350, 363, 375, 388, 400, 413, 425,
          438, 451, 463, 476, 488, 501, 513, 526, 538, 551, 563, 576, 588, 601, 613, 626}},
        {5,
         coarse,
         {6, 18, 31, 43, 56, 68, 131, 194, 256, 319, 382, 444, 507, 570, 632},
         {12, 25, 37, 50, 62, 100, 162, 225, 288, 350, 413, 476, 538, 601}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        SetUp();
        SeriesStore& st = series_store;
        ASSERT_EQ(c.indices.size(), c.grid == 1 ? 101u : 29u);
        // Between the grid's own weights the entries are stale and large: never to be joined.
        st.lof.fill(100);
        for (size_t p = 0; p < c.indices.size(); ++p) st.lof[c.indices[p]] = p % 2 ? 50 : 10;
        st.max_lof = 100;
        st.best_lof = 5;
        st.best_weight = 0.12;
        plot_lack_of_fit(c.grid, 0);
        // The curve's segments are steep, so a vertex row holds just the vertices there.
        EXPECT_EQ(columns_of(3, 430), c.low_columns);
        EXPECT_EQ(columns_of(3, 267), c.high_columns);
        // Nothing above the grid's own values, nothing past weight 1.00.
        EXPECT_EQ(extent_of(3), (Extent{6, 267, 632, 430}));
        // The least level (y 22) dashed across, the best weight (x 120) dashed up.
        EXPECT_EQ(raster_art(0, 450, 10, 1), "2222.222.2");
        EXPECT_EQ(raster_colour(81, 478), 2);
        EXPECT_EQ(raster_colour(81, 474), 0);  // the fourth step is a gap
        EXPECT_EQ(raster_colour(81, 16), 2);
    }
}

TEST_F(PlotTest, LofBestWeightOfOneIsDashedAtPixel632InsideTheFrame) {
    SeriesStore& st = series_store;
    st.lof.fill(10);
    st.max_lof = 100;
    st.best_lof = 5;
    st.best_weight = 1.0;
    plot_lack_of_fit(1, 0);
    EXPECT_EQ(raster_art(629, 16, 11, 5),
              "4442444444.\n"
              "...2.....4.\n"
              ".........4.\n"
              "...2.....4.\n"
              "...2.....4.");
}

TEST_F(PlotTest, LofScaleIsTheLargestLackOfFitOfEarlierSearchesToo) {
    // An alternating series: its worst weight is 1.00, lack-of-fit 25 + 3 * 10000 + 2500.
    set_series({0, 100, 0, 100}, 0);
    search_best_weight(nullptr, 1);
    ASSERT_EQ(series_store.max_lof, 32500);
    plot_lack_of_fit(1, 0);
    EXPECT_EQ(extent_of(3).top, 65);  // its own largest value at y 454

    // The same series a tenth the size: its largest value, 325, sits at
    // y = trunc(325 / 35750 * 500) = 4, row 466.
    set_series({0, 10, 0, 10}, 0);
    search_best_weight(nullptr, 1);
    EXPECT_EQ(series_store.max_lof, 32500);
    plot_lack_of_fit(1, 0);
    EXPECT_EQ(extent_of(3).top, 466);
    EXPECT_EQ(columns_of(2, 65).size(), 639u);  // the level of the largest is where it was
}

TEST_F(PlotTest, LofComputingUsesTheFitsOwnStartValueAndAgreesWithTheSearch) {
    // The mean of three 0.1s is a little above 0.1 in binary, so above the largest value: a
    // start value taken as it is would void every weight. The fit keeps it at 0.1; so does the
    // plot.
    const std::vector<double> series = {0.1, 0.1, 0.1, 0.0, 0.05, 0.02, 0.08};
    set_series(series, 3);
    series_store.max_lof = 1.0;
    plot_lack_of_fit(5, 1);
    const SeriesStore plotted = series_store;
    EXPECT_EQ(plotted.start_value, 0.1);
    EXPECT_NEAR(plotted.lof[0], 0.01 + 0.0025 + 0.0064 + 0.0004, 1e-12);

    series_store_reset();
    set_series(series, 3);
    series_store.max_lof = 1.0;
    search_best_weight(nullptr, 5);
    const SeriesStore& fit = series_store;
    EXPECT_EQ(plotted.start_value, fit.start_value);
    EXPECT_EQ(plotted.best_weight, fit.best_weight);
    EXPECT_EQ(plotted.best_lof, fit.best_lof);
    EXPECT_EQ(plotted.max_lof, fit.max_lof);
    for (int16_t j = 0; j <= 100; j = static_cast<int16_t>(j + (j < 10 ? 1 : 5))) {
        EXPECT_EQ(plotted.lof[j], fit.lof[j]) << "weight index " << j;
    }
    for (size_t i = 0; i < series.size(); ++i) {
        EXPECT_EQ(plotted.fitted[i], fit.fitted[i]) << "observation " << i;
    }
}

TEST_F(PlotTest, LofComputingLeavesTheFirstWeightOutOfTheLargestAndFitsTheBest) {
    // One start-up observation (0), then a step to 10: weight w leaves the residuals
    // 10 (1 - w)^m, m = 0..7, so weight 0 fits worst (800) and weight 1 best (100).
    set_series({0, 0, 10, 10, 10, 10, 10, 10, 10, 10}, 1);
    series_store.start_value = 123;  // whatever the dialogue left: the plot takes the mean of one
    plot_lack_of_fit(1, 1);
    const SeriesStore& st = series_store;
    EXPECT_EQ(st.start_value, 0.0);
    EXPECT_EQ(st.lof[0], 800.0);
    EXPECT_EQ(st.best_weight, 1.0);
    EXPECT_EQ(st.best_lof, 100.0);
    EXPECT_LT(st.max_lof, 800.0);
    EXPECT_EQ(st.max_lof, st.lof[1]);
    EXPECT_EQ(st.fitted[5], 10.0);  // weight 1 forecasts each value by the one before
    // The scale was fixed before computing, at 0: every height is 0.
    EXPECT_EQ(st.lof_scale, 0.0);
    EXPECT_EQ(extent_of(3), (Extent{8, 470, 632, 470}));
}

TEST_F(PlotTest, LofWithoutAnyLackOfFitDrawsFlatAtTheBottom) {
    SeriesStore& st = series_store;  // every value 0, max_lof 0: a scale of nothing
    st.best_weight = 0.5;
    plot_lack_of_fit(1, 0);
    // Row 470 (y 0): the solid top level, the cyan curve from column 6 to 632, the dashed least
    // level over both with a gap every fourth step.
    EXPECT_EQ(raster_art(0, 470, 16, 1), "2222222232223222");
    EXPECT_EQ(raster_art(628, 470, 12, 1), "32223222222.");
    EXPECT_EQ(extent_of(3), (Extent{8, 470, 632, 470}));
    EXPECT_EQ(raster_colour(319, 300), 2);  // the best weight, dashed up from x 500
    EXPECT_FALSE(pixels_of(4).empty());     // the frame
}

// Each plot's rule for its pause: always in an interactive run, otherwise only for a key that
// is already waiting, which the pause then takes.
TEST_F(PlotTest, PlotsPauseWhenInteractiveOrAKeyIsWaiting) {
    struct Case {
        const char* what;
        void (*plot)();
        int16_t interactive;
        bool key;
        int16_t last_scan, mode;
    };
    auto lof = [] { plot_lack_of_fit(5, 0); };
    auto data = [] { plot_data_and_ewma(); };
    const Case cases[] = {
        {"lof, interactive", lof, 1, true, 0x39, 3},
        {"lof, no key", lof, 0, false, 0x7F, 18},
        {"lof, a key waiting", lof, 0, true, 0x39, 18},
        {"data, interactive", data, 1, true, 0x39, 3},
        {"data, no key", data, 0, false, 0x7F, 18},
        {"data, a key waiting", data, 0, true, 0x39, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_series({1, 3, 2}, 0);
        series_store.max_lof = 1;
        series_store.interactive = c.interactive;
        last_scan = 0x7F;
        if (c.key) fe().type_key(0x3920);  // space
        c.plot();
        EXPECT_EQ(last_scan, c.last_scan);
        EXPECT_EQ(pc.video.mode, c.mode);
        EXPECT_FALSE(pc_key_waiting());
    }
}

}  // namespace
}  // namespace tambrix
