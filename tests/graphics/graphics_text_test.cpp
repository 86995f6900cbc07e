// The video BIOS's character output in mode 18, and the font it draws with.
#include <gtest/gtest.h>

#include <set>

#include "graphics/screen_save.h"
#include "pc/bios_video.h"
#include "pc/font.h"
#include "pc/interrupt.h"
#include "tests/graphics/graphics_fixture.h"

namespace tambrix {
namespace {

class BiosGraphicsText : public GraphicsScreen {
protected:
    static CursorInfo cursor() { return bios_video_get_cursor(0); }
    // Converts a text position to its 8 by 16 pixel cell and counts the pixels there that are not
    // colour 0, so a blank cell gives 0.
    static size_t lit_in_cell(int row, int col) {
        return lit_pixels(col * 8, row * 16, 8, 16).size();
    }
};

TEST_F(BiosGraphicsText, TeletypeAdvancesAndObeysControlCharacters) {
    bios_video_set_cursor(0, 4, 10);
    bios_video_teletype('A', 2);
    EXPECT_GT(lit_in_cell(4, 10), 0u);
    EXPECT_EQ(cursor().row, 4);
    EXPECT_EQ(cursor().col, 11);
    // Backspace only moves the cursor. The A stays on the screen, as the pixel count at the end of
    // this block relies on.
    bios_video_teletype('\b', 2);
    EXPECT_EQ(cursor().col, 10);
    bios_video_teletype('\r', 2);
    bios_video_teletype('\n', 2);
    EXPECT_EQ(cursor().row, 5);
    EXPECT_EQ(cursor().col, 0);
    bios_video_teletype('\a', 2);
    EXPECT_EQ(fe().tones_hz.size(), 2u);  // a beep: on, then off
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), lit_in_cell(4, 10)) << "controls draw nothing";

    // From column 79 the cursor wraps to the start of the next row. Row 7 is not the last, so the
    // picture does not scroll.
    bios_video_set_cursor(0, 7, 79);
    bios_video_teletype('x', 2);
    EXPECT_GT(lit_in_cell(7, 79), 0u);
    EXPECT_EQ(cursor().row, 8);
    EXPECT_EQ(cursor().col, 0);
}

TEST_F(BiosGraphicsText, TeletypeOnTheLastCellScrollsThePictureUpOneTextRow) {
    // One mark goes on the top line of text row 1 and one on the bottom line of the screen. A
    // scroll by 16 pixel rows must carry them to rows 0 and 463.
    gr_point(3, 16, 9);   // text row 1
    gr_point(3, 479, 9);  // text row 29
    bios_video_set_cursor(0, 29, 79);
    bios_video_teletype('W', 4);
    EXPECT_EQ(raster_colour(3, 0), 9);
    EXPECT_EQ(raster_colour(3, 463), 9);
    EXPECT_EQ(lit_pixels(0, 464, 640, 16).size(), 0u);
    // The W was drawn in row 29 before the scroll, so it ends up in row 28 while row 29 is left
    // blank.
    EXPECT_GT(lit_in_cell(28, 79), 0u);
    EXPECT_EQ(cursor().row, 29);
    EXPECT_EQ(cursor().col, 0);
}

TEST_F(BiosGraphicsText, WriteCellsDrawsCountGlyphsAndKeepsTheCursor) {
    // The block is zeroed, so the registers not set below, such as the page in bh and the high
    // half of the count in ch, are 0.
    RegisterBlock in{};
    in.ah = 0x09;
    in.al = 0xDB;  // full block
    in.bl = 0x0C;
    in.cl = 3;
    bios_video_set_cursor(0, 29, 78);
    RegisterBlock out{};
    sys_interrupt(0x10, &in, &out);
    EXPECT_EQ(lit_pixels(0, 0, 640, 480).size(), 2u * 8 * 16) << "the third falls off the screen";
    EXPECT_EQ(raster_colour(78 * 8, 29 * 16), 0x0C);
    EXPECT_EQ(cursor().col, 78);

    // Away from the last row the run wraps: the first block ends at pixel (639, 63) and the second
    // begins at (0, 64).
    bios_video_set_cursor(0, 3, 79);
    bios_video_write_cells(0, 0xDB, 0x01, 2);
    EXPECT_EQ(raster_colour(79 * 8 + 7, 3 * 16 + 15), 1);
    EXPECT_EQ(raster_colour(0, 4 * 16), 1) << "continues on the next row";
}

TEST_F(BiosGraphicsText, CellsOffTheScreenAreNotDrawn) {
    bios_video_set_cursor(0, 30, 0);  // below the 30 rows of mode 18
    bios_video_teletype('A', 15);
    bios_video_set_cursor(0, 200, 100);
    bios_video_write_cells(0, 'A', 15, 5);
    EXPECT_TRUE(raster_blank());
}

TEST(Font8x16, EveryCodePage437GlyphIsThere) {
    const auto& font = font_8x16();
    auto blank = [](const Glyph& g) {
        return std::all_of(g.begin(), g.end(), [](uint8_t b) { return b == 0; });
    };
    for (int c = 0; c < 256; ++c) {
        // The comparison works both ways: these three codes must be blank, and no other code may
        // be.
        EXPECT_EQ(blank(font[c]), c == 0x00 || c == 0x20 || c == 0xFF) << "code " << c;
    }
    // The range covers codes 0x21 to 0xFE, which leaves out the three blank glyphs. The set drops
    // duplicates, so its size is 222 only if all the shapes differ.
    std::set<Glyph> distinct(font.begin() + 0x21, font.begin() + 0xFF);
    EXPECT_EQ(distinct.size(), 0xFFu - 0x21u) << "two codes share a glyph";
    EXPECT_TRUE(
        std::all_of(font[0xDB].begin(), font[0xDB].end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(font[0xDC][15], 0xFF);  // lower half block
    EXPECT_EQ(font[0xDC][0], 0x00);
    EXPECT_EQ(font[0xDD][8], 0xF0);  // left half block
    EXPECT_EQ(font[0xDE][8], 0x0F);  // right half block
}

TEST(Font8x16, LetterAIsTheVgaShape) {
    std::string art;
    for (int line = 0; line < 16; ++line) {
        for (int bit = 7; bit >= 0; --bit)
            art.push_back(font_8x16()['A'][line] >> bit & 1 ? '#' : '.');
        art.push_back('\n');
    }
    EXPECT_EQ(art,
              "........\n"
              "........\n"
              "...#....\n"
              "..###...\n"
              ".##.##..\n"
              "##...##.\n"
              "##...##.\n"
              "#######.\n"
              "##...##.\n"
              "##...##.\n"
              "##...##.\n"
              "##...##.\n"
              "........\n"
              "........\n"
              "........\n"
              "........\n");
}

class ScreenSave : public GraphicsScreen {};

TEST_F(ScreenSave, RefusesInEveryModeOfThisPcAndChangesNothing) {
    // A diagonal is drawn so that the planes hold something a wrong save or restore could disturb.
    gr_line(0, 0, 639, 479, 5);
    const auto planes = pc.planes;
    const auto text = pc.text_memory;
    for (int16_t mode : {0, 3, 18}) {
        // The mode is written straight into the state. Going through gr_set_mode would switch the
        // PC as well and clear the picture being compared.
        graphics_state.current_mode = mode;
        for (int16_t page = 0; page <= 7; ++page) {
            EXPECT_EQ(gr_save_screen(page, 0), -2) << "mode " << mode << " page " << page;
            EXPECT_EQ(gr_restore_screen(page, 0), -2) << "mode " << mode << " page " << page;
        }
        // A page outside 0 to 7 gives -1 in all three modes, although a valid page gives -2 there,
        // so the bad page takes precedence over the mode.
        for (int16_t page : {-1, 8, -32768, 32767}) {
            EXPECT_EQ(gr_save_screen(page, 0x5000), -1);
            EXPECT_EQ(gr_restore_screen(page, 0x5000), -1);
        }
    }
    EXPECT_EQ(pc.planes, planes);
    EXPECT_EQ(pc.text_memory, text);
}

}  // namespace
}  // namespace tambrix
