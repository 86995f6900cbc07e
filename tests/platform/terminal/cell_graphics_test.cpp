/*
 * Checks how a picture is reduced to coloured character cells and what is sent to a terminal to
 * show them. The first tests give graphic_cells tiny hand-written pictures and compare glyph, ink
 * and paper exactly. The CellFrames tests then draw a plot on the emulated PC, render its raster
 * through CellGraphics and replay the output in VtermOracle, a terminal emulator. There the
 * expected screen comes from graphic_cells itself, so those tests rely on the first ones having
 * shown that it is right.
 */
#include "platform/terminal/cell_graphics.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "tests/platform/terminal/vterm_oracle.h"
#include "tests/plot/typical_plot.h"

namespace tambrix {
namespace {

// PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, so the table
// swaps these bits. The bright bit is the same in both: PC 12, bright red, becomes 1 + 8 = 9.
constexpr int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
int ansi_index(int pc_colour) { return pc_to_ansi[pc_colour & 7] + (pc_colour & 8); }

// A colour map that leaves all 16 colours as they are, so ink and paper in the results are the
// same numbers as in the picture.
std::array<uint8_t, 16> identity() {
    std::array<uint8_t, 16> shown{};
    for (int c = 0; c < 16; ++c) shown[c] = static_cast<uint8_t>(c);
    return shown;
}

// Each character is one pixel as a hex digit, with capital letters for 10 to 15. The width is
// taken from the first row, so there must be at least one row and all must be equally long.
IndexedImage picture(std::initializer_list<std::string_view> rows) {
    IndexedImage image{static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), {}};
    for (std::string_view row : rows) {
        for (char ch : row)
            image.pixels.push_back(static_cast<uint8_t>(ch <= '9' ? ch - '0' : ch - 'A' + 10));
    }
    return image;
}

// The tests below size their pictures to the sub-pixels of the shape, 2 x 2 a cell for quadrants,
// 1 x 2 for halves, 2 x 3 for sextants and 2 x 4 for braille. Each pixel then decides exactly one
// sub-pixel and no scaling comes into play.
std::vector<GraphicCell> cells_of(const IndexedImage& image, CellShape shape, int cols, int rows,
                                  bool bright_paper = true) {
    return graphic_cells(image, CellOptions{shape, bright_paper, false}, cols, rows, identity());
}

TEST(CellArea, FourByThreeOfTheTerminal) {
    struct Case {
        int cols, rows;
        PixelSize cell;
        CellArea want;
    };
    // With cells twice as high as wide, 25 rows are worth 50 columns, and 50 * 4 / 3 rounds to 67.
    // Cells of 9 x 19 give 24 * 19 * 4 / 3 = 608 pixels, or 68 columns. On 80 x 60 the height
    // would ask for 160 columns, so the width of 80 sets 30 rows.
    for (const Case& c : {Case{80, 25, {}, {67, 25}},  // cells taken as 1:2
                          Case{80, 25, {10, 20}, {67, 25}},
                          Case{80, 24, {9, 19}, {68, 24}},  // tmux's measured 720x456
                          Case{100, 25, {}, {67, 25}},
                          Case{80, 60, {}, {80, 30}},  // a tall terminal: width decides
                          Case{0, 0, {}, {0, 0}}}) {
        EXPECT_EQ(cell_area(c.cols, c.rows, c.cell), c.want) << c.cols << "x" << c.rows;
    }
}

// A cell's two commonest colours are its paper and ink; the glyph draws the ink's sub-pixels.
TEST(GraphicCells, QuadrantsTakeTheTwoCommonestColours) {
    const auto cells = cells_of(picture({
                                    "7000",
                                    "0000",
                                    "3300",
                                    "4400",
                                }),
                                CellShape::quadrant, 2, 2);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (GraphicCell{U'\u2598', 7, 0}));  // upper left
    // A cell of one colour is a space with ink equal to paper.
    EXPECT_EQ(cells[1], (GraphicCell{U' ', 0, 0}));
    EXPECT_EQ(cells[2],
              (GraphicCell{U'\u2584', 4, 3}));  // lower half; a tie goes to the lower colour
    EXPECT_EQ(cells[3], (GraphicCell{U' ', 0, 0}));
}

// A third colour joins the one of the two that is not the background, so a crossing line stays.
TEST(GraphicCells, AThirdColourJoinsTheNonBackgroundOne) {
    // 0 is the paper and 1 the ink; 2 is the third colour and joins the ink because the paper is
    // the background. Both right-hand sub-pixels are thus drawn in 1.
    EXPECT_EQ(cells_of(picture({"01", "02"}), CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2590', 1, 0}));
    // Here the paper is 3 and the ink is the background 0, so 5 joins the paper. Only the lower
    // left sub-pixel is drawn.
    EXPECT_EQ(cells_of(picture({"33", "05"}), CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2596', 0, 3}));
}

// The Linux console has no bright paper: the bright colour goes into the ink where it can.
TEST(GraphicCells, WithoutBrightPaperTheBrightColourIsInk) {
    const IndexedImage mostly_yellow = picture({"EE", "E1"});
    EXPECT_EQ(cells_of(mostly_yellow, CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2597', 1, 14}));
    // Yellow, colour 14, fills three sub-pixels and would be the paper. To make it the ink, the
    // two colours change places and the glyph becomes its complement: all but the lower right
    // instead of the lower right alone.
    EXPECT_EQ(cells_of(mostly_yellow, CellShape::quadrant, 1, 1, false)[0],
              (GraphicCell{U'\u259B', 14, 1}));
    // In this tie and the next, the lower colour is the paper anyway and it is not bright, so
    // nothing has to change places.
    EXPECT_EQ(cells_of(picture({"F", "1"}), CellShape::half, 1, 1, false)[0],
              (GraphicCell{U'\u2580', 15, 1}));
    EXPECT_EQ(cells_of(picture({"2", "A"}), CellShape::half, 1, 1, false)[0],
              (GraphicCell{U'\u2584', 10, 2}));
}

TEST(GraphicCells, SextantAndBrailleCodepoints) {
    struct Case {
        // Bit k stands for sub-pixel k, counted from left to right and then down, so 21 is the
        // left column and 42 the right. The masks have at most three bits set: with four, colour 9
        // would be the commoner one and become the paper.
        unsigned mask;
        char32_t sextant;
    };
    // U+1FB00 counts the patterns in order but skips the left and right halves (21, 42).
    for (const Case& c :
         {Case{1, 0x1FB00}, Case{20, 0x1FB13}, Case{21, 0x258C}, Case{22, 0x1FB14},
          Case{41, 0x1FB27}, Case{42, 0x2590}, Case{44, 0x1FB29}, Case{56, 0x1FB35}}) {
        // The codepoint is 0x1FB00 + mask - 1, less one beyond 21 and less two beyond 42. Mask 22
        // gives offset 20, or 0x14, and mask 44 gives 41, or 0x29.
        IndexedImage image{2, 3, std::vector<uint8_t>(6, 0)};
        for (int k = 0; k < 6; ++k) {
            if (c.mask & (1u << k)) image.pixels[k] = 9;
        }
        EXPECT_EQ(cells_of(image, CellShape::sextant, 1, 1)[0], (GraphicCell{c.sextant, 9, 0}))
            << c.mask;
    }
    // Braille dots are not numbered row by row: the upper three rows take bits 0 to 2 on the left
    // and 3 to 5 on the right, the bottom row bits 6 and 7. The lower right dot is therefore 0x80.
    EXPECT_EQ(cells_of(picture({"00", "00", "00", "05"}), CellShape::braille, 1, 1)[0],
              (GraphicCell{U'\u2880', 5, 0}));
    // The upper left dot is bit 0 and the right dot of the second row bit 4, together 0x11.
    EXPECT_EQ(cells_of(picture({"50", "05", "00", "00"}), CellShape::braille, 1, 1)[0],
              (GraphicCell{U'\u2811', 5, 0}));
}

// Gives each test a reset PC with the typical plot drawn on it, and a comparison of the emulated
// terminal with the expected cells.
class CellFrames : public ::testing::Test {
protected:
    void SetUp() override {
        pc_reset();
        graphics_state_reset();
        draw_typical_plot();
    }

    // Every cell of the picture as the oracle shows it, and blank beside it.
    static void expect_shows(const VtermOracle& vt, const std::vector<GraphicCell>& cells,
                             CellArea area, const CellOptions& options, const Palette& palette) {
        // Stops after five bad cells, so that a frame that is wrong all over does not flood the
        // log.
        int bad = 0;
        for (int r = 0; r < vt.rows() && bad < 5; ++r) {
            for (int c = 0; c < vt.cols() && bad < 5; ++c) {
                const VTermScreenCell got = vt.cell(r, c);
                if (r >= area.rows || c >= area.cols) {
                    if (vt.codepoint(r, c) != U' ' || !VTERM_COLOR_IS_DEFAULT_BG(&got.bg)) {
                        ++bad;
                        ADD_FAILURE()
                            << "cell " << r << "," << c << " beside the picture is not blank";
                    }
                    continue;
                }
                const GraphicCell& want = cells[static_cast<std::size_t>(r) * area.cols + c];
                bool ok = vt.codepoint(r, c) == want.glyph;
                if (options.truecolor) {
                    const Rgb& p = palette[want.paper];
                    ok = ok && VTERM_COLOR_IS_RGB(&got.bg) && got.bg.rgb.red == p.r &&
                         got.bg.rgb.green == p.g && got.bg.rgb.blue == p.b;
                } else {
                    // Without bright paper the terminal can only show the dark version of a paper
                    // colour, so the bright bit is left out of the expected value.
                    const int paper = options.bright_paper ? want.paper : want.paper & 7;
                    ok = ok && VTERM_COLOR_IS_INDEXED(&got.bg) &&
                         got.bg.indexed.idx == ansi_index(paper);
                    // A space shows no ink, so its foreground may be whatever colour was last in
                    // force.
                    if (want.glyph != U' ') {
                        ok = ok && VTERM_COLOR_IS_INDEXED(&got.fg) &&
                             got.fg.indexed.idx == ansi_index(want.ink);
                    }
                }
                if (!ok) {
                    ++bad;
                    ADD_FAILURE() << "cell " << r << "," << c << " shows U+" << std::hex
                                  << uint32_t(vt.codepoint(r, c)) << " want U+"
                                  << uint32_t(want.glyph) << std::dec << " ink " << int(want.ink)
                                  << " paper " << int(want.paper);
                }
            }
        }
    }
};

TEST_F(CellFrames, FirstFrameDrawsThePictureThenOnlyChanges) {
    struct Case {
        const char* name;
        CellOptions options;
    };
    for (const Case& c : {Case{"quadrants", {CellShape::quadrant, true, false}},
                          Case{"console halves", {CellShape::half, false, false}},
                          Case{"truecolor sextants", {CellShape::sextant, true, true}},
                          Case{"braille", {CellShape::braille, true, false}}}) {
        SCOPED_TRACE(c.name);
        // The previous case added a line to the plot, so each case resets and draws again.
        pc_reset();
        graphics_state_reset();
        draw_typical_plot();
        const Palette palette = raster_palette(0);
        CellGraphics graphics(c.options);
        VtermOracle vt;
        std::string out;
        graphics.render(raster_image(pc), palette, 80, 25, {}, out);
        // These 14 bytes reset the attributes, hide the cursor and clear the screen. The reset
        // must come before the clearing, which otherwise could fill the screen with an old
        // background, while the cells beside the picture have to have the default one.
        EXPECT_EQ(out.substr(0, 14), "\x1b[0m\x1b[?25l\x1b[2J");
        vt.write(out);
        const CellArea area = cell_area(80, 25, {});
        expect_shows(vt,
                     graphic_cells(raster_image(pc), c.options, area.cols, area.rows, identity()),
                     area, c.options, palette);

        std::string again;
        graphics.render(raster_image(pc), palette, 80, 25, {}, again);
        // With raster, palette and size unchanged, not even a cursor movement is sent.
        EXPECT_EQ(again, "");

        gr_world(0);
        gr_line(100, 300, 110, 300, 13);  // a short line: a few cells change
        std::string change;
        graphics.render(raster_image(pc), palette, 80, 25, {}, change);
        EXPECT_GT(change.size(), 0u);
        // The area has 67 x 25 = 1675 cells, so fewer than 120 bytes leaves no room for a full
        // redraw.
        EXPECT_LT(change.size(), 120u);
        // Goes to the terminal that already shows the first frame: the few changed cells must
        // complete that screen to the new picture.
        vt.write(change);
        expect_shows(vt,
                     graphic_cells(raster_image(pc), c.options, area.cols, area.rows, identity()),
                     area, c.options, palette);
    }
}

// Colour 0 shows as palette register 0 selects, through the nearest ANSI colour; a palette
// change redraws every cell.
TEST_F(CellFrames, BackgroundFollowsPaletteRegisterZero) {
    CellGraphics graphics;
    std::string out;
    graphics.render(raster_image(pc), raster_palette(0), 80, 25, {}, out);
    std::string blue;
    graphics.render(raster_image(pc), raster_palette(0x01), 80, 25, {}, blue);
    // The raster is the same as before, so a comparison of cells alone would find nothing to send.
    // The clearing sequence shows that the new palette starts a full frame.
    EXPECT_EQ(blue.substr(0, 14), "\x1b[0m\x1b[?25l\x1b[2J");
    VtermOracle vt;
    // Only the second output is replayed, on an empty terminal, so it must hold the whole picture
    // by itself.
    vt.write(blue);
    const CellArea area = cell_area(80, 25, {});
    // The identity map keeps the background recognisable as paper 0 here, while the screen shows
    // it as the ANSI form of colour 1, the nearest to palette value 0x01.
    const auto cells =
        graphic_cells(raster_image(pc), CellOptions{}, area.cols, area.rows, identity());
    int background = 0;
    for (int r = 0; r < area.rows; ++r) {
        for (int c = 0; c < area.cols; ++c) {
            const GraphicCell& cell = cells[static_cast<std::size_t>(r) * area.cols + c];
            if (cell.glyph != U' ' || cell.paper != 0) continue;
            ++background;
            const VTermScreenCell got = vt.cell(r, c);
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.bg));
            ASSERT_EQ(got.bg.indexed.idx, ansi_index(1)) << r << "," << c;
        }
    }
    // Makes sure that the loop did compare a large number of cells and did not pass by skipping
    // them.
    EXPECT_GT(background, 500);
}

}  // namespace
}  // namespace tambrix
