#include "frontends/terminal/cell_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "pc/bios_video.h"
#include "tests/frontends/terminal/vterm_oracle.h"
#include "tests/support/machine_reset.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

constexpr int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
int ansi_index(int pc_colour) { return pc_to_ansi[pc_colour & 7] + (pc_colour & 8); }

std::array<uint8_t, 16> identity() {
    std::array<uint8_t, 16> shown{};
    for (int c = 0; c < 16; ++c) shown[c] = static_cast<uint8_t>(c);
    return shown;
}

IndexedImage picture(std::initializer_list<std::string_view> rows) {
    IndexedImage image{static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()), {}};
    for (std::string_view row : rows) {
        for (char ch : row)
            image.pixels.push_back(static_cast<uint8_t>(ch <= '9' ? ch - '0' : ch - 'A' + 10));
    }
    return image;
}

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
    EXPECT_EQ(cells[1], (GraphicCell{U' ', 0, 0}));
    EXPECT_EQ(cells[2],
              (GraphicCell{U'\u2584', 4, 3}));  // lower half; a tie goes to the lower colour
    EXPECT_EQ(cells[3], (GraphicCell{U' ', 0, 0}));
}

// A third colour joins the one of the two that is not the background, so a crossing line stays.
TEST(GraphicCells, AThirdColourJoinsTheNonBackgroundOne) {
    EXPECT_EQ(cells_of(picture({"01", "02"}), CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2590', 1, 0}));
    EXPECT_EQ(cells_of(picture({"33", "05"}), CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2596', 0, 3}));
}

// The Linux console has no bright paper: the bright colour goes into the ink where it can.
TEST(GraphicCells, WithoutBrightPaperTheBrightColourIsInk) {
    const IndexedImage mostly_yellow = picture({"EE", "E1"});
    EXPECT_EQ(cells_of(mostly_yellow, CellShape::quadrant, 1, 1)[0],
              (GraphicCell{U'\u2597', 1, 14}));
    EXPECT_EQ(cells_of(mostly_yellow, CellShape::quadrant, 1, 1, false)[0],
              (GraphicCell{U'\u259B', 14, 1}));
    EXPECT_EQ(cells_of(picture({"F", "1"}), CellShape::half, 1, 1, false)[0],
              (GraphicCell{U'\u2580', 15, 1}));
    EXPECT_EQ(cells_of(picture({"2", "A"}), CellShape::half, 1, 1, false)[0],
              (GraphicCell{U'\u2584', 10, 2}));
}

// A frame (colour 4) with a bar's side (3) hard against its left edge: by commonest colour the
// bar takes the edge's sub-pixels, but the longest line keeps its own. Under a row of drawn text
// the top edge moves down to the next row of cells.
TEST(GraphicCells, FrameEdgesStayBesideBarsAndBelowText) {
    IndexedImage image{40, 30, std::vector<uint8_t>(40 * 30, 0)};
    auto set = [&](int x, int y, uint8_t c) { image.pixels[y * 40 + x] = c; };
    for (int y = 2; y < 30; ++y) set(0, y, 4), set(39, y, 4);
    for (int x = 0; x < 40; ++x) set(x, 2, 4), set(x, 29, 4);
    for (int y = 5; y < 30; ++y) set(1, y, 3);
    auto has = [](const GraphicCell& cell, uint8_t c) {
        return cell.paper == c || (cell.glyph != U' ' && cell.ink == c);
    };
    const std::vector<GraphicCell> plain = cells_of(image, CellShape::quadrant, 10, 5);
    for (int r = 1; r < 5; ++r) EXPECT_TRUE(has(plain[r * 10], 4)) << "left edge, row " << r;
    EXPECT_TRUE(has(plain[5], 4)) << "the top edge in its own row";

    const std::vector<GraphicCell> under_text =
        graphic_cells(image, CellOptions{}, 10, 5, identity(), {true, false, false, false, false});
    for (int c = 2; c < 8; ++c) {
        EXPECT_FALSE(has(under_text[c], 4)) << "not in the text's row, column " << c;
        EXPECT_TRUE(has(under_text[10 + c], 4)) << "but at the top of the next, column " << c;
        EXPECT_EQ(under_text[10 + c].glyph, U'\u2580') << c;
    }
}

TEST(GraphicCells, SextantAndBrailleCodepoints) {
    struct Case {
        unsigned mask;
        char32_t sextant;
    };
    // U+1FB00 counts the patterns in order but skips the left and right halves (21, 42).
    for (const Case& c :
         {Case{1, 0x1FB00}, Case{20, 0x1FB13}, Case{21, 0x258C}, Case{22, 0x1FB14},
          Case{41, 0x1FB27}, Case{42, 0x2590}, Case{44, 0x1FB29}, Case{56, 0x1FB35}}) {
        IndexedImage image{2, 3, std::vector<uint8_t>(6, 0)};
        for (int k = 0; k < 6; ++k) {
            if (c.mask & (1u << k)) image.pixels[k] = 9;
        }
        EXPECT_EQ(cells_of(image, CellShape::sextant, 1, 1)[0], (GraphicCell{c.sextant, 9, 0}))
            << c.mask;
    }
    EXPECT_EQ(cells_of(picture({"00", "00", "00", "05"}), CellShape::braille, 1, 1)[0],
              (GraphicCell{U'\u2880', 5, 0}));
    EXPECT_EQ(cells_of(picture({"50", "05", "00", "00"}), CellShape::braille, 1, 1)[0],
              (GraphicCell{U'\u2811', 5, 0}));
}

// Drawn text at (row, col), one character a cell; spaces are blanks.
std::vector<ShownCharacter> drawn(int row, int col, std::string_view text, uint8_t colour = 7) {
    std::vector<ShownCharacter> v;
    for (char ch : text) {
        v.push_back({static_cast<uint8_t>(row), static_cast<uint8_t>(col++),
                     static_cast<uint8_t>(ch), colour, ch == ' '});
    }
    return v;
}

std::vector<ShownCharacter> joined(std::initializer_list<std::vector<ShownCharacter>> parts) {
    std::vector<ShownCharacter> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The placed characters of one area row as text, '.' where nothing was placed.
std::string placed_row(const std::vector<PlacedCharacter>& placed, int row, int cols) {
    std::string s(static_cast<std::size_t>(cols), '.');
    for (const PlacedCharacter& p : placed) {
        if (p.row == row) s[static_cast<std::size_t>(p.col)] = static_cast<char>(p.ch);
    }
    return s;
}

TEST(PlaceDrawnText, LinesKeepTheirLeftEdgeAndStayWhole) {
    struct Case {
        const char* name;
        std::vector<ShownCharacter> text;
        CellArea area;
        int row;
        std::string want;
    };
    for (const Case& c : {
             // "ab cd" begins at pixel 24: 2.4 cells of 10 in 64.
             Case{"blanks at the ends go, inside they are spaces",
                  drawn(0, 0, "   ab cd  "),
                  {64, 25},
                  0,
                  "..ab cd" + std::string(57, '.')},
             // 80 columns into 8 cells: both lines land at 0; the second keeps one cell apart.
             Case{"a line pushed past the one before",
                  joined({drawn(0, 0, "abc"), drawn(0, 5, "def")}),
                  {8, 25},
                  0,
                  "abc.def."},
             Case{"moved in from the right edge", drawn(0, 77, "xyz"), {10, 25}, 0, ".......xyz"},
             Case{"cut only where the area is narrower",
                  drawn(0, 0, "abcdefghijkl"),
                  {10, 25},
                  0,
                  "abcdefghij"},
             // Text row 29 is pixels 464-479, centre 472: 24.6 rows of 25; column 36 is 9 of 20.
             Case{"the last text row", drawn(29, 36, "end"), {20, 25}, 24, ".........end........"},
             // A label and its value begun in one column (23 of 80, 19.3 of 67) stay in one,
             // whatever their lengths.
             Case{"a label",
                  drawn(5, 23, "Observed Weight"),
                  {67, 25},
                  4,
                  std::string(19, '.') + "Observed Weight" + std::string(33, '.')},
             Case{"and its value",
                  drawn(5, 23, "1.00"),
                  {67, 25},
                  4,
                  std::string(19, '.') + "1.00" + std::string(44, '.')},
         }) {
        EXPECT_EQ(placed_row(place_drawn_text(c.text, c.area), c.row, c.area.cols), c.want)
            << c.name;
    }
}

// Text rows 2 and 3 (centres 40 and 56 of 480) both lie nearest row 2 of 25: the second line goes
// to row 3, and the colour goes with each character. Both centres (512 and 504 of 640) less half
// their length land at cell 50 of 67.
TEST(PlaceDrawnText, ALineWhoseRowIsTakenGoesBelow) {
    const auto placed = place_drawn_text(
        joined({drawn(2, 60, "Observed", 3), drawn(3, 60, "Fitted", 12)}), {67, 25});
    EXPECT_EQ(placed_row(placed, 2, 67).substr(50), "Observed.........");
    EXPECT_EQ(placed_row(placed, 3, 67).substr(50), "Fitted...........");
    for (const PlacedCharacter& p : placed) EXPECT_EQ(p.colour, p.row == 2 ? 3 : 12);
    EXPECT_TRUE(place_drawn_text(drawn(0, 0, "    "), {67, 25}).empty());
    EXPECT_TRUE(place_drawn_text(drawn(0, 0, "ab"), {0, 0}).empty());
}

// The glyph's pixels take the cell's commonest other colour; the rest of the image stays.
TEST(EraseDrawnText, GlyphPixelsTakeTheirCellsOtherColour) {
    reset_machine();
    graphics_state_reset();
    gr_init_driver();
    gr_set_mode(18, 2, 0);
    gr_text("AB", 14, 0, 0);
    for (int16_t y = 0; y < 16; ++y) {  // blue around the second glyph
        for (int16_t x = 8; x < 16; ++x) {
            if (gr_read_pixel(x, y) != 14) gr_point(x, y, 1);
        }
    }
    IndexedImage image = raster_image(pc);
    const IndexedImage before = image;
    erase_drawn_text(image, bios_video_drawn_text(pc));
    int changed = 0;
    for (int y = 0; y < raster_height; ++y) {
        for (int x = 0; x < raster_width; ++x) {
            if (image.at(x, y) == before.at(x, y)) continue;
            ++changed;
            ASSERT_LT(y, 16);
            ASSERT_LT(x, 16);
            ASSERT_EQ(before.at(x, y), 14);
            ASSERT_EQ(image.at(x, y), x < 8 ? 0 : 1) << x << "," << y;
        }
    }
    EXPECT_GT(changed, 20);
}

// Each way of drawing with cells, as a terminal may be given it.
struct CellMethod {
    const char* name;
    CellOptions options;
};
const CellMethod every_cell_method[] = {
    {"quadrants", {CellShape::quadrant, true, false}},
    {"console halves", {CellShape::half, false, false}},
    {"truecolor sextants", {CellShape::sextant, true, true}},
    {"braille", {CellShape::braille, true, false}},
};

class CellFrames : public ::testing::Test {
protected:
    void SetUp() override {
        reset_machine();
        graphics_state_reset();
        draw_typical_plot();
    }

    static bool paper_is(const VTermScreenCell& got, int colour, const CellOptions& options,
                         const Palette& palette) {
        if (options.truecolor) {
            const Rgb& p = palette[colour];
            return VTERM_COLOR_IS_RGB(&got.bg) && got.bg.rgb.red == p.r &&
                   got.bg.rgb.green == p.g && got.bg.rgb.blue == p.b;
        }
        const int paper = options.bright_paper ? colour : colour & 7;
        return VTERM_COLOR_IS_INDEXED(&got.bg) && got.bg.indexed.idx == ansi_index(paper);
    }

    // Every cell of the picture as the oracle shows it, at the top left, and blank in colour 0
    // beside it.
    static void expect_shows(const VtermOracle& vt, const std::vector<GraphicCell>& cells,
                             CellArea area, const CellOptions& options, const Palette& palette) {
        int bad = 0;
        for (int r = 0; r < vt.rows() && bad < 5; ++r) {
            for (int c = 0; c < vt.cols() && bad < 5; ++c) {
                const VTermScreenCell got = vt.cell(r, c);
                if (r >= area.rows || c >= area.cols) {
                    if (vt.codepoint(r, c) != U' ' || !paper_is(got, 0, options, palette)) {
                        ++bad;
                        ADD_FAILURE() << "cell " << r << "," << c
                                      << " beside the picture is not blank in colour 0";
                    }
                    continue;
                }
                const GraphicCell& want = cells[static_cast<std::size_t>(r) * area.cols + c];
                bool ok =
                    vt.codepoint(r, c) == want.glyph && paper_is(got, want.paper, options, palette);
                if (!options.truecolor && want.glyph != U' ') {
                    ok = ok && VTERM_COLOR_IS_INDEXED(&got.fg) &&
                         got.fg.indexed.idx == ansi_index(want.ink);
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

    static std::string render(CellGraphics& graphics, const Palette& palette, int cols = 80,
                              int rows = 25, const std::vector<ShownCharacter>& text = {}) {
        std::string out;
        graphics.render(raster_image(pc), palette, cols, rows, {}, text, out);
        return out;
    }
};

TEST_F(CellFrames, FirstFrameDrawsThePictureThenOnlyChanges) {
    for (const CellMethod& c : every_cell_method) {
        SCOPED_TRACE(c.name);
        reset_machine();
        graphics_state_reset();
        draw_typical_plot();
        const Palette palette = raster_palette(0);
        CellGraphics graphics(c.options);
        VtermOracle vt;
        const std::string out = render(graphics, palette);
        EXPECT_EQ(out.substr(0, 10), "\x1b[0m\x1b[?25l");
        vt.write(out);
        const CellArea area = cell_area(80, 25, {});
        expect_shows(vt,
                     graphic_cells(raster_image(pc), c.options, area.cols, area.rows, identity()),
                     area, c.options, palette);

        EXPECT_EQ(render(graphics, palette), "");

        gr_world(0);
        gr_line(100, 300, 110, 300, 13);  // a short line: a few cells change
        const std::string change = render(graphics, palette);
        EXPECT_GT(change.size(), 0u);
        EXPECT_LT(change.size(), 120u);
        vt.write(change);
        expect_shows(vt,
                     graphic_cells(raster_image(pc), c.options, area.cols, area.rows, identity()),
                     area, c.options, palette);
    }
}

// The block sits at the top left, where the text screen is, the terminal painted in colour 0
// around it.
TEST_F(CellFrames, PictureIsWhereTheTextScreenIsInColourZero) {
    struct Case {
        int cols, rows;
        const char* lead_in;
    };
    // 67 x 25 in 80 x 25 leaves 13 columns on the right; 80 x 30 in 80 x 40 leaves 10 rows below.
    for (const Case& c : {Case{80, 25, "\x1b[0m\x1b[?25l\x1b[40m\x1b[2J\x1b[1;1H"},
                          Case{80, 40, "\x1b[0m\x1b[?25l\x1b[40m\x1b[2J\x1b[1;1H"}}) {
        CellGraphics graphics;
        const std::string out = render(graphics, raster_palette(0), c.cols, c.rows);
        EXPECT_EQ(out.substr(0, std::string_view(c.lead_in).size()), c.lead_in) << c.rows;
        VtermOracle vt(c.rows, c.cols);
        vt.write(out);
        const CellArea area = cell_area(c.cols, c.rows, {});
        expect_shows(vt, graphic_cells(raster_image(pc), {}, area.cols, area.rows, identity()),
                     area, {}, raster_palette(0));
    }
}

// Colour 0 shows as palette register 0 selects, through the nearest ANSI colour; a palette
// change redraws every cell.
TEST_F(CellFrames, BackgroundFollowsPaletteRegisterZero) {
    CellGraphics graphics;
    render(graphics, raster_palette(0));
    const std::string blue = render(graphics, raster_palette(0x01));
    EXPECT_EQ(blue.substr(0, 19), "\x1b[0m\x1b[?25l\x1b[44m\x1b[2J");
    VtermOracle vt;
    vt.write(blue);
    const CellArea area = cell_area(80, 25, {});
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
    EXPECT_GT(background, 500);
}

// The plot's title and labels read as text in their colours, in every cell method, on the
// picture's paper; the glyphs' own blocks are gone from around them.
TEST_F(CellFrames, DrawnTextShowsAsCharacters) {
    for (const CellMethod& c : every_cell_method) {
        SCOPED_TRACE(c.name);
        CellGraphics graphics(c.options);
        const Palette palette = raster_palette(0);
        VtermOracle vt;
        vt.write(render(graphics, palette, 80, 25, bios_video_drawn_text(pc)));
        const std::string title = "Data and Fitted Exponentially-Weighted-Moving-Average...";
        EXPECT_EQ(vt.row_text(0).substr(0, 3 + title.size()), "   " + title);
        EXPECT_NE(vt.row_text(2).find("Observed"), std::string::npos) << vt.row_text(2);
        EXPECT_NE(vt.row_text(3).find("Fitted"), std::string::npos) << vt.row_text(3);
        auto ink = [&](int row, int col) -> int {
            const VTermScreenCell cell = vt.cell(row, col);
            if (c.options.truecolor) {
                for (int i = 0; i < 16; ++i) {
                    if (VTERM_COLOR_IS_RGB(&cell.fg) && cell.fg.rgb.red == palette[i].r &&
                        cell.fg.rgb.green == palette[i].g && cell.fg.rgb.blue == palette[i].b)
                        return i;
                }
                return -1;
            }
            if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
            for (int i = 0; i < 16; ++i) {
                if (ansi_index(i) == cell.fg.indexed.idx) return i;
            }
            return -1;
        };
        EXPECT_EQ(ink(0, 3), 7);  // the title's light grey
        const int observed = static_cast<int>(vt.row_text(2).find("Observed"));
        const int fitted = static_cast<int>(vt.row_text(3).find("Fitted"));
        EXPECT_EQ(ink(2, observed), 3);
        EXPECT_EQ(ink(3, fitted), 12);
        EXPECT_TRUE(paper_is(vt.cell(0, 0), 0, c.options, palette));
    }
}

// A character whose glyph is drawn over is forgotten, and its cell shows the picture again; the
// line below then has its nearest row back.
TEST_F(CellFrames, TextDrawnOverGoesBackToThePicture) {
    CellGraphics graphics;
    VtermOracle vt;
    vt.write(render(graphics, raster_palette(0), 80, 25, bios_video_drawn_text(pc)));
    ASSERT_NE(vt.row_text(2).find("Observed"), std::string::npos);
    gr_world(0);
    for (int16_t y = 32; y < 48; ++y) gr_line(480, y, 639, y, 0);  // clears text row 2 from col 60
    const std::string out = render(graphics, raster_palette(0), 80, 25, bios_video_drawn_text(pc));
    EXPECT_LT(out.size(), 800u) << "only the changed cells";
    vt.write(out);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(vt.row_text(r).find("Observed"), std::string::npos);
    EXPECT_NE(vt.row_text(2).find("Fitted"), std::string::npos) << vt.row_text(2);
    EXPECT_EQ(vt.row_text(3).find("Fitted"), std::string::npos);
}

}  // namespace
}  // namespace tambrix
