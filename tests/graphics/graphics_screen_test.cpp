/*
 * These tests call the gr_ drawing functions and then check two pieces of global state:
 * graphics_state, which holds the mode, viewport, window, clip and pen, and pc, whose planes hold
 * the pixels. Tests on FreshGraphics start from program-start state and do any setup themselves,
 * while those on GraphicsScreen begin with the driver filled and mode 18 set. World-coordinate
 * tests call plot_window first and then gr_world(1), after which points given to the drawing calls
 * are mapped to pixels. Expected pixels are worked out by hand or from gr_world_to_pixel and the
 * font, then compared with what lit_pixels, raster_colour or raster_art read back.
 */
#include "graphics/graphics_screen.h"

#include <gtest/gtest.h>

#include <random>

#include "pc/bios_video.h"
#include "pc/font.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/screen_text.h"

namespace tambrix {
namespace {

// The plots' screen: title row above a viewport of pixel rows 16..479, world y growing upwards.
void plot_window() {
    // The window's second argument is the world y of the viewport's top row and its fourth that of
    // the bottom row. Giving 510 before -10 makes the y scale negative, 463 / -520, which is what
    // turns the axis over.
    gr_viewport(0, 16, 639, 479);
    gr_window(-10, 510, 1010, -10);
}

TEST_F(FreshGraphics, ProgramStartIsTextModeWithNothingSet) {
    const GraphicsState& g = graphics_state;
    EXPECT_EQ(g.current_mode, 0);
    // The value -1 means that no clip setting has been saved, so gr_world(0) has nothing to put
    // back.
    EXPECT_EQ(g.saved_clip_on, -1);
    // The OR is zero only if every one of these fields is zero, so a single stray bit in any of
    // them fails the check.
    EXPECT_EQ(g.clip_on | g.world_on | g.view_x2 | g.win_x2 | g.pen_x | g.pen_y, 0);
    EXPECT_EQ(g.scale_x, 0.0f);
    EXPECT_EQ(g.driver.hspan, nullptr);
    EXPECT_EQ(g.driver.screen_segment, 0);
}

TEST_F(FreshGraphics, SetModeSwitchesThroughTheBiosAndRecordsTheMode) {
    gr_init_driver();
    // A dirty byte is planted first, so that the blank raster below proves the mode switch cleared
    // the planes.
    pc.planes[2][1000] = 0x5A;
    EXPECT_EQ(gr_set_mode(18, 2, 0), 0);
    EXPECT_EQ(pc.video.mode, 18);
    EXPECT_EQ(graphics_state.current_mode, 18);
    EXPECT_TRUE(raster_blank());

    plot_window();
    gr_world(1);
    gr_moveto(3, 4);
    // This is a copy, not a reference, so it keeps the values from before the switch to text mode.
    const GraphicsState before = graphics_state;
    EXPECT_EQ(gr_set_mode(3, 0, 0), 0);
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_EQ(graphics_state.current_mode, 3);
    EXPECT_EQ(graphics_state.clip_on, before.clip_on);
    EXPECT_EQ(graphics_state.scale_y, before.scale_y);
    EXPECT_EQ(graphics_state.pen_x, 3);

    gr_set_mode(4, 0, 0);  // a mode this PC cannot enter is not recorded
    EXPECT_EQ(pc.video.mode, 3);
    EXPECT_EQ(graphics_state.current_mode, 3);
}

TEST_F(FreshGraphics, BackgroundGoesToPaletteRegisterZeroOnlyWhenItIsAColour) {
    struct {
        int16_t background;
        uint8_t palette0;
    } const cases[] = {{0, 0}, {5, 5}, {63, 63}, {64, 0}, {-1, 0}, {200, 0}};
    // The cases run in sequence on one PC. After 63 has been set, background 64 must read back as
    // 0 and not as the leftover 63, so a mode set with an out-of-range background still ends with
    // register 0 at zero.
    for (const auto& c : cases) {
        gr_set_mode(18, 2, c.background);
        EXPECT_EQ(pc.video.palette0, c.palette0) << "background " << c.background;
        EXPECT_EQ(graphics_state.current_mode, 18);
    }
}

TEST_F(FreshGraphics, ViewportIsAlsoTheClipRectangleAndLeavesClippingAlone) {
    gr_viewport(1, 16, 638, 470);
    const GraphicsState& g = graphics_state;
    EXPECT_EQ((std::array{g.view_x1, g.view_y1, g.view_x2, g.view_y2}),
              (std::array<int16_t, 4>{1, 16, 638, 470}));
    EXPECT_EQ((std::array{g.clip_x1, g.clip_y1, g.clip_x2, g.clip_y2}),
              (std::array<int16_t, 4>{1, 16, 638, 470}));
    EXPECT_EQ(g.clip_on, 0);
}

// The offset from the window edge is multiplied by a float scale, the product is cut toward zero,
// and only then is the viewport origin added. World y 512 gives 2 * -0.89 = -1.78, cut to -1,
// hence row 15; adding 16 before cutting would give 14. The same cut makes world x -11 share pixel
// 0 with -10.
TEST_F(FreshGraphics, WorldToPixelCutsSinglePrecisionProductsTowardZero) {
    plot_window();
    EXPECT_EQ(graphics_state.scale_x, static_cast<float>(639.0 / 1020.0));
    EXPECT_EQ(graphics_state.scale_y, static_cast<float>(463.0 / -520.0));
    EXPECT_LT(graphics_state.scale_x, 639.0 / 1020.0);  // so the far edges land one pixel in

    struct {
        int16_t world, pixel;
    } const xs[] = {{-10, 0}, {0, 6}, {500, 319}, {1000, 632}, {1010, 638}, {-11, 0}, {-12, -1}},
            ys[] = {{510, 16}, {500, 24}, {454, 65}, {0, 470}, {-10, 478}, {511, 16}, {512, 15}};
    for (const auto& c : xs) {
        // No case expects -99, so an output the call failed to write would show up.
        int16_t px = -99, py = -99;
        gr_world_to_pixel(c.world, 510, &px, &py);
        EXPECT_EQ(px, c.pixel) << "world x " << c.world;
    }
    for (const auto& c : ys) {
        int16_t px = -99, py = -99;
        gr_world_to_pixel(-10, c.world, &px, &py);
        EXPECT_EQ(py, c.pixel) << "world y " << c.world;
    }
}

TEST_F(FreshGraphics, WorldToPixelKeepsTheLow16Bits) {
    gr_viewport(100, 0, 739, 479);
    gr_window(0, 0, 1, 1);  // 639 pixels per unit
    int16_t px = 0, py = 0;
    // With these scales x is 100 * 639 + 100 = 64000, which wraps to -1536 in 16 bits, and y is
    // -200 * 479 = -95800, which wraps to -30264.
    gr_world_to_pixel(100, -200, &px, &py);
    EXPECT_EQ(px, static_cast<int16_t>(63900 + 100 - 65536));
    EXPECT_EQ(py, static_cast<int16_t>(-95800 + 65536 * 2));
}

TEST_F(FreshGraphics, WorldOnForcesClippingAndOffRestoresIt) {
    GraphicsState& g = graphics_state;
    gr_world(1);
    EXPECT_EQ(g.world_on, 1);
    EXPECT_EQ(g.clip_on, 1);
    EXPECT_EQ(g.saved_clip_on, 0);
    gr_world(0);
    EXPECT_EQ(g.world_on, 0);
    EXPECT_EQ(g.clip_on, 0);

    // The reset brings saved_clip_on back to -1. Without it the value saved by the earlier
    // gr_world(1) would still be there for gr_world(0) to restore.
    graphics_state_reset();
    g.clip_on = 1;
    gr_world(0);  // nothing saved yet: clipping stays as it is
    EXPECT_EQ(g.clip_on, 1);
}

TEST_F(GraphicsScreen, FrameThroughTheWorldCornersLiesOnTheViewportsInnerEdges) {
    plot_window();
    gr_world(1);
    gr_moveto(-10, -10);
    gr_lineto(-10, 510, 7);
    gr_lineto(1010, 510, 7);
    gr_lineto(1010, -10, 7);
    gr_lineto(-10, -10, 7);
    EXPECT_EQ(graphics_state.pen_x, -10);
    EXPECT_EQ(graphics_state.pen_y, -10);
    const Pixels lit = lit_pixels(0, 0, 640, 480);
    // The two horizontal edges have 639 pixels each, columns 0 to 638. The vertical edges add only
    // rows 17 to 477, 461 each, because the corners are already counted.
    EXPECT_EQ(lit.size(), 2u * 639 + 2u * 461);
    for (const auto& [x, y] : lit) {
        EXPECT_TRUE(x == 0 || x == 638 || y == 16 || y == 478) << x << "," << y;
    }
    EXPECT_EQ(raster_art(0, 15, 3, 3), "...\n777\n7..");
    EXPECT_EQ(raster_art(636, 476, 4, 4), "..7.\n..7.\n777.\n....");
}

TEST_F(GraphicsScreen, LineToDrawsFromThePenAndLeavesItInTheGivenCoordinates) {
    plot_window();
    gr_world(1);
    gr_moveto(0, 100);
    gr_lineto(10, 120, 4);
    EXPECT_EQ(graphics_state.pen_x, 10);
    EXPECT_EQ(graphics_state.pen_y, 120);
    int16_t x1, y1, x2, y2;
    gr_world_to_pixel(0, 100, &x1, &y1);
    gr_world_to_pixel(10, 120, &x2, &y2);
    EXPECT_EQ(raster_colour(x1, y1), 4);
    EXPECT_EQ(raster_colour(x2, y2), 4);
    // The line is steep: the ends map to (6, 381) and (12, 363), so it has one pixel per row, 19
    // in all.
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), static_cast<size_t>(std::abs(y2 - y1) + 1));
}

TEST_F(GraphicsScreen, GrPointAndGrLineMapWorldCoordinates) {
    plot_window();
    gr_world(1);
    gr_point(500, 454, 3);
    EXPECT_EQ(raster_colour(319, 65), 3);
    gr_line(0, 0, 1000, 0, 2);
    // World x 0 and 1000 map to columns 6 and 632. Equality of the full row with that stretch
    // shows nothing is lit outside it, and the count below shows there are no holes inside it.
    EXPECT_EQ(lit_pixels(0, 470, 640, 1), lit_pixels(6, 470, 627, 1));
    EXPECT_EQ(lit_pixels(0, 470, 640, 1).size(), 632u - 6u + 1u);
}

// The count is the number of steps walked, gaps included, so it can exceed the number of plotted
// points: the first example returns 11 but lights 9.
struct DashCase {
    int x1, y1, x2, y2;
    Pixels plotted;  // row-major order
    int16_t count;
};

// GoogleTest finds this by argument-dependent lookup when it describes a failing case, so it has
// to stay in the namespace of DashCase.
void PrintTo(const DashCase& c, std::ostream* os) {
    *os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

class DashedLineCases : public GraphicsScreen, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashedLineCases, PlotsThreeOnOneOffFromTheFirstPoint) {
    const DashCase& c = GetParam();
    EXPECT_EQ(gr_dashed_line(c.x1, c.y1, c.x2, c.y2, 2), c.count);
    // Some cases list their points in drawing order, such as the one from (10,0) to (0,0), while
    // lit_pixels scans row by row. Sorting brings both into the same order before they are
    // compared.
    EXPECT_EQ(lit_pixels(0, 0, 16, 16), sorted(c.plotted));
}

// The first point is lit before the pattern starts; after it, steps 1 to 3 are lit and step 4 is
// dark, and so on. The opening dash is therefore four pixels long, and steps 4 and 8 are the gaps
// in an 11-step line. A minor-axis position of exactly one half does not step yet: from (0,0) to
// (10,3), y is 1.5 at x = 5 and 1.8 at x = 6, where it becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Examples, DashedLineCases,
    ::testing::Values(
        DashCase{0,
                 0,
                 10,
                 0,
                 {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {9, 0}, {10, 0}},
                 11},
        DashCase{10,
                 0,
                 0,
                 0,
                 {{10, 0}, {9, 0}, {8, 0}, {7, 0}, {5, 0}, {4, 0}, {3, 0}, {1, 0}, {0, 0}},
                 11},
        DashCase{0,
                 0,
                 10,
                 3,
                 {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {7, 2}, {9, 3}, {10, 3}},
                 11},
        DashCase{0,
                 3,
                 10,
                 0,
                 {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {5, 2}, {6, 1}, {7, 1}, {9, 0}, {10, 0}},
                 11},
        DashCase{0,
                 0,
                 3,
                 10,
                 {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 5}, {2, 6}, {2, 7}, {3, 9}, {3, 10}},
                 11},
        DashCase{0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4},
        DashCase{6, 6, 1, 1, {{6, 6}, {5, 5}, {4, 4}, {3, 3}, {1, 1}}, 6},
        DashCase{0, 0, 0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 5},  // end point on a gap
        DashCase{5, 5, 5, 5, {{5, 5}}, 1}));

// Any dashed line steps once per pixel of its longer axis and stops exactly on its end point.
TEST_F(GraphicsScreen, RandomDashedLinesEndOnTheirEndPoints) {
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(0, 60);
    for (int n = 0; n < 300; ++n) {
        const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        SCOPED_TRACE(::testing::Message()
                     << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")");
        pc.planes = {};
        const int count = gr_dashed_line(x1, y1, x2, y2, 5);
        EXPECT_EQ(count, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
        // Each fourth step after the first point is dark, which makes (count - 1) / 4 gaps. For a
        // count of 11 that is 2 gaps and 9 lit pixels.
        EXPECT_EQ(lit_pixels(0, 0, 61, 61).size(), static_cast<size_t>(count - (count - 1) / 4));
        EXPECT_EQ(raster_colour(x1, y1), 5);
        EXPECT_EQ(raster_colour(x2, y2), (count - 1) % 4 != 0 ? 5 : 0);
    }
}

TEST_F(GraphicsScreen, DashedLineMapsWorldPointsOnceAndStillClips) {
    plot_window();
    gr_world(1);
    EXPECT_EQ(gr_dashed_line(-10, 0, 1010, 0, 2), 639);  // pixels (0, 470) to (638, 470)
    EXPECT_EQ(graphics_state.world_on, 1);
    EXPECT_EQ(raster_art(0, 470, 10, 1), "2222.222.2");
    // Of 639 steps, 638 / 4 = 159 are gaps, which leaves 480 lit pixels.
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), 639u - 638u / 4);

    pc.planes = {};
    // Steps clipped away still advance the dash pattern, otherwise row 16 would be lit. The far
    // end, world y 400, falls on row 16 + 97 = 113, which is step 177 and so not a gap.
    gr_dashed_line(-10, 600, -10, 400, 2);  // starts above the viewport, at pixel row -64
    const Pixels lit = lit_pixels(0, 0, 640, 480);
    // This must stop the test on failure, because front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front(), (std::pair{0, 17}));  // row 16 is the 80th step past the start: a gap
    EXPECT_EQ(lit.back(), (std::pair{0, 113}));
}

// The cell at a text position as a picture; compare with cell_picture of a glyph.
std::string cell_art(int row, int col) { return raster_art(col * 8, row * 16, 8, 16); }

// Builds the picture in the layout raster_art returns: sixteen lines of eight characters, newlines
// between them but none at the end, with bit 7 of each font byte leftmost.
std::string cell_picture(uint8_t ch, char fore, char back) {
    std::string out;
    for (int line = 0; line < 16; ++line) {
        if (line) out.push_back('\n');
        for (int bit = 7; bit >= 0; --bit)
            out.push_back(font_8x16()[ch][line] >> bit & 1 ? fore : back);
    }
    return out;
}

TEST_F(GraphicsScreen, TextIsCutAtColumn80) {
    // Ten letters from column 75 would reach column 84. Only A to E fit in columns 75 to 79, and
    // the checks below cover the space above, below and to the left.
    EXPECT_EQ(gr_text("ABCDEFGHIJ", 14, 75, 2), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cell_art(2, 75 + i), cell_picture('A' + i, 'E', '.'));
    EXPECT_EQ(lit_pixels(0, 0, 640, 2 * 16).size(), 0u);
    EXPECT_EQ(lit_pixels(0, 3 * 16, 640, 480 - 3 * 16).size(), 0u) << "nothing wrapped";
    EXPECT_EQ(lit_pixels(0, 2 * 16, 75 * 8, 16).size(), 0u);
}

// As the video BIOS does in its 16-colour graphics modes, a character written in a plain colour
// covers its whole cell, so nothing drawn before shows through the text; both the teletype and
// the write-character service do.
TEST_F(GraphicsScreen, TextGlyphsCoverTheirWholeCellUnlessXored) {
    // Text rows 1 and 2 are filled with colour 1 so that any pixel a glyph fails to cover shows as
    // '1'.
    for (int16_t y = 16; y < 48; ++y) gr_line(0, y, 639, y, 1);
    gr_text("Ab", 7, 3, 1);
    EXPECT_EQ(cell_art(1, 3), cell_picture('A', '7', '.'));
    EXPECT_EQ(cell_art(1, 4), cell_picture('b', '7', '.'));
    EXPECT_EQ(cell_art(1, 5), cell_picture(' ', '1', '1'));
    bios_video_set_cursor(0, 1, 6);
    bios_video_write_cells(0, 'x', 0x0C, 2);
    EXPECT_EQ(cell_art(1, 6), cell_picture('x', 'C', '.'));
    EXPECT_EQ(cell_art(1, 7), cell_picture('x', 'C', '.'));
    EXPECT_EQ(cell_art(1, 8), cell_picture(' ', '1', '1'));
    gr_text(" ", 7, 9, 1);  // a blank wipes its cell
    EXPECT_EQ(cell_art(1, 9), cell_picture(' ', '.', '.'));

    // Colours with bit 7 set are XORed into the glyph's pixels, as the BIOS does.
    bios_video_set_cursor(0, 2, 0);
    // Glyph pixels become 1 ^ 15 = 14, shown as 'E', while the rest of the cell keeps colour 1.
    bios_video_teletype('A', 0x8F);
    EXPECT_EQ(cell_art(2, 0), cell_picture('A', 'E', '1'));
    // The teletype call moved the cursor on, so it has to be set back to hit the same cell. The
    // second XOR then undoes the first, 14 ^ 15 = 1.
    bios_video_set_cursor(0, 2, 0);
    bios_video_teletype('A', 0x8F);
    EXPECT_EQ(cell_art(2, 0), cell_picture(' ', '1', '1'));
}

TEST_F(GraphicsScreen, TextLeftOfTheScreenIsDropped) {
    // X and Y fall in columns -2 and -1, and Z lands in column 0: the start column is not clamped,
    // or X would appear there.
    gr_text("XYZ", 15, -2, 0);
    EXPECT_EQ(cell_art(0, 0), cell_picture('Z', 'F', '.'));
    EXPECT_EQ(lit_pixels(8, 0, 632, 480).size(), 0u);
}

TEST_F(FreshGraphics, TextInTextModeWritesCharactersAndKeepsAttributes) {
    gr_set_mode(3, 0, 0);
    EXPECT_EQ(gr_text(" ESC = Quit; Other Key = Continue...   ", 2, 0, 8), 0);
    EXPECT_EQ(screen_row(8).substr(0, 40), " ESC = Quit; Other Key = Continue...    ");
    // The text was written with colour 2, yet the cell keeps attribute 0x07.
    EXPECT_EQ(attr_at(8, 1), 0x07);
    gr_text("0123456789", 2, 75, 9);
    // Column 74 is still blank and five digits fill columns 75 to 79. The other five must not
    // continue on row 10.
    EXPECT_EQ(screen_row(9).substr(74), " 01234");
    EXPECT_EQ(screen_row(10).substr(0, 6), "      ");
}

}  // namespace
}  // namespace tambrix
