#include "plots/histogram_plot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "plots/plot_pause.h"
#include "tests/plots/plot_fixture.h"

namespace tambrix {
namespace {

// Pixels of the histogram's world window (-1..638 by -1..455 over pixels 0..639 by 16..479):
// column x + 1 (the scale is exactly 1), row trunc((y - 455) * (-463/456 as a float)) + 16:
// y -1 -> row 478, 0 -> 477, 454 -> 17, 455 -> 16.

class HistogramTest : public PlotTest {
protected:
    std::array<int16_t, weight_count> tally{};
    std::array<char, 256> label{};
    void draw(double max_count, double observed_best) {
        fe().type_key(0x1C0D);  // the pause's key
        plot_weight_histogram(tally, max_count, observed_best, label);
    }
};

TEST_F(HistogramTest, ObservedWeightLineAndItsLabel) {
    struct Case {
        double weight;
        int column_px;      // of the line at x = trunc(500 w) + 1
        int16_t label_col;  // trunc(x / 8), never right of 23
        const char* text;
    };
    const Case cases[] = {
        {0.00, 2, 0, "0.00"},
        {0.50, 252, 23, "0.50"},
        {1.00, 502, 23, "1.00"},  // inside the last bar, x 500..505
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        tally[static_cast<int>(100 * c.weight + 0.4)] = 4;
        tally[60] = 9;
        draw(9, c.weight);
        // Solid from y 0 to 454, over the bars, but in the label's cells: the text, written
        // after the line, covers them whole.
        const int line_col = c.column_px / 8;
        auto in_label = [&](int row) {
            const int text_row = row / 16;
            const int length = text_row == 5 ? 15 : text_row == 7 ? 4 : 0;
            return line_col >= c.label_col && line_col < c.label_col + length;
        };
        int hidden = 0;
        for (int row = 17; row <= 477; ++row) {
            if (in_label(row)) {
                ++hidden;
                continue;
            }
            ASSERT_EQ(raster_colour(c.column_px, row), 2) << row;
        }
        EXPECT_EQ(hidden, c.weight == 0.00 ? 32 : c.weight == 0.50 ? 16 : 0);
        EXPECT_EQ(raster_colour(c.column_px, 16), 4);
        EXPECT_STREQ(label.data(), c.text);
        // The label's cells hold exactly the label; beside it the rows show the line alone.
        auto without_line = [&](Pixels p) {
            std::erase_if(p, [&](auto px) { return px.first == c.column_px; });
            return p;
        };
        const Pixels name_cells = pixels_of(2, c.label_col * 8, 5 * 16, 15 * 8, 16);
        const Pixels value_cells = pixels_of(2, c.label_col * 8, 7 * 16, 4 * 8, 16);
        const Pixels name = without_line(pixels_of(2, 0, 5 * 16, 640, 16));
        const Pixels value = without_line(pixels_of(2, 0, 7 * 16, 640, 16));
        const Pixels name_alone = text_alone("Observed Weight", 2, c.label_col, 5);
        EXPECT_EQ(name_cells, name_alone);
        EXPECT_EQ(name, without_line(name_alone));
        const Pixels value_alone = text_alone(c.text, 2, c.label_col, 7);
        EXPECT_EQ(value_cells, value_alone);
        EXPECT_EQ(value, without_line(value_alone));
    }
}

TEST_F(HistogramTest, SingleBarIsAnOutlineOpenAtTheBottom454High) {
    tally[40] = 7;  // x 200..205: columns 201..206
    draw(7, 0.40);  // the line at x 201, one unit inside the bar
    EXPECT_EQ(raster_art(199, 16, 10, 4),
              "4444444444\n"
              "..323333..\n"
              "..32...3..\n"
              "..32...3..");
    EXPECT_EQ(raster_art(199, 475, 10, 5),
              "..32...3..\n"
              "..32...3..\n"
              "..32...3..\n"
              "4444444444\n"
              "..........");
    EXPECT_EQ(extent_of(3), (Extent{201, 17, 206, 477}));
    EXPECT_EQ(extent_of(4), (Extent{0, 16, 639, 478}));  // the frame
    EXPECT_FALSE(pixels_of(7, 0, 0, 640, 16).empty());   // the title
    const SeriesStore& st = series_store;
    EXPECT_EQ(st.plot_xmin, -1);
    EXPECT_EQ(st.plot_xmax, 638);
    EXPECT_EQ(st.plot_ymin, -1);
    EXPECT_EQ(st.plot_ymax, 455);
}

TEST_F(HistogramTest, SmallCountsBesideALargeOneAreFlatAndEmptyCountsDrawNothing) {
    tally[10] = 1;  // trunc(1 / 1000 * 454) = 0: a flat top at y 0, columns 51..56
    tally[20] = 1000;
    draw(1000, 0.90);
    EXPECT_EQ(raster_art(49, 475, 10, 4),
              "..........\n"
              "..........\n"
              "..333333..\n"
              "4444444444");
    // The weights between, of count 0, have not even a baseline: the axis is the frame's.
    EXPECT_EQ(raster_art(146, 475, 10, 4),
              "..........\n"
              "..........\n"
              "..........\n"
              "4444444444");
    Pixels bars = pixels_of(3);
    std::erase_if(bars, [](auto p) { return p.first >= 101 && p.first <= 106; });
    EXPECT_EQ(bars, (Pixels{{51, 477}, {52, 477}, {53, 477}, {54, 477}, {55, 477}, {56, 477}}));
    EXPECT_EQ(raster_colour(101, 17), 3);
    EXPECT_EQ(raster_colour(106, 17), 3);
}

TEST_F(HistogramTest, WithoutALargestCountNoBarIsDrawn) {
    tally[30] = 3;  // a table whose largest count was never set
    draw(0, 0.30);
    EXPECT_TRUE(pixels_of(3).empty());
    EXPECT_EQ(raster_colour(152, 300), 2);  // the observed weight, x 151
    EXPECT_EQ(extent_of(4), (Extent{0, 16, 639, 478}));
}

TEST_F(HistogramTest, EndsInThePauseWhateverTheRun) {
    for (int16_t interactive : {0, 1}) {
        SCOPED_TRACE(interactive);
        SetUp();
        series_store.interactive = interactive;
        fe().type_key(0x3920);
        plot_weight_histogram(tally, 0, 0.5, label);
        EXPECT_EQ(last_scan, 0x39);
        EXPECT_EQ(pc.video.mode, interactive ? 3 : 18);
    }
}

}  // namespace
}  // namespace tambrix
