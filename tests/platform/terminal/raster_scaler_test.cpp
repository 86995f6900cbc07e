#include "platform/terminal/raster_scaler.h"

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

TEST(RasterPalette, PaletteZeroPicksTheBackground) {
    struct Case {
        uint8_t palette0;
        Rgb rgb;
    };
    // rgbRGB: bits 0-2 are blue, green, red at two thirds, bits 3-5 the same at one third.
    for (const Case& c : {Case{0x00, {0, 0, 0}}, Case{0x01, {0, 0, 0xAA}}, Case{0x04, {0xAA, 0, 0}},
                          Case{0x14, {0xAA, 0x55, 0}}, Case{0x38, {0x55, 0x55, 0x55}},
                          Case{0x3F, {0xFF, 0xFF, 0xFF}}}) {
        const Palette p = raster_palette(c.palette0);
        EXPECT_EQ(p[0], c.rgb) << int(c.palette0);
        EXPECT_EQ(p[6], (Rgb{0xAA, 0x55, 0x00}));  // the other colours stay EGA's
        EXPECT_EQ(p[9], (Rgb{0x55, 0x55, 0xFF}));
    }
    EXPECT_EQ(nearest_ega_colour({0, 0, 0xAA}), 1);
    EXPECT_EQ(nearest_ega_colour({0xAA, 0x55, 0}), 6);
    EXPECT_EQ(nearest_ega_colour({0xF0, 0xF0, 0xF0}), 15);
    EXPECT_EQ(nearest_ega_colour({0x00, 0x00, 0x55}), 0);
}

TEST(RasterImage, PlanesGiveOneColourBitEach) {
    auto s = std::make_unique<PcState>();
    // Pixel 0 of row 0 is colour 5 (planes 0 and 2); pixel 7 colour 8; pixel 639 of row 479
    // colour 15.
    s->planes[0][0] = 0x80;
    s->planes[2][0] = 0x80;
    s->planes[3][0] = 0x01;
    for (int p = 0; p < 4; ++p) s->planes[p][raster_plane_bytes - 1] = 0x01;
    s->planes[1][raster_row_bytes + 1] = 0x40;  // row 1, pixel 9: colour 2
    const IndexedImage image = raster_image(*s);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.at(0, 0), 5);
    EXPECT_EQ(image.at(1, 0), 0);
    EXPECT_EQ(image.at(7, 0), 8);
    EXPECT_EQ(image.at(9, 1), 2);
    EXPECT_EQ(image.at(639, 479), 15);
    EXPECT_EQ(image.at(638, 479), 0);
}

TEST(BitmapSize, LargestFourByThreeAboveTheBottomRow) {
    struct Case {
        PixelSize area;
        int rows;
        PixelSize limit;
        PixelSize want;
    };
    for (const Case& c : {
             Case{{804, 504}, 25, {}, {640, 480}},     // xterm -fs 12: 1:1 in 24 rows
             Case{{800, 500}, 25, {}, {640, 480}},     // the same area, as XTSMGRAPHICS says it
             Case{{720, 500}, 25, {}, {640, 480}},     // kitty's 9 x 20 cells
             Case{{640, 400}, 25, {}, {512, 384}},     // 8 x 16 cells: scaled down
             Case{{1920, 1080}, 40, {}, {1280, 960}},  // twice, not 1.4 times
             Case{{1500, 1200}, 40, {}, {1280, 960}},
             Case{{1920, 1080}, 40, {1000, 1000}, {640, 480}},  // the terminal's sixel limit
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
