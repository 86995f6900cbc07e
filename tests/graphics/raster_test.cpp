/*
 * These tests check which pixels the raster routines write, through gr_line, gr_point and
 * gr_read_pixel and in the bytes of the four planes. Most run on the GraphicsScreen setup and read
 * the result with lit_pixels, raster_art or raster_colour. Clipping is off until a test calls
 * clip_to, and drawings add up in pc.planes until a test clears it, so several expected counts
 * include earlier lines. The last few tests cover the driver table before and after
 * gr_init_driver, and the byte fill routine by itself.
 */
#include "graphics/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "graphics/graphics_screen.h"
#include "tests/graphics/graphics_fixture.h"

namespace tambrix {
namespace {

class RasterTest : public GraphicsScreen {
protected:
    // gr_viewport sets the clip rectangle but leaves the clip switch as it was, so the switch is
    // turned on here. All four bounds are inclusive.
    static void clip_to(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        gr_viewport(x1, y1, x2, y2);
        graphics_state.clip_on = 1;
    }
};

struct LineCase {
    int x1, y1, x2, y2;
    Pixels expected;  // row-major order
};

// It has to share a namespace with LineCase for GoogleTest to find it and name a failing case by
// its end points.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

class GrLineCases : public GraphicsScreen, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GrLineCases, DrawsExactlyThesePixelsFromEitherEnd) {
    const LineCase& c = GetParam();
    gr_line(c.x1, c.y1, c.x2, c.y2, 15);
    // The expected points are compared without sorting, so each case must list them top row first,
    // even for a line that runs upwards.
    EXPECT_EQ(lit_pixels(0, 0, 16, 16), c.expected);
    // Without clearing, the pixels of the first drawing would hide any that the second one missed.
    pc.planes = {};
    gr_line(c.x2, c.y2, c.x1, c.y1, 15);
    EXPECT_EQ(lit_pixels(0, 0, 16, 16), c.expected) << "drawn from the other end";
}

// In the first case y grows by 0.25 per column. At x = 2 it is exactly 0.5 and stays on row 0; at
// x = 3 it is 0.75 and moves to row 1. The upward case from (0,3) to (4,2) has the same tie at x =
// 2 and stays on the left end's row, whichever end is named first.
INSTANTIATE_TEST_SUITE_P(
    Examples, GrLineCases,
    ::testing::Values(
        // x-major: the minor axis steps only once the error is strictly past half.
        LineCase{0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        LineCase{0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        // y-major.
        LineCase{0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        // Upwards from the left end.
        LineCase{0, 3, 4, 2, {{3, 2}, {4, 2}, {0, 3}, {1, 3}, {2, 3}}},
        LineCase{2, 2, 2, 2, {{2, 2}}}, LineCase{1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        LineCase{0, 4, 3, 1, {{3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        LineCase{5, 1, 5, 3, {{5, 1}, {5, 2}, {5, 3}}},
        LineCase{6, 1, 9, 1, {{6, 1}, {7, 1}, {8, 1}, {9, 1}}}));

// Any line: one pixel per step of the major axis, both end points, every pixel touching the
// previous one, and no dependence on which end is named first.
TEST_F(RasterTest, RandomLinesAreConnectedAndEndOnTheirEndPoints) {
    // A fixed seed draws the same 300 lines in every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 40);
    for (int n = 0; n < 300; ++n) {
        const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        SCOPED_TRACE(::testing::Message()
                     << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
        pc.planes = {};
        gr_line(x1, y1, x2, y2, 9);
        const Pixels forward = lit_pixels(0, 0, 41, 41);
        EXPECT_EQ(forward.size(), std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1u);
        EXPECT_EQ(raster_colour(x1, y1), 9);
        EXPECT_EQ(raster_colour(x2, y2), 9);
        for (const auto& [x, y] : forward) {
            int neighbours = 0;
            for (const auto& [u, v] : forward) {
                // Diagonal contact counts as touching, and the first test keeps a pixel from
                // counting itself.
                if ((u != x || v != y) && std::abs(u - x) <= 1 && std::abs(v - y) <= 1)
                    ++neighbours;
            }
            // A line whose two ends coincide is one pixel and has no neighbour to find.
            EXPECT_GE(neighbours, forward.size() > 1 ? 1 : 0) << "pixel " << x << "," << y;
        }
        pc.planes = {};
        gr_line(x2, y2, x1, y1, 9);
        EXPECT_EQ(lit_pixels(0, 0, 41, 41), forward);
    }
}

TEST_F(RasterTest, LongHorizontalRunIsClippedAsAWhole) {
    clip_to(0, 0, 639, 479);
    gr_line(-20, 100, 700, 100, 3);
    EXPECT_EQ(lit_pixels(0, 99, 640, 3).size(), 640u);
    EXPECT_EQ(raster_colour(0, 100), 3);
    EXPECT_EQ(raster_colour(639, 100), 3);

    clip_to(10, 16, 629, 470);
    gr_line(-20, 200, 700, 200, 4);
    EXPECT_EQ(raster_art(8, 200, 4, 1), "..44");
    EXPECT_EQ(raster_art(628, 200, 4, 1), "44..");
    // Each of these four lines misses the rectangle by a single pixel: row 15 against 16, row 471
    // against 470, column 630 against 629 and column 9 against 10.
    gr_line(-20, 15, 700, 15, 4);  // above the clip rectangle
    gr_line(-20, 471, 700, 471, 4);
    gr_line(630, 300, 700, 300, 4);  // right of it
    gr_line(-700, 300, 9, 300, 4);   // left of it
    // The total still includes the 640 pixels of row 100. The second line adds columns 10 to 629,
    // which is 620.
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), 640u + 620u);
}

TEST_F(RasterTest, VerticalRunIsClippedAsAWhole) {
    clip_to(0, 0, 639, 479);
    // The line is given from bottom to top and leaves the screen at the top, so rows 0 to 10
    // remain.
    gr_line(5, 10, 5, -5, 2);
    EXPECT_EQ(lit_pixels(0, 0, 16, 20), (Pixels{{5, 0},
                                                {5, 1},
                                                {5, 2},
                                                {5, 3},
                                                {5, 4},
                                                {5, 5},
                                                {5, 6},
                                                {5, 7},
                                                {5, 8},
                                                {5, 9},
                                                {5, 10}}));
    clip_to(10, 16, 629, 470);
    pc.planes = {};
    gr_line(9, 0, 9, 479, 2);      // left of the clip rectangle
    gr_line(630, 0, 630, 479, 2);  // right of it
    gr_line(20, 0, 20, 15, 2);     // above it
    gr_line(20, 471, 20, 479, 2);  // below it
    EXPECT_TRUE(raster_blank());
    gr_line(20, -1000, 20, 1000, 2);
    // Rows 16 to 470 inclusive make 455 pixels.
    EXPECT_EQ(lit_pixels(20, 0, 1, 480).size(), 470u - 16u + 1u);
    EXPECT_EQ(raster_colour(20, 16), 2);
    EXPECT_EQ(raster_colour(20, 470), 2);
}

TEST_F(RasterTest, SlopedLinesAreClippedPixelByPixel) {
    clip_to(2, 2, 5, 5);
    gr_line(0, 0, 7, 7, 1);  // diagonal
    // This line overwrites the diagonal at (4,4), which is why row 4 shows 22 and no 1. At x = 3
    // its y is exactly 4.5 and it stays on row 5.
    gr_line(0, 6, 8, 2, 2);  // x-major, upwards
    EXPECT_EQ(raster_art(0, 0, 8, 8),
              "........\n"
              "........\n"
              "..1.....\n"
              "...1....\n"
              "....22..\n"
              "..22.1..\n"
              "........\n"
              "........");
}

TEST_F(RasterTest, SpanInsideOneByteKeepsTheOtherPixels) {
    // The eight pixels sharing a byte get colours 8 to 15, all different, so a neighbour changed
    // by the span shows up at once.
    for (int x = 0; x < 8; ++x) gr_point(static_cast<int16_t>(x), 0, static_cast<int16_t>(x + 8));
    gr_line(3, 0, 5, 0, 2);
    EXPECT_EQ(raster_art(0, 0, 8, 1), "89A222EF");
    gr_line(6, 0, 6, 0, 0);
    EXPECT_EQ(raster_art(0, 0, 8, 1), "89A222.F");
}

TEST_F(RasterTest, SpansAcrossBytesWriteExactlyTheirPixels) {
    // Columns 0 to 39 are filled with white over three rows, so that a span spilling sideways or
    // into the row above or below is visible.
    for (int x = 0; x < 40; ++x)
        gr_line(static_cast<int16_t>(x), 0, static_cast<int16_t>(x), 2, 15);
    gr_line(5, 1, 29, 1, 6);  // partial byte, two whole bytes, partial byte
    EXPECT_EQ(raster_art(0, 0, 40, 3),
              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
              "FFFFF6666666666666666666666666FFFFFFFFFF\n"
              "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    gr_line(8, 2, 15, 2, 0);  // exactly one byte
    EXPECT_EQ(raster_art(0, 2, 24, 1), "FFFFFFFF........FFFFFFFF");
}

TEST_F(RasterTest, EveryColourReadsBackOverEveryOther) {
    for (int over = 0; over < 16; ++over) {
        for (int c = 0; c < 16; ++c) {
            // Every pair of colours gets a pixel of its own. The step of three columns also varies
            // the bit position inside the byte.
            const int16_t x = static_cast<int16_t>(c * 3 + 1), y = static_cast<int16_t>(over);
            gr_point(x, y, static_cast<int16_t>(over));
            gr_point(x, y, static_cast<int16_t>(c + 16));  // only the low four bits count
            EXPECT_EQ(gr_read_pixel(x, y), c) << "colour " << c << " over " << over;
            EXPECT_EQ(raster_colour(x, y), c);
        }
    }
    // Drawing colour 0 has to clear the bit in all four planes, not just skip them.
    gr_point(100, 100, 15);
    gr_point(100, 100, 0);
    for (const auto& plane : pc.planes) EXPECT_EQ(plane[100 * 80 + 100 / 8], 0);
}

TEST_F(RasterTest, PlanesHoldTheColourBitsLeftmostPixelHighest) {
    // Column 8 is the first pixel of byte 1 in its row, hence bit 0x80. Colour 1010 in binary has
    // bits 1 and 3 set, so only planes 1 and 3 receive it.
    gr_point(8, 1, 0b1010);
    const int offset = 1 * 80 + 1;
    EXPECT_EQ(pc.planes[0][offset], 0x00);
    EXPECT_EQ(pc.planes[1][offset], 0x80);
    EXPECT_EQ(pc.planes[2][offset], 0x00);
    EXPECT_EQ(pc.planes[3][offset], 0x80);
    EXPECT_EQ(graphics_state.driver.pixel_offset(639, 479), 479 * 80 + 79);
}

TEST_F(RasterTest, OffScreenPixelsAreNeverWritten) {
    const uint32_t version = pc.raster_version;
    gr_point(-1, 0, 15);
    gr_point(640, 0, 15);
    gr_point(0, 480, 15);
    gr_line(-50, -50, -10, -20, 15);
    EXPECT_TRUE(raster_blank());
    EXPECT_EQ(gr_read_pixel(-1, 0), 0);
    gr_line(-5, 479, 700, 479, 12);  // clipping off: the screen still bounds the run
    gr_line(639, -5, 639, 1000, 12);
    // The row gives 640 pixels and the column 480, but both include (639, 479), so the column adds
    // 479.
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), 640u + 479u);
    // The version is compared only after visible pixels have been drawn, so this says that drawing
    // raises it, not what dropped pixels do to it.
    EXPECT_GT(pc.raster_version, version);
}

TEST_F(RasterTest, ClippingHonoursAllFourBoundsInclusive) {
    clip_to(3, 3, 5, 5);
    for (int16_t y = 0; y < 9; ++y) {
        for (int16_t x = 0; x < 9; ++x) gr_point(x, y, 7);
    }
    // The picture starts one pixel outside the rectangle on each side, so it shows both the lit
    // edge and the empty border around it.
    EXPECT_EQ(raster_art(2, 2, 5, 5),
              ".....\n"
              ".777.\n"
              ".777.\n"
              ".777.\n"
              ".....");
}

// With an empty driver table the drawing calls must return quietly and not call through its null
// pointers.
TEST_F(FreshGraphics, NothingIsDrawnBeforeTheDriverIsFilled) {
    gr_line(0, 0, 10, 3, 15);
    gr_point(1, 1, 15);
    EXPECT_TRUE(raster_blank());
    EXPECT_EQ(graphics_state.driver.put_pixel, nullptr);
}

TEST_F(FreshGraphics, InitDriverFillsTheTable) {
    gr_init_driver();
    const RasterDriver& d = graphics_state.driver;
    EXPECT_EQ(d.screen_segment, 0xA000);
    EXPECT_EQ(d.bytes_per_row, 80);
    // Column 17 lies in byte 17 / 8 = 2 of its row, and the three rows above take 80 bytes each.
    EXPECT_EQ(d.pixel_offset(17, 3), 3 * 80 + 2);
    gr_init_driver();  // harmless again
    EXPECT_EQ(d.hspan, &planar_hspan);
}

TEST(GrFillBytes, SetsCountBytesToTheLowByte) {
    std::array<uint8_t, 6> buffer{1, 1, 1, 1, 1, 1};
    // Of 0x1A5 only the low byte 0xA5 is stored, and the last two elements show that the fill
    // stops after four bytes.
    gr_fill_bytes(4, 0x1A5, buffer.data());
    EXPECT_EQ(buffer, (std::array<uint8_t, 6>{0xA5, 0xA5, 0xA5, 0xA5, 1, 1}));
    // A count of zero or less writes nothing, so the first byte keeps 0xA5.
    gr_fill_bytes(0, 0, buffer.data());
    gr_fill_bytes(-3, 0, buffer.data());
    EXPECT_EQ(buffer[0], 0xA5);
}

}  // namespace
}  // namespace tambrix
