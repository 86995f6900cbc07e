// The characters the BIOS draws on the graphics screen, as a front end learns them back.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pc/bios_video.h"
#include "pc/font.h"
#include "pc/interrupt.h"
#include "pc/pc.h"
#include "tests/support/fresh_program.h"

namespace tambrix {

void PrintTo(const ShownCharacter& c, std::ostream* os);
void PrintTo(const ShownCharacter& c, std::ostream* os) {
    *os << "'" << static_cast<char>(c.ch) << "' at " << int(c.row) << "," << int(c.col) << " in "
        << int(c.colour) << (c.blank ? " (blank)" : "");
}

namespace {

class DrawnText : public FreshPc {
protected:
    void SetUp() override {
        FreshPc::SetUp();
        bios_video_set_mode(video_mode_vga);
    }
    static void type(uint8_t row, uint8_t col, const char* text, uint8_t colour) {
        bios_video_set_cursor(0, row, col);
        for (; *text; ++text) bios_video_teletype(static_cast<uint8_t>(*text), colour);
    }
    // Sets one pixel of the raster to a colour.
    static void set_pixel(int x, int y, int colour) {
        const int offset = y * raster_row_bytes + x / 8;
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        for (int p = 0; p < raster_planes; ++p) {
            uint8_t& b = pc.planes[p][offset];
            b = static_cast<uint8_t>((colour >> p & 1) ? (b | bit) : (b & ~bit));
        }
    }
    // A pixel of the glyph (inside = true) or of its cell beside the glyph.
    static void pixel_of(uint8_t ch, bool inside, int& x, int& y) {
        const Glyph& g = font_8x16()[ch];
        for (y = 0; y < 16; ++y) {
            for (x = 0; x < 8; ++x) {
                if (((g[y] & (0x80 >> x)) != 0) == inside) return;
            }
        }
        ADD_FAILURE() << "no such pixel in glyph " << int(ch);
    }
};

TEST_F(DrawnText, TeletypeAndWriteCellsRecordWhatTheyDraw) {
    type(2, 5, "Hi", 14);
    bios_video_set_cursor(0, 4, 0);
    bios_video_write_cells(0, 'x', 0x0C, 3);  // 09h: the cursor stays, the cells fill
    RegisterBlock in{}, out{};
    in.ah = 0x0E;
    in.al = '!';
    in.bl = 0x02;
    bios_video_set_cursor(0, 29, 0);
    sys_interrupt(0x10, &in, &out);
    EXPECT_EQ(bios_video_drawn_text(pc), (std::vector<ShownCharacter>{
                                             {2, 5, 'H', 14, false},
                                             {2, 6, 'i', 14, false},
                                             {4, 0, 'x', 12, false},
                                             {4, 1, 'x', 12, false},
                                             {4, 2, 'x', 12, false},
                                             {29, 0, '!', 2, false},
                                         }));
}

TEST_F(DrawnText, TextModeRecordsNothing) {
    bios_video_set_mode(video_mode_text);
    type(0, 0, "text", 7);
    EXPECT_TRUE(bios_video_drawn_text(pc).empty());
}

// Drawing over a glyph's own pixels, or filling its cell with its colour, forgets it; drawing
// beside the glyph in its cell does not. A blank stays until something is drawn in its place.
TEST_F(DrawnText, DrawingOverTheGlyphForgetsIt) {
    type(0, 0, "AB C", 7);
    int x = 0, y = 0;
    pixel_of('A', false, x, y);
    set_pixel(x, y, 4);
    pixel_of('B', true, x, y);
    set_pixel(8 + x, y, 4);
    for (int row = 0; row < 16; ++row) {
        for (int col = 24; col < 32; ++col) set_pixel(col, row, 7);  // C's cell all light grey
    }
    EXPECT_EQ(bios_video_drawn_text(pc),
              (std::vector<ShownCharacter>{{0, 0, 'A', 7, false}, {0, 2, ' ', 7, true}}));
    type(0, 2, "D", 7);
    EXPECT_EQ(bios_video_drawn_text(pc).back(), (ShownCharacter{0, 2, 'D', 7, false}));
}

// Bit 7 XORs the glyph: the second time takes it away again, and the record with it.
TEST_F(DrawnText, XorTwiceTakesTheCharacterAway) {
    type(1, 1, "X", 0x8F);
    EXPECT_EQ(bios_video_drawn_text(pc), (std::vector<ShownCharacter>{{1, 1, 'X', 15, false}}));
    type(1, 1, "X", 0x8F);
    EXPECT_TRUE(bios_video_drawn_text(pc).empty());
}

// Teletype past the last cell moves the picture up a text row, and its characters with it.
TEST_F(DrawnText, ScrollingMovesTheCharactersUp) {
    type(29, 78, "yz", 3);
    EXPECT_EQ(bios_video_drawn_text(pc),
              (std::vector<ShownCharacter>{{28, 78, 'y', 3, false}, {28, 79, 'z', 3, false}}));
}

TEST_F(DrawnText, AModeSetClearsThemUnlessItKeepsMemory) {
    type(3, 3, "kept", 5);
    bios_video_set_mode(video_mode_vga | 0x80);
    EXPECT_EQ(bios_video_drawn_text(pc).size(), 4u);
    bios_video_set_mode(video_mode_vga);
    EXPECT_TRUE(bios_video_drawn_text(pc).empty());
    EXPECT_EQ(pc.drawn_text[3 * text_cols + 3], DrawnCharacter{});
}

}  // namespace
}  // namespace tambrix
