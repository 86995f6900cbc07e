#include "pc/raster_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace tambrix {
namespace {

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

TEST(RasterNibbles, HoldTheColourIndicesTwoToAByteLeftPixelHigh) {
    auto s = std::make_unique<PcState>();
    std::mt19937 random(5);
    for (auto& plane : s->planes) {
        for (uint8_t& byte : plane) byte = static_cast<uint8_t>(random());
    }
    // A corner of every colour pair, so each nibble sees all four planes' bits on and off.
    for (int p = 0; p < 4; ++p) {
        s->planes[p][0] = 0xFF;
        s->planes[p][raster_plane_bytes - 1] = 0x00;
    }
    s->planes[1][raster_plane_bytes - 1] = 0x01;  // the last pixel colour 2, its neighbour 0
    std::vector<uint8_t> nibbles(raster_nibble_row_bytes * raster_height + 1, 0xA5);
    for (int y = 0; y < raster_height; ++y) {
        raster_nibble_row(*s, y, &nibbles[static_cast<std::size_t>(y) * raster_nibble_row_bytes]);
    }
    EXPECT_EQ(nibbles.back(), 0xA5);  // nothing past the last row
    EXPECT_EQ(nibbles[0], 0xFF);
    EXPECT_EQ(nibbles[raster_nibble_row_bytes * raster_height - 1], 0x02);
    const IndexedImage image = raster_image(*s);
    int differing = 0;
    for (int y = 0; y < raster_height; ++y) {
        for (int x = 0; x < raster_width; ++x) {
            const uint8_t pair =
                nibbles[static_cast<std::size_t>(y) * raster_nibble_row_bytes + x / 2];
            differing += (x % 2 == 0 ? pair >> 4 : pair & 0x0F) != image.at(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tambrix
