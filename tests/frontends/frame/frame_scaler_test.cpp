#include "frontends/frame/frame_scaler.h"

#include <gtest/gtest.h>

namespace tambrix {
namespace {

TEST(FitFrame, WholeMultiplesCentredOrShrunkToFit) {
    struct Case {
        int window_w, window_h, shown_w, shown_h;
        FrameLayout layout;
    };
    for (const Case& c : {
             // The text screen at 4:3 (720 x 540) and the graphics screen (640 x 480).
             Case{720, 540, 720, 540, {1, 0, 0, 720, 540, 720, 540, false}},
             Case{1440, 1080, 720, 540, {2, 0, 0, 1440, 1080, 1440, 1080, false}},
             Case{1920, 1080, 720, 540, {2, 240, 0, 1440, 1080, 1440, 1080, false}},
             Case{1439, 1080, 720, 540, {1, 359, 270, 720, 540, 720, 540, false}},
             Case{1440, 1080, 640, 480, {2, 80, 60, 1280, 960, 1280, 960, false}},
             Case{3840, 2160, 640, 480, {4, 640, 120, 2560, 1920, 2560, 1920, false}},
             // Too small for scale 1: the largest 4:3 rectangle, smoothly shrunk.
             Case{360, 540, 720, 540, {1, 0, 135, 360, 270, 720, 540, true}},
             Case{700, 100, 640, 480, {1, 283, 0, 133, 100, 640, 480, true}},
         }) {
        SCOPED_TRACE(testing::Message() << c.window_w << "x" << c.window_h << " for " << c.shown_w
                                        << "x" << c.shown_h);
        const FrameLayout got = fit_frame(c.window_w, c.window_h, c.shown_w, c.shown_h);
        EXPECT_EQ(got.scale, c.layout.scale);
        EXPECT_EQ(got.x, c.layout.x);
        EXPECT_EQ(got.y, c.layout.y);
        EXPECT_EQ(got.w, c.layout.w);
        EXPECT_EQ(got.h, c.layout.h);
        EXPECT_EQ(got.frame_w, c.layout.frame_w);
        EXPECT_EQ(got.frame_h, c.layout.frame_h);
        EXPECT_EQ(got.smooth, c.layout.smooth);
    }
}

IndexedImage image_of(int w, int h, std::initializer_list<uint8_t> pixels) {
    return {w, h, std::vector<uint8_t>(pixels)};
}

Palette test_palette() { return raster_palette(0); }

TEST(FrameScaler, WholeMultiplesRepeatEveryDot) {
    FrameScaler s;
    s.resize(2, 2, 4, 4);
    const RowBand band = s.update(image_of(2, 2, {1, 15, 4, 0}), test_palette());
    EXPECT_EQ(band.first, 0);
    EXPECT_EQ(band.last, 3);
    const uint32_t b = 0xFF0000AA, w = 0xFFFFFFFF, r = 0xFFAA0000, k = 0xFF000000;
    const std::vector<uint32_t> want = {b, b, w, w, b, b, w, w, r, r, k, k, r, r, k, k};
    EXPECT_EQ(std::vector<uint32_t>(s.pixels(), s.pixels() + 16), want);
}

TEST(FrameScaler, RowsStraddlingTwoLinesBlendThem) {
    // 400 lines over 540 rows: row y covers lines [0.74 y, 0.74 (y + 1)). A white line 1 between
    // black lines: row 0 is line 0 alone; row 1 is 0.26 of line 0 and 0.48 of line 1, a share of
    // 166/256 for line 1 (255 * 166 / 256 -> A5h); row 2 is 0.52 of line 1 and 0.22 of line 2,
    // 179/256 for line 1 (B2h); row 3 lies in line 2.
    FrameScaler s;
    s.resize(1, 400, 1, 540);
    IndexedImage source{1, 400, std::vector<uint8_t>(400, 0)};
    source.pixels[1] = 15;
    s.update(source, test_palette());
    EXPECT_EQ(s.pixels()[0], 0xFF000000u);
    EXPECT_EQ(s.pixels()[1], 0xFFA5A5A5u);
    EXPECT_EQ(s.pixels()[2], 0xFFB2B2B2u);
    EXPECT_EQ(s.pixels()[3], 0xFF000000u);
}

// No whole multiple across (the graphics screen in the text screen's rectangle): two dots over
// three pixels, the middle one half of each; with two lines over three rows as well, the centre
// pixel is a quarter of each dot.
TEST(FrameScaler, DotsStraddlingTwoPixelsAcrossBlendThem) {
    FrameScaler across;
    across.resize(2, 1, 3, 1);
    across.update(image_of(2, 1, {15, 0}), test_palette());
    EXPECT_EQ(std::vector<uint32_t>(across.pixels(), across.pixels() + 3),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFF808080, 0xFF000000}));

    FrameScaler both;
    both.resize(2, 2, 3, 3);
    both.update(image_of(2, 2, {15, 0, 0, 0}), test_palette());
    EXPECT_EQ(both.pixels()[0], 0xFFFFFFFFu);
    EXPECT_EQ(both.pixels()[1], 0xFF808080u);
    EXPECT_EQ(both.pixels()[4], 0xFF404040u);
    EXPECT_EQ(both.pixels()[8], 0xFF000000u);
    // A change redraws the rows of its line, blended across as before.
    const RowBand band = both.update(image_of(2, 2, {15, 0, 0, 4}), test_palette());
    EXPECT_EQ(band.first, 1);
    EXPECT_EQ(band.last, 2);
    EXPECT_EQ(both.pixels()[8], 0xFFAA0000u);
    EXPECT_EQ(both.pixels()[0], 0xFFFFFFFFu);
}

TEST(FrameScaler, OnlyTheRowsOfChangedLinesAreRedrawn) {
    FrameScaler s;
    s.resize(4, 400, 8, 540);
    IndexedImage source{4, 400, std::vector<uint8_t>(1600, 1)};
    EXPECT_EQ(s.update(source, test_palette()).last, 539);
    EXPECT_TRUE(s.update(source, test_palette()).empty());
    // Line 100 is all of row 135 and part of row 136; row 134 ends where line 100 begins.
    source.pixels[100 * 4 + 2] = 14;
    const RowBand band = s.update(source, test_palette());
    EXPECT_EQ(band.first, 135);
    EXPECT_EQ(band.last, 136);
    EXPECT_EQ(s.pixels()[135 * 8 + 4], 0xFFFFFF55u);
    EXPECT_EQ(s.pixels()[135 * 8 + 3], 0xFF0000AAu);
    // A new palette redraws everything.
    EXPECT_EQ(s.update(source, raster_palette(0x3F)).last, 539);
}

}  // namespace
}  // namespace tambrix
