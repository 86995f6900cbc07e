#include "frontends/terminal/raster_scaler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tambrix {
namespace {

// An image from rows of hex digits, one a pixel; and back.
IndexedImage picture(std::initializer_list<std::string_view> rows) {
    IndexedImage image{static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), {}};
    for (std::string_view row : rows) {
        for (char ch : row)
            image.pixels.push_back(static_cast<uint8_t>(ch <= '9' ? ch - '0' : ch - 'A' + 10));
    }
    return image;
}

std::string art(const IndexedImage& image) {
    std::string s;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) s += "0123456789ABCDEF"[image.at(x, y)];
        s += '\n';
    }
    return s;
}

TEST(BitmapSize, LargestFourByThreeAboveTheBottomRow) {
    struct Case {
        PixelSize area;
        int rows;
        PixelSize limit;
        PixelSize want;
    };
    for (const Case& c : {
             Case{{804, 504}, 25, {}, {640, 480}},      // xterm -fs 12: 1:1 in 24 rows
             Case{{800, 500}, 25, {}, {640, 480}},      // the same area, as XTSMGRAPHICS says it
             Case{{720, 500}, 25, {}, {640, 480}},      // kitty's 9 x 20 cells
             Case{{640, 400}, 25, {}, {512, 384}},      // 8 x 16 cells: scaled down
             Case{{1920, 1080}, 40, {}, {1404, 1053}},  // all the height above the bottom row
             Case{{1500, 1200}, 40, {}, {1500, 1125}},  // all the width
             Case{{1300, 1000}, 40, {}, {1280, 960}},   // within 1/16 of twice: twice
             Case{{1400, 1100}, 40, {}, {1400, 1050}},  // beyond it
             Case{{1920, 1080}, 40, {1000, 1000}, {1000, 750}},  // the terminal's sixel limit
             Case{{1920, 1080}, 40, {600, 1000}, {600, 450}},
             Case{{639, 1000}, 25, {}, {636, 477}},
             Case{{0, 0}, 25, {}, {0, 0}},
         }) {
        EXPECT_EQ(bitmap_size(c.area, c.rows, c.limit), c.want)
            << c.area.width << "x" << c.area.height << " rows " << c.rows;
    }
}

TEST(ScaleImage, UpscalingRepeatsPixels) {
    EXPECT_EQ(art(scale_image(picture({"12", "34"}), 4, 4)), "1122\n1122\n3344\n3344\n");
    EXPECT_EQ(art(scale_image(picture({"12", "34"}), 3, 2)), "112\n334\n");
}

// Nearest neighbour would lose a line one pixel wide; the block's commonest colour other than
// the background keeps it, and a block all background stays background.
TEST(ScaleImage, DownscalingKeepsOnePixelLines) {
    const IndexedImage lines = picture({
        "00000000",
        "00000000",
        "77777777",  // a horizontal line
        "00000000",
        "00030000",  // a lone dot
        "00000000",
        "00000A00",
        "00000A00",
    });
    EXPECT_EQ(art(scale_image(lines, 4, 4)),
              "0000\n"
              "7777\n"
              "0300\n"
              "00A0\n");
    // The commonest colour wins inside a block; a tie goes to the lower colour.
    EXPECT_EQ(art(scale_image(picture({"0112", "0212", "0000", "0000"}), 1, 1)), "1\n");
    EXPECT_EQ(art(scale_image(picture({"12", "21"}), 1, 1)), "1\n");
    EXPECT_EQ(art(scale_image(picture({"0000", "0000"}), 2, 1)), "00\n");
}

}  // namespace
}  // namespace tambrix
