#include "plots/data_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "stats/ewma_fit.h"
#include "tests/plots/plot_fixture.h"

namespace tambrix {
namespace {

// Pixels of the plot's world window (0..10n + 10 by -10..510 over pixels 0..639 by 16..479):
// observation i at x = 10(i + 1), column trunc(x * (639 / (10n + 10) as a float)); y as in the
// lack-of-fit plot: 0 -> row 470, 125 -> 358, 166 -> 322, 250 -> 247, 375 -> 136, 500 -> 24.

void set_series(const std::vector<double>& obs, const std::vector<double>& fitted) {
    SeriesStore& st = series_store;
    st.count = static_cast<int16_t>(obs.size());
    std::copy(obs.begin(), obs.end(), st.obs.begin());
    std::copy(fitted.begin(), fitted.end(), st.fitted.begin());
    st.smallest = *std::min_element(obs.begin(), obs.end());
    st.largest = *std::max_element(obs.begin(), obs.end());
    st.mean = std::accumulate(obs.begin(), obs.end(), 0.0) / static_cast<double>(obs.size());
}

std::vector<int> column_range(int from, int to) {
    std::vector<int> out(static_cast<size_t>(to - from + 1));
    std::iota(out.begin(), out.end(), from);
    return out;
}

TEST_F(PlotTest, DataOfTwoIsOneSegmentEachBetweenTheExtremes) {
    // Window 0..30: the observations at x 10 and 20, columns 212 and 425 (the float scale
    // 21.3 is a little short, so 10 * 21.3 cuts to 212).
    set_series({1, 3}, {1.5, 2.5});
    plot_data_and_ewma();
    EXPECT_EQ(pc.video.mode, 18);
    EXPECT_EQ(extent_of(3), (Extent{212, 24, 425, 470}));  // smallest at y 0, largest at 500
    EXPECT_EQ(extent_of(2), (Extent{212, 136, 425, 358}));
    EXPECT_EQ(raster_colour(212, 470), 3);
    EXPECT_EQ(raster_colour(425, 24), 3);
    EXPECT_EQ(raster_colour(212, 358), 2);
    EXPECT_EQ(raster_colour(425, 136), 2);
    // The mean (y 250) solid across the frame; both curves cross it at their common midpoint.
    EXPECT_EQ(columns_of(4, 247).size(), 639u - 1u);
    EXPECT_EQ(raster_colour(0, 247), 4);
    EXPECT_EQ(raster_colour(638, 247), 4);
    EXPECT_EQ(raster_art(0, 16, 3, 3),
              "444\n"
              "4..\n"
              "4..");
    EXPECT_EQ(raster_art(636, 476, 4, 4),
              "..4.\n"
              "..4.\n"
              "444.\n"
              "....");
    EXPECT_FALSE(pixels_of(7, 0, 0, 640, 16).empty());
    const SeriesStore& st = series_store;
    EXPECT_EQ(st.plot_xmin, 0);
    EXPECT_EQ(st.plot_xmax, 30);
    EXPECT_EQ(st.plot_ymin, -10);
    EXPECT_EQ(st.plot_ymax, 510);
    EXPECT_EQ(st.plot_x, 20);
}

TEST_F(PlotTest, DataMeanLineLiesStrictlyBetweenTheExtremes) {
    // Mean 2.5 of 0..10: y 125, row 358, between row 470 (0) and row 24 (10).
    set_series({0, 0, 0, 10}, {0, 0, 0, 0});
    plot_data_and_ewma();
    EXPECT_EQ(raster_colour(1, 358), 4);
    EXPECT_EQ(raster_colour(637, 358), 4);
    EXPECT_EQ(extent_of(3).top, 24);
    EXPECT_EQ(extent_of(4), (Extent{0, 16, 638, 478}));
}

TEST_F(PlotTest, DataOfFiveHundredPutsObservationsOneOrTwoPixelsApart) {
    // Alternately smallest and largest: each observation is a vertex on row 470 or row 24, and
    // a vertex row holds nothing else (the segments are steep).
    std::vector<double> obs(500), fitted(500, 0.25);
    for (size_t i = 0; i < obs.size(); ++i) obs[i] = static_cast<double>(i % 2);
    set_series(obs, fitted);
    plot_data_and_ewma();
    const std::vector<int> low = columns_of(3, 470), high = columns_of(3, 24);
    ASSERT_EQ(low.size(), 250u);
    ASSERT_EQ(high.size(), 250u);
    std::vector<int> vertices;
    for (size_t i = 0; i < 250; ++i) {
        vertices.push_back(low[i]);
        vertices.push_back(high[i]);
    }
    EXPECT_EQ(vertices.front(), 1);   // x 10 of 5010 world units
    EXPECT_EQ(vertices.back(), 637);  // x 5000
    for (size_t i = 1; i < vertices.size(); ++i) {
        const int step = vertices[i] - vertices[i - 1];
        EXPECT_TRUE(step == 1 || step == 2) << "observation " << i << " steps " << step;
    }
    EXPECT_EQ(columns_of(2, 358), column_range(1, 637));  // the EWMA covers the crossings
    EXPECT_EQ(raster_colour(638, 300), 4);                // the right side at x 5010
    EXPECT_EQ(series_store.plot_xmax, 5010);
}

TEST_F(PlotTest, DataEwmaStartsFlatForTheStartUpObservationsAndOneMore) {
    // Start-up of 3: the start value 4 is the EWMA of observations 1 to 4; weight 1 fits the
    // rest exactly, so the EWMA then jumps to 8 (n = 8: columns 70, 141, ..., 567).
    SeriesStore& st = series_store;
    set_series({2, 4, 6, 8, 8, 8, 8, 8}, {});
    st.start_value = st.mean;
    st.startup_count = 3;
    search_best_weight(nullptr, 1);
    ASSERT_EQ(st.start_value, 4.0);
    ASSERT_EQ(st.best_weight, 1.0);
    plot_data_and_ewma();
    EXPECT_EQ(columns_of(2, 322), column_range(70, 283));  // y 166: the start value 4
    EXPECT_EQ(columns_of(2, 24), column_range(354, 567));  // y 500
    EXPECT_EQ(raster_colour(283, 24), 3);  // the fourth observation, 8, not yet followed
}

TEST_F(PlotTest, DataWithEqualBoundsIsDrawnFlatAtTheBottom) {
    // Only a results file can state them; a scale of no height puts everything at y 0.
    set_series({5, 5, 5}, {5, 7, 1e300});
    plot_data_and_ewma();
    // n = 3, window 0..40: observations at columns 159, 319, 479, and the right side at 639
    // (40 * (639/40 as a float) is a hair above 639); everything on row 470.
    EXPECT_EQ(extent_of(2), (Extent{159, 470, 479, 470}));
    EXPECT_TRUE(pixels_of(3).empty());                                // under the EWMA
    EXPECT_EQ(columns_of(4, 470).size(), 640u - (479u - 159u + 1u));  // the mean line, beside
}

TEST_F(PlotTest, DataValuesFarOffTheScaleRunOffTheFrameAndAreClipped) {
    // A results file holds fitted values as it likes: far beyond the bounds they leave the
    // frame and stop at the viewport's edge.
    set_series({0, 1, 0, 1}, {0.5, 1e300, -1e300, 0.5});
    plot_data_and_ewma();
    EXPECT_EQ(extent_of(2), (Extent{127, 16, 511, 479}));
}

}  // namespace
}  // namespace tambrix
