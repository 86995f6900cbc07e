/*
 * Checks the text-screen, keyboard and speaker routines by calling them on a simulated PC and
 * looking at what they leave there: text memory, cursor state, recorded tones and a fake clock.
 * The screen is 25 rows of 80 cells, each a character byte followed by an attribute byte with the
 * foreground in its low four bits and the background above them. Several tests build on what their
 * own earlier lines left behind, so the order of calls matters.
 */
#include "textwin/screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pc/bios_keyboard.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"

namespace tambrix {
namespace {

class ScreenTest : public FreshTextwin {};

// The arguments are hide, first line and last line. Hiding stores 0x10 as the start line. Each
// refused call has a line outside 0-13 and must be rejected before anything is stored.
TEST_F(ScreenTest, CursorShapeHidesAndRefusesLinesPastThirteen) {
    EXPECT_EQ(scr_cursor_shape(1, 0, 0), 0);
    EXPECT_FALSE(pc_snapshot().cursor_visible);
    EXPECT_EQ(pc.video.cursor_start, 0x10);
    EXPECT_EQ(scr_cursor_shape(0, 14, 15), -1);
    EXPECT_EQ(scr_cursor_shape(0, 6, 14), -1);
    EXPECT_EQ(scr_cursor_shape(0, -1, 7), -1);
    EXPECT_EQ(pc.video.cursor_start, 0x10);  // refused: nothing changed
    EXPECT_EQ(scr_cursor_shape(0, 6, 7), 0);
    EXPECT_TRUE(pc_snapshot().cursor_visible);
}

TEST_F(ScreenTest, PutCharPastColumn79ContinuesOnTheNextRow) {
    scr_set_cursor(3, 79);
    scr_put_char('A', 7, 0);
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 80);
    // The cursor stands at (3, 80), and the cell number is row * 80 + column: 3 * 80 + 80 = 320,
    // which is also 4 * 80 + 0.
    scr_put_char('B', 7, 0);
    EXPECT_EQ(char_at(3, 79), 'A');
    EXPECT_EQ(char_at(4, 0), 'B');
}

TEST_F(ScreenTest, PutStringShowsControlBytesAsGlyphs) {
    // Each byte takes one cell, the tab included, so 'b' lands at column 5 + 3 = 8. The attribute
    // is background 1 and foreground 14: 1 * 16 + 14 = 0x1E.
    scr_put_string_at(2, 5, 14, 1, "a\x01\tb");
    EXPECT_EQ(screen_text(2, 5, 1, 4), "a☺○b");
    EXPECT_EQ(attr_at(2, 8), 0x1E);
}

TEST_F(ScreenTest, PrintfCutsTextAtItsBuffer) {
    std::string long_text(300, 'x');
    scr_set_cursor(0, 0);
    EXPECT_EQ(scr_printf(7, 0, "%s", long_text.c_str()), 0);
    EXPECT_EQ(char_at(1, 68), 'x');  // 149 characters: 80 + 69
    EXPECT_EQ(char_at(1, 69), ' ');
}

TEST_F(ScreenTest, ClearToEndFromTheLastRowBlanksExactlyThatRow) {
    // Row 23 and the byte after the screen guard both sides of the row to be cleared. 25 * 80 * 2
    // = 4000 is the first byte past the last cell.
    for (int c = 0; c < 80; ++c) {
        pc.text_memory[(23 * 80 + c) * 2] = 'u';
        pc.text_memory[(24 * 80 + c) * 2] = 'v';
    }
    pc.text_memory[4000] = 'w';  // off the screen, just past the last cell
    scr_set_cursor(24, 0);
    EXPECT_EQ(scr_clear_to_end(2, 0), 0);
    EXPECT_EQ(screen_row(24), std::string(80, ' '));
    EXPECT_EQ(fg_picture(24, 0, 1, 80), std::string(80, '2'));
    EXPECT_EQ(screen_row(23), std::string(80, 'u'));
    EXPECT_EQ(pc.text_memory[4000], 'w');
    scr_set_cursor(10, 40);
    scr_clear_to_end(7, 1);
    EXPECT_EQ(char_at(10, 39), ' ');
    EXPECT_EQ(attr_at(10, 39), 0x07);
    EXPECT_EQ(attr_at(10, 40), 0x17);
    EXPECT_EQ(attr_at(24, 79), 0x17);
}

TEST_F(ScreenTest, AttributesComposeBlinkAndKeepBackgroundsDark) {
    scr_set_cursor(0, 0);
    // Foreground 20 is 16 + 4: the 16 becomes the blink bit 0x80 and 4 stays as the colour. With
    // background 1 that gives 0x80 + 0x10 + 0x04 = 0x94. The cursor does not move, so the later
    // writes land on (0, 0) again.
    scr_write_cells(2, 'z', 20, 1);
    EXPECT_EQ(attr_at(0, 0), 0x94);
    EXPECT_EQ(attr_at(0, 1), 0x94);
    EXPECT_EQ(scr_scroll_rect(0, 20, 1, 1, 0, 1, 3, 0), 0);
    EXPECT_EQ(attr_at(1, 0), 0x94);
    scr_write_cell('z', 15, 9);  // background 9 is kept to 1
    EXPECT_EQ(attr_at(0, 0), 0x1F);
    bright_background = 1;
    scr_write_cell('z', 15, 9);
    EXPECT_EQ(attr_at(0, 0), 0x9F);
}

TEST_F(ScreenTest, FillAttrRewritesOnlyAttributesInsideItsChecks) {
    scr_put_string_at(5, 10, 7, 0, "keep");
    EXPECT_EQ(scr_fill_attr(5, 10, 6, 12, 8, 0), 0);
    EXPECT_EQ(screen_text(5, 10, 1, 4), "keep");
    // The picture reaches one column past the filled 10-12 on each side, so a fill that is too
    // wide shows as a changed 7.
    EXPECT_EQ(fg_picture(5, 9, 2, 5), "78887\n78887");
    EXPECT_EQ(scr_fill_attr(0, 0, 0, 0, 20, 9), 0);
    EXPECT_EQ(attr_at(0, 0), 0x94);  // background 9 kept to 7 bits, blink from the foreground
    struct Rect {
        int16_t top, left, bottom, right;
    };
    // Each rectangle is out by a single step: row -1 or 25, column 80, or an end just before its
    // start.
    for (const Rect r : {Rect{-1, 0, 0, 0}, Rect{0, 80, 0, 80}, Rect{3, 0, 2, 0}, Rect{0, 5, 0, 4},
                         Rect{24, 0, 25, 0}, Rect{0, 79, 0, 80}}) {
        SCOPED_TRACE(testing::Message()
                     << r.top << "," << r.left << "," << r.bottom << "," << r.right);
        EXPECT_EQ(scr_fill_attr(r.top, r.left, r.bottom, r.right, 1, 1), -1);
    }
}

TEST_F(ScreenTest, ScrollRectRefusesBadRectanglesAndBlanksWithZeroLines) {
    struct Case {
        int16_t lines, top, left, bottom, right;
    };
    // The line count may not exceed the rectangle's height: 2 are too many for row 5 alone, and 7
    // for rows 0-5, which are six.
    const Case refused[] = {{2, 5, 0, 5, 10}, {-1, 0, 0, 5, 5}, {7, 0, 0, 5, 5},  {1, 0, 80, 5, 80},
                            {1, 0, 0, 5, 80}, {1, -1, 0, 5, 5}, {1, 0, -1, 5, 5}, {1, 0, 0, 25, 5},
                            {1, 6, 0, 5, 5},  {1, 0, 6, 5, 5}};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.lines << ": " << c.top << "," << c.left << ","
                                        << c.bottom << "," << c.right);
        EXPECT_EQ(scr_scroll_rect(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, 0), -1);
    }
    scr_put_string_at(5, 0, 7, 0, "row");
    EXPECT_EQ(scr_scroll_rect(1, 7, 0, 5, 0, 5, 10, 0), 0);  // one line of a one-row rectangle
    EXPECT_EQ(screen_text(5, 0, 1, 3), "   ");
    scr_put_string_at(2, 2, 7, 0, "abc");
    // Zero lines blanks the whole rectangle in the new colours, here columns 2-3 of rows 2-3, so
    // 'c' in column 4 survives.
    EXPECT_EQ(scr_scroll_rect(0, 14, 4, 2, 2, 3, 3, 0), 0);
    EXPECT_EQ(screen_text(2, 2, 1, 3), "  c");
    EXPECT_EQ(bg_picture(2, 1, 2, 4), "0440\n0440");
    EXPECT_EQ(scr_scroll_rect(1, 7, 0, 0, 0, 24, 79, 1), 0);  // down one, whole screen
    EXPECT_EQ(screen_text(3, 2, 1, 3), "  c");
}

TEST_F(ScreenTest, SaveAndRestoreCopyRectanglesRowByRow) {
    for (int r = 0; r < 3; ++r)
        scr_put_string_at(static_cast<int16_t>(4 + r), 10, 7, 0, "0123456789");
    // Three rows of ten two-byte cells need 60 bytes. The four spare ones hold a marker that shows
    // a write past the end.
    uint8_t buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(scr_save_rect(4, 10, 6, 19, buffer), 0);
    EXPECT_EQ(buffer[0], '0');
    EXPECT_EQ(buffer[18], '9');
    EXPECT_EQ(buffer[20], '0');  // the second row follows at once
    EXPECT_EQ(buffer[59], 0x07);
    EXPECT_EQ(buffer[60], 0xEE);  // 60 bytes, not one more
    // Blanks the screen, so the text found at row 14 can only come from the buffer. The save is
    // not tied to its old place: a rectangle of the same shape elsewhere takes it.
    scr_scroll_rect(0, 7, 0, 0, 0, 24, 79, 0);
    EXPECT_EQ(scr_restore_rect(14, 0, 16, 9, buffer), 0);
    EXPECT_EQ(screen_text(14, 0, 3, 10), "0123456789\n0123456789\n0123456789");
    EXPECT_EQ(scr_save_rect(0, 0, 25, 0, buffer), -1);
    EXPECT_EQ(scr_save_rect(0, 70, 0, 80, buffer), -1);
    EXPECT_EQ(scr_restore_rect(3, 0, 2, 0, buffer), -1);
}

TEST_F(ScreenTest, FullWidthRectangleIsOneContiguousCopy) {
    std::vector<uint8_t> whole(2 * 80 * 2);
    scr_put_string_at(10, 79, 7, 0, "ab");  // 'b' lands at (11, 0)
    EXPECT_EQ(scr_save_rect(10, 0, 11, 79, whole.data()), 0);
    EXPECT_EQ(whole[79 * 2], 'a');
    EXPECT_EQ(whole[80 * 2], 'b');
    std::vector<uint8_t> cells(whole.size());
    // The count is in cells but the offset in bytes, hence the factor 2 on the offset alone.
    scr_get_cells(160, (10 * 80) * 2, cells.data());
    EXPECT_EQ(cells, whole);
}

TEST_F(ScreenTest, SwapTwiceLeavesScreenAndBufferAsTheyWere) {
    scr_put_string_at(0, 0, 7, 0, "screen");
    uint8_t buffer[12];
    for (int i = 0; i < 12; i += 2) {
        buffer[i] = static_cast<uint8_t>('A' + i / 2);
        buffer[i + 1] = 0x4F;
    }
    EXPECT_EQ(scr_swap_rect(0, 0, 0, 5, buffer), 0);
    EXPECT_EQ(screen_text(0, 0, 1, 6), "ABCDEF");
    EXPECT_EQ(buffer[0], 's');
    EXPECT_EQ(scr_swap_rect(0, 0, 0, 5, buffer), 0);
    EXPECT_EQ(screen_text(0, 0, 1, 6), "screen");
    EXPECT_EQ(buffer[0], 'A');
    // The swap needs memory of its own; without it the call must fail before touching the screen.
    alloc_failures_after = 0;
    EXPECT_EQ(scr_swap_rect(0, 0, 0, 5, buffer), -1);
    EXPECT_EQ(screen_text(0, 0, 1, 6), "screen");
}

TEST_F(ScreenTest, CellCopiesStayInsideVideoMemory) {
    std::vector<uint8_t> buffer(200, 0xAB);
    // The request is for 100 cells, or 200 bytes, but the offset leaves four bytes, so the copy is
    // cut to two cells.
    scr_put_cells(100, text_memory_bytes - 4, buffer.data());  // only two cells fit
    EXPECT_EQ(pc.text_memory[text_memory_bytes - 1], 0xAB);
    std::vector<uint8_t> out(200, 0);
    scr_get_cells(100, text_memory_bytes - 4, out.data());
    EXPECT_EQ(out[3], 0xAB);
    EXPECT_EQ(out[4], 0);
    scr_get_cells(10, -2, out.data());
    scr_put_cells(-1, 0, buffer.data());
    EXPECT_EQ(char_at(0, 0), ' ');
}

TEST_F(ScreenTest, CursorLeftStopsAtColumnZero) {
    scr_set_cursor(7, 1);
    EXPECT_EQ(scr_cursor_left(), 0);
    EXPECT_EQ(scr_cursor_left(), -1);
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 0);
}

TEST_F(ScreenTest, PollKeyFiltersKeysByKind) {
    int16_t code = 1234;
    EXPECT_EQ(kbd_poll_key(&code), -1);
    EXPECT_EQ(code, 1234);
    struct Case {
        uint16_t key;
        // A result of 1 means code is a scan code, or 3 for Ctrl-C and key 0x0000. A result of 0
        // means a character, or code 0 with a beep for a refused key.
        int16_t result, code;
        bool beeps;
    };
    const Case cases[] = {
        {key_down, 1, 80, false},  {key_tab, 0, 9, false},       {0x1E01, 0, 0, true},  // Ctrl-A
        {key_ctrl_c, 1, 3, false}, {0x0000, 1, 3, false},        {0x1E61, 0, 'a', false},
        {key_enter, 0, 13, false}, {key_backspace, 0, 8, false}, {key_esc, 0, 27, false},
        {0x342E, 0, '.', false},   {0x3920, 0, ' ', false},      {0x0E7F, 0, 0, true},
        {0x0082, 0, 0, true},      {0x1C0A, 0, 10, false},       {key_f10, 1, 0x44, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        fe().tones_hz.clear();
        fe().type_key(c.key);
        EXPECT_EQ(kbd_poll_key(&code), c.result);
        // code is not reset between cases, so the 0 after a refused key was written by the call.
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(!fe().tones_hz.empty(), c.beeps);
    }
}

TEST_F(ScreenTest, ReadRawReportsExtendedKeysAndCtrlC) {
    // The low byte of a key is its character: 0x266C gives 0x6C, 'l'. The arrow key has no
    // character and reports its scan code.
    fe().type_keys({key_up, 0x2E03, 0x266C});
    int16_t code = 0;
    EXPECT_EQ(kbd_read_raw(&code), 1);
    EXPECT_EQ(code, 0x48);
    EXPECT_EQ(kbd_read_raw(&code), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(kbd_read_raw(&code), 0);
    EXPECT_EQ(code, 'l');
}

TEST_F(ScreenTest, ToneWaitsItsTicksAndZeroTicksStopsAtOnce) {
    spk_tone(500, 0);
    EXPECT_EQ(fe().tones_hz, (std::vector<int>{500, 0}));
    EXPECT_EQ(fake_clock().ms, 0u);
    spk_beep();
    EXPECT_EQ(fe().tones_hz.size(), 4u);
    EXPECT_GE(fake_clock().ms, 3 * 55u);  // four tick boundaries, the first may come at once
    EXPECT_LE(fake_clock().ms, 4 * 55u + 1);
    spk_tone(0, 1);  // frequency 0 skips the tone but still waits
    EXPECT_EQ(fe().tones_hz.size(), 4u);
}

TEST_F(ScreenTest, ModeAndMonochromeComeFromTheBios) {
    int16_t mode = 0, columns = 0, page = 9;
    scr_get_mode(&mode, &columns, &page);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(scr_is_mono(), 0);
    // Both bits of 0x30 set in the equipment word mean a monochrome display. The answer changes at
    // once, so it is not cached from the call before.
    pc.equipment |= 0x30;
    EXPECT_EQ(scr_is_mono(), 1);
}

}  // namespace
}  // namespace tambrix
