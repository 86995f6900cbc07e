/*
 * Builds PC text screens in memory, has ScreenDiff turn them into terminal output, and judges that
 * output in two ways: by feeding it to an emulated terminal and comparing cells, or by matching
 * the escape sequences themselves. Helpers write character and attribute pairs into a PcState,
 * frame() renders it, and expect_oracle_shows() compares the emulated screen with the same memory.
 * ScreenDiff remembers what it last sent, so the order of frame() calls matters: a first call sets
 * the baseline, even where its result is dropped, and the next holds only differences. An oracle
 * that follows a diff must therefore receive its frames from a full one onwards, without gaps.
 */
#include "frontends/terminal/screen_diff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "frontends/terminal/terminal_options.h"
#include "pc/cp437.h"
#include "tests/frontends/terminal/vterm_oracle.h"

namespace tambrix {
namespace {

// PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, so the table
// swaps these two bits: blue 1 becomes 4, brown 6 (red and green) becomes 3, while green 2 and
// magenta 5 stay.
constexpr int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The intensity bit has the same value in both numberings and is carried over unchanged. Yellow,
// 14, is 6 + 8, so it becomes 3 + 8 = 11, which SGR writes as 93.
int ansi_index(int pc_colour) { return pc_to_ansi[pc_colour & 7] + (pc_colour & 8); }

// A cell takes two bytes, the character at the even offset and its attribute after it. With 80
// columns, row 3, column 15 starts at (3 * 80 + 15) * 2 = 510. Nothing is range-checked here, so
// callers keep row and col on the screen.
void put(PcState& s, int row, int col, uint8_t ch, uint8_t attr) {
    const int i = (row * text_cols + col) * 2;
    s.text_memory[i] = ch;
    s.text_memory[i + 1] = attr;
}

// Text is taken as code page 437 bytes, one cell each, not as UTF-8. There is no wrapping or
// clipping: text that passes the last column runs on into the next row's cells.
void put_text(PcState& s, int row, int col, std::string_view text, uint8_t attr) {
    for (char ch : text) put(s, row, col++, static_cast<uint8_t>(ch), attr);
}

// Both corners are included, so 0, 0, 24, 79 covers the whole 25 by 80 screen.
void fill(PcState& s, int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) put(s, r, c, ch, attr);
    }
}

// A window as the program draws one: filled, framed in single or double lines.
void window(PcState& s, int top, int left, int bottom, int right, uint8_t attr, bool double_line) {
    const uint8_t h = double_line ? 0xCD : 0xC4, v = double_line ? 0xBA : 0xB3;
    // The fill also covers the edges, so it has to come before the frame. The two loops below stop
    // short of the corners, which are set last.
    fill(s, top, left, bottom, right, ' ', attr);
    for (int c = left + 1; c < right; ++c) {
        put(s, top, c, h, attr);
        put(s, bottom, c, h, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(s, r, left, v, attr);
        put(s, r, right, v, attr);
    }
    put(s, top, left, double_line ? 0xC9 : 0xDA, attr);
    put(s, top, right, double_line ? 0xBB : 0xBF, attr);
    put(s, bottom, left, double_line ? 0xC8 : 0xC0, attr);
    put(s, bottom, right, double_line ? 0xBC : 0xD9, attr);
}

// The realistic screen of the size figures: a blue full-screen window with a frame and text,
// and a light-grey dialogue with a dark-grey shadow.
std::unique_ptr<PcState> realistic_screen() {
    auto s = std::make_unique<PcState>();
    // Later drawing covers earlier drawing, so the order here is part of the picture: the dialogue
    // goes over the right end of the number rows, which reach column 24 while the dialogue starts
    // at column 20.
    window(*s, 0, 0, 24, 79, 0x1F, true);
    put_text(*s, 0, 27, " TAMBRIX  Quality Training ", 0x1E);
    put_text(*s, 2, 3, "Series: PISTON RING DIAMETERS           Observations: 125", 0x1F);
    put_text(*s, 3, 3, "EWMA weight 0.20   Target 74.000   Sigma 0.0100", 0x1F);
    put_text(*s, 5, 3, "\xDA\xC4 Last five \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 0x17);
    for (int r = 6; r < 11; ++r) put_text(*s, r, 3, "74.012  74.003  73.998", 0x17);
    window(*s, 8, 20, 16, 59, 0x70, false);
    put_text(*s, 8, 32, " Choose a file ", 0x70);
    put_text(*s, 10, 23, "PISTON.DAT    RINGS.DAT    SHAFT.DAT", 0x70);
    put_text(*s, 11, 23, "BORES.DAT     CAPS.DAT     LINERS.DAT", 0x70);
    put_text(*s, 12, 23, "RINGS.DAT", 0x1F);  // the highlighted choice
    put_text(*s, 14, 23, "Enter: open   Esc: back   F1: help", 0x74);
    // The shadow keeps the characters under it and darkens them.
    for (int r = 9; r <= 17; ++r) {
        // The + 1 selects the attribute byte and leaves the character alone. The shadow lies one
        // row below and two columns to the right of the dialogue, whose last cell is row 16,
        // column 59.
        for (int c = 60; c <= 61; ++c) s->text_memory[(r * text_cols + c) * 2 + 1] = 0x08;
    }
    for (int c = 22; c <= 61; ++c) s->text_memory[(17 * text_cols + c) * 2 + 1] = 0x08;
    put_text(*s, 23, 2, " F10 menu \x10 Alt-L log ", 0x9F);  // blinking, with a wide-capable glyph
    // The cursor stands just after the highlighted choice: RINGS.DAT starts at column 23 and has
    // nine letters. Tests below rely on this position, which is 13;33 in the terminal's 1-based
    // numbering.
    s->video.cursor_row[0] = 12;
    s->video.cursor_col[0] = 32;
    return s;
}

// Compares every cell the oracle shows with page 0 of text memory.
void expect_oracle_shows(const VtermOracle& vt, const PcState& s, bool bright_background = false) {
    // Five mismatches are enough to show a pattern; stopping there keeps one wrong frame from
    // reporting up to 2000 cells.
    int mismatches = 0;
    for (int r = 0; r < text_rows && mismatches < 5; ++r) {
        for (int c = 0; c < text_cols && mismatches < 5; ++c) {
            const uint8_t ch = s.text_memory[(r * text_cols + c) * 2];
            const uint8_t attr = s.text_memory[(r * text_cols + c) * 2 + 1];
            const VTermScreenCell cell = vt.cell(r, c);
            // Bit 7 of the attribute means either blink or a bright background, never both. For
            // 0xCF the background is 4, ANSI 1, with blink; with bright_background it is 12, ANSI
            // 9, without.
            const int want_bg =
                ansi_index(((attr >> 4) & 7) | (bright_background && (attr & 0x80) ? 8 : 0));
            const bool want_blink = !bright_background && (attr & 0x80);
            // The colour type is tested before idx is read, because a VTermColor is a union and
            // idx means nothing in an RGB colour. Bold must be off: bright colours have to arrive
            // as indexes 8 to 15, not as bold text whose look depends on the terminal.
            const bool ok = vt.codepoint(r, c) == cp437_to_unicode[ch] &&
                            VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                            cell.fg.indexed.idx == ansi_index(attr & 0x0F) &&
                            cell.bg.indexed.idx == want_bg &&
                            static_cast<bool>(cell.attrs.blink) == want_blink && !cell.attrs.bold;
            if (!ok) {
                ++mismatches;
                ADD_FAILURE() << "cell " << r << "," << c << ": byte " << int(ch) << " attr "
                              << int(attr) << " shows U+" << std::hex
                              << uint32_t(vt.codepoint(r, c)) << std::dec << " fg "
                              << int(cell.fg.indexed.idx) << " bg " << int(cell.bg.indexed.idx)
                              << " blink " << int(cell.attrs.blink);
            }
        }
    }
}

// Returns only the bytes of this one frame. The diff is taken by reference because rendering
// updates what it remembers for the next call.
std::string frame(ScreenDiff& diff, const PcState& s) {
    std::string out;
    diff.render_text(s, out);
    return out;
}

// The loop gives each byte an attribute of the same value, 64 to a row, so 200 lands at row 21,
// column 16. That covers all foreground, background and blink combinations along with all the
// glyphs.
TEST(ScreenDiff, FullFrameShowsEveryCellWithItsColours) {
    auto s = realistic_screen();
    // Every byte and attribute once: rows 18-21 of the blue window get all 256 glyphs.
    for (int i = 0; i < 256; ++i)
        put(*s, 18 + i / 64, 8 + i % 64, static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    ScreenDiff diff;
    VtermOracle vt;
    vt.write(frame(diff, *s));
    expect_oracle_shows(vt, *s);
    EXPECT_EQ(vt.cursor().row, 12);
    EXPECT_EQ(vt.cursor().col, 32);
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
}

TEST(ScreenDiff, LargerTerminalIsClearedAroundTheScreen) {
    VtermOracle vt(30, 100);
    vt.write(std::string(40, 'x'));  // what the shell left
    for (int r = 0; r < 30; ++r)
        vt.write("\x1b[" + std::to_string(r + 1) + ";1H" + std::string(100, '#'));
    auto s = realistic_screen();
    ScreenDiff diff;
    vt.write(frame(diff, *s));
    expect_oracle_shows(vt, *s);
    for (int r = 0; r < 30; ++r) {
        // Rows 0 to 24 are checked from column 80 on, the rows below the PC screen from column 0.
        for (int c = (r < text_rows ? text_cols : 0); c < 100; ++c) {
            ASSERT_EQ(vt.codepoint(r, c), U' ') << r << "," << c;
            const VTermScreenCell cell = vt.cell(r, c);
            // The default background is wanted, not black as a palette entry. Erasing fills with
            // the background in effect, so this fails if the screen is cleared before the colours
            // are reset.
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << r << "," << c;
        }
    }
}

// Random edits, frame after frame, into one terminal: the diff must never lose track of where
// the terminal's cursor and colours are, wide-capable glyphs and bridged gaps included.
TEST(ScreenDiff, IncrementalFramesKeepTheTerminalEqualToMemory) {
    auto s = realistic_screen();
    ScreenDiff diff;
    VtermOracle vt;
    vt.write(frame(diff, *s));
    // The fixed seed makes each run produce the same edits, so a failure at a given frame can be
    // repeated.
    std::mt19937 rng(1234);
    for (int f = 0; f < 200; ++f) {
        const int edits = 1 + static_cast<int>(rng() % 30);
        for (int e = 0; e < edits; ++e) {
            const int row = static_cast<int>(rng() % text_rows);
            const int col = static_cast<int>(rng() % text_cols);
            const int len = 1 + static_cast<int>(rng() % 6);
            // Two edits in three keep the window's own 0x1F, so runs without a colour change are
            // mixed with runs of arbitrary attributes.
            const uint8_t attr = (rng() % 3 == 0) ? static_cast<uint8_t>(rng()) : 0x1F;
            // A run is cut at the right edge: one of length 6 starting at column 78 writes columns
            // 78 and 79 only.
            for (int c = col; c < col + len && c < text_cols; ++c) {
                const uint8_t ch = (rng() % 4 == 0) ? static_cast<uint8_t>(rng())
                                                    : static_cast<uint8_t>('a' + rng() % 26);
                put(*s, row, c, ch, attr);
            }
        }
        // The cursor jumps in every frame as well, so the next frame's output starts from a place
        // unrelated to the last edit.
        s->video.cursor_row[0] = static_cast<uint8_t>(rng() % text_rows);
        s->video.cursor_col[0] = static_cast<uint8_t>(rng() % text_cols);
        vt.write(frame(diff, *s));
        SCOPED_TRACE("frame " + std::to_string(f));
        expect_oracle_shows(vt, *s);
        ASSERT_EQ(vt.cursor().row, s->video.cursor_row[0]);
        ASSERT_EQ(vt.cursor().col, s->video.cursor_col[0]);
        // The cell comparison reports without ending the test, so this does. Later frames build on
        // the same terminal and would only repeat the first error.
        if (HasFailure()) return;
    }
}

TEST(ScreenDiff, UnchangedScreenSendsNothing) {
    auto s = realistic_screen();
    ScreenDiff diff;
    frame(diff, *s);
    // Empty means no cursor or colour sequences either, not just no characters.
    EXPECT_EQ(frame(diff, *s), "");
}

TEST(ScreenDiff, OnlyChangedCellsAreSent) {
    auto s = realistic_screen();
    ScreenDiff diff;
    frame(diff, *s);
    put(*s, 3, 15, '7', 0x1F);
    put(*s, 3, 16, '5', 0x1F);
    // The colours are those of the last cell sent: no SGR, just a CUP, the two characters and
    // the cursor's way back.
    const std::string out = frame(diff, *s);
    // Row 3, column 15 is 4;16 in CUP's 1-based numbering. No colour is sent because the full
    // frame ended with the window's bottom right corner, also 0x1F.
    EXPECT_EQ(out, "\x1b[4;16H75\x1b[13;33H");
}

// The output begins with X, g, h, Y: rewriting the two unchanged letters costs two bytes, while a
// move to 4;14 costs seven. From column 13 to 40 there are 26 unchanged cells, so there the move
// is shorter.
TEST(ScreenDiff, SmallGapsAreRewrittenRatherThanJumped) {
    auto s = realistic_screen();
    ScreenDiff diff;
    frame(diff, *s);
    put(*s, 3, 10, 'X', 0x1F);
    put(*s, 3, 13, 'Y', 0x1F);  // two unchanged cells between: cheaper than a CUP
    put(*s, 3, 40, 'Z', 0x1F);  // far away: a CUP
    const std::string out = frame(diff, *s);
    const std::string gap(reinterpret_cast<const char*>(&s->text_memory[(3 * text_cols + 11) * 2]),
                          1);
    EXPECT_EQ(out.substr(0, 8), "\x1b[4;11HX");
    EXPECT_NE(out.find("X" + gap), std::string::npos);
    EXPECT_NE(out.find("Y\x1b[4;41HZ"), std::string::npos);
}

TEST(ScreenDiff, AttributeChangesOnlyWhereTheyChange) {
    PcState s;
    fill(s, 0, 0, 24, 79, ' ', 0x07);
    put_text(s, 5, 0, "aaaa", 0x1E);   // yellow on blue
    put_text(s, 5, 4, "bbbb", 0x1C);   // light red on blue: foreground only
    put_text(s, 5, 8, "cccc", 0x9C);   // and blinking
    put_text(s, 5, 12, "dddd", 0x2C);  // green background, no blink
    s.video.cursor_start = 0x20;       // hidden
    ScreenDiff diff;
    // Two frames prepare the exact comparison. This one draws everything, and the next blanks row
    // 5 again, which leaves 0x07 without blink as the last colours sent. Without the blanking, the
    // final frame would have nothing to send.
    frame(diff, s);
    fill(s, 5, 0, 5, 79, ' ', 0x07);
    frame(diff, s);
    put_text(s, 5, 0, "aaaa", 0x1E);
    put_text(s, 5, 4, "bbbb", 0x1C);
    put_text(s, 5, 8, "cccc", 0x9C);
    put_text(s, 5, 12, "dddd", 0x2C);
    // Each SGR names only what differs from the cell before: 0x1E gives 93;44, 0x1C only a new
    // foreground 91, 0x9C only blink 5, and 0x2C a new background 42 with blink off, 25. With the
    // cursor hidden, no move back follows.
    EXPECT_EQ(frame(diff, s), "\x1b[6H\x1b[93;44maaaa\x1b[91mbbbb\x1b[5mcccc\x1b[42;25mdddd");
}

TEST(ScreenDiff, WideCapableGlyphsAreFollowedByAnExplicitMove) {
    PcState s;
    // The literal is split because a hex escape takes in all the hex digits after it: "\x10A"
    // would be read as one escape, not as 0x10 followed by A.
    put_text(s, 0, 0,
             "\x01\x03\x10"
             "A\xCD"
             "B\x80"
             "C",
             0x07);  // ☺ ♥ ► A ═ B Ç C
    s.video.cursor_start = 0x20;
    ScreenDiff diff;
    const std::string out = frame(diff, s);
    // A terminal may draw some of these glyphs two columns wide, which would shift what follows,
    // so an absolute move comes after each. The box line sits in the fifth column, so B is placed
    // at 1;6. A and Ç need no move, and their neighbours follow directly.
    EXPECT_NE(out.find("\u263A\x1b[1;2H\u2665\x1b[1;3H\u25BA\x1b[1;4HA\u2550\x1b[1;6HB\u00C7"
                       "C"),
              std::string::npos)
        << out;
    // 0x7F belongs here because code page 437 has a glyph for it; the plain ASCII characters end
    // at 0x7E, in the list below.
    for (uint8_t b : {0x01, 0x0F, 0x10, 0x1F, 0x7F, 0xB1, 0xC4, 0xCD, 0xDB, 0xE0, 0xF8}) {
        EXPECT_TRUE(cp437_glyph_may_be_wide(b)) << int(b);
    }
    for (uint8_t b : {0x00, 0x20, 0x41, 0x7E, 0x80, 0x87, 0x9B, 0xA4, 0xFF}) {
        EXPECT_FALSE(cp437_glyph_may_be_wide(b)) << int(b);
    }
}

TEST(ScreenDiff, CursorFollowsTheBiosShape) {
    struct ShapeCase {
        uint8_t start, end;
        bool visible;
        int vterm_shape;
        const char* decscusr;
    };
    // The scan lines decide the shape: a cursor starting near the bottom of the cell is an
    // underline, one covering half the cell or more a block. In 0x16 to 0x17 the start is not past
    // the end, so that case shows that bit 4 hides the cursor on its own.
    const ShapeCase cases[] = {
        {6, 7, true, VTERM_PROP_CURSORSHAPE_UNDERLINE, "\x1b[4 q"},    // normal
        {13, 14, true, VTERM_PROP_CURSORSHAPE_UNDERLINE, "\x1b[4 q"},  // normal, 16-line cell
        {0, 7, true, VTERM_PROP_CURSORSHAPE_BLOCK, "\x1b[2 q"},        // full block
        {4, 7, true, VTERM_PROP_CURSORSHAPE_BLOCK, "\x1b[2 q"},        // half block
        {0x26, 7, false, 0, nullptr},                                  // start > end
        {0x16, 0x17, false, 0, nullptr},                               // bit 4 hides
        {7, 6, false, 0, nullptr},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE("cursor " + std::to_string(c.start) + "-" + std::to_string(c.end));
        PcState s;
        s.video.cursor_start = c.start;
        s.video.cursor_end = c.end;
        s.video.cursor_row[0] = 7;
        s.video.cursor_col[0] = 9;
        // A new diff for each case has sent nothing yet, so its first frame must state shape and
        // visibility in full.
        ScreenDiff diff;
        VtermOracle vt;
        const std::string out = frame(diff, s);
        vt.write(out);
        EXPECT_EQ(vt.cursor_visible, c.visible);
        // Hidden cases have a null decscusr, which must not reach find(). Their shape and position
        // are left unchecked.
        if (c.visible) {
            EXPECT_EQ(vt.cursor_shape, c.vterm_shape);
            EXPECT_NE(out.find(c.decscusr), std::string::npos);
            EXPECT_EQ(vt.cursor().row, 7);
            EXPECT_EQ(vt.cursor().col, 9);
        }
    }
    // Visibility and shape go out only when they change.
    PcState s;
    // One diff serves the next three steps, each changing a single cursor property. On showing the
    // cursor again, the shape goes out before the visibility, and no move is sent since the
    // position stayed the same.
    ScreenDiff diff;
    frame(diff, s);
    s.video.cursor_col[0] = 10;
    EXPECT_EQ(frame(diff, s), "\x1b[1;11H");
    s.video.cursor_start = 0x20;
    EXPECT_EQ(frame(diff, s), "\x1b[?25l");
    s.video.cursor_start = 0;
    EXPECT_EQ(frame(diff, s), "\x1b[2 q\x1b[?25h");

    // The Linux console takes its cursor shape from a private sequence of its own. The state still
    // has the block cursor set just above.
    ScreenDiff console(RenderOptions{.linux_console = true});
    EXPECT_NE(frame(console, s).find("\x1b[?6c"), std::string::npos);
}

TEST(ScreenDiff, BrightBackgroundOptionReplacesBlink) {
    auto s = realistic_screen();
    put_text(*s, 20, 5, "bright", 0xCF);
    ScreenDiff diff(RenderOptions{.bright_background = true});
    VtermOracle vt;
    const std::string out = frame(diff, *s);
    vt.write(out);
    expect_oracle_shows(vt, *s, true);
    // 0xCF has background 12, ANSI 9, sent as 100 + 1. The blue window around the word has the
    // same foreground 15, so only the background appears in the sequence.
    EXPECT_NE(out.find("\x1b[101mbright"), std::string::npos);  // bright red behind the same white
}

TEST(ScreenDiff, TruecolorOptionSendsEgaRgb) {
    PcState s;
    put_text(s, 0, 0, "ab", 0x16);  // brown on blue
    put_text(s, 0, 2, "cd", 0x78);  // dark grey on light grey
    put_text(s, 0, 4, "ef", 0xCF);  // background 12 without bright backgrounds: red, blinking
    ScreenDiff diff(RenderOptions{.truecolor = true});
    VtermOracle vt;
    vt.write(frame(diff, s));
    struct Want {
        // In these names the second letter is the colour component: fr, fg, fb are the
        // foreground's red, green and blue, and br, bg, bb the background's. So fg and bg are
        // green values here, unlike the fg and bg of the cell.
        int col, fr, fg, fb, br, bg, bb;
        bool blink = false;
    };
    // Columns 0, 3 and 5 each sample one of the three words. Brown is the odd one: its green is
    // 0x55, not the 0xAA that the pattern of the other dark colours would give.
    for (const Want& w :
         {Want{0, 0xAA, 0x55, 0x00, 0x00, 0x00, 0xAA}, Want{3, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA},
          Want{5, 0xFF, 0xFF, 0xFF, 0xAA, 0x00, 0x00, true}}) {
        const VTermScreenCell c = vt.cell(0, w.col);
        // These assertions end the test early because the rgb members below hold meaningful values
        // only in an RGB colour.
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&c.fg));
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&c.bg));
        EXPECT_EQ(c.fg.rgb.red, w.fr);
        EXPECT_EQ(c.fg.rgb.green, w.fg);
        EXPECT_EQ(c.fg.rgb.blue, w.fb);
        EXPECT_EQ(c.bg.rgb.red, w.br);
        EXPECT_EQ(c.bg.rgb.green, w.bg);
        EXPECT_EQ(c.bg.rgb.blue, w.bb);
        EXPECT_EQ(static_cast<bool>(c.attrs.blink), w.blink);
    }
}

TEST(ScreenDiff, InvalidateRedrawsAllAndForgottenStateIsResent) {
    auto s = realistic_screen();
    ScreenDiff diff;
    frame(diff, *s);
    diff.invalidate();
    const std::string full = frame(diff, *s);
    EXPECT_EQ(full.substr(0, 8), "\x1b[0m\x1b[2J");
    VtermOracle vt;
    // The emulated terminal starts with foreign text and colours, so the redraw passes only if it
    // depends on nothing that was there before.
    vt.write("garbage\x1b[31;42m on screen");
    vt.write(full);
    expect_oracle_shows(vt, *s);

    // After a stop the terminal's attributes are unknown: the first SGR starts from 0.
    diff.forget_terminal_state();
    // The edited cell has the 0x1F that was last sent, so normally no SGR would go out. Here the
    // full colours must be sent, starting with 0, and the cursor made visible again although
    // neither changed.
    put(*s, 2, 3, 's', 0x1F);
    const std::string out = frame(diff, *s);
    EXPECT_NE(out.find("\x1b[0;97;44ms"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

TEST(ScreenDiff, TooSmallNoticeIsOneLineWhereItFits) {
    ScreenDiff diff;
    std::string out;
    diff.render_too_small(70, 20, out);
    VtermOracle vt(20, 70);
    vt.write("old screen text");
    vt.write(out);
    std::string line = "The terminal is 70x20; this program needs 80x25. Enlarge it to 80x25.";
    // The message has 69 characters, one fewer than the row. The check also guards the resize
    // below, which pads with spaces to match a whole row but would cut a longer text.
    ASSERT_LE(line.size(), 70u);
    line.resize(70, ' ');
    EXPECT_EQ(vt.row_text(0), line);
    EXPECT_EQ(vt.row_text(1), std::string(70, ' '));
    // What is large enough already stays in the size to set.
    EXPECT_EQ(too_small_message(100, 24),
              "The terminal is 100x24; this program needs 80x25. Enlarge it to 100x25.");
    EXPECT_EQ(too_small_message(60, 40),
              "The terminal is 60x40; this program needs 80x25. Enlarge it to 80x40.");
    EXPECT_FALSE(vt.cursor_visible);

    std::string narrow;
    // Lines break between words: the first stops at 27 characters because "program" would pass
    // column 30, the second at 28 because "it" would end at 31.
    diff.render_too_small(30, 10, narrow);
    VtermOracle small(10, 30);
    small.write(narrow);
    EXPECT_EQ(small.row_text(0), "The terminal is 30x10; this   ");
    EXPECT_EQ(small.row_text(1), "program needs 80x25. Enlarge  ");
    EXPECT_EQ(small.row_text(2), "it to 80x25.                  ");

    // Back at full size everything is drawn again.
    auto s = realistic_screen();
    // The notice has replaced the screen's contents, so the next frame must clear and redraw
    // instead of sending differences.
    EXPECT_EQ(frame(diff, *s).substr(0, 8), "\x1b[0m\x1b[2J");
}

// The speed figures: bytes are deterministic, so they are checked here, not timed. Exact
// colours cost more per attribute change, and must stay within the same limits.
TEST(ScreenDiff, OutputSizeOfAKeystrokeAndOfAFullRedraw) {
    for (const bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "truecolor" : "indexed");
        auto s = realistic_screen();
        fill(*s, 20, 20, 20, 59, ' ', 0x70);  // an empty input field
        s->video.cursor_row[0] = 20;
        s->video.cursor_col[0] = 20;
        ScreenDiff diff(RenderOptions{.truecolor = truecolor});
        const std::size_t full = frame(diff, *s).size();
        put_text(*s, 20, 20, "Observation 17: 74.012 mm, operator B.K", 0x70);
        // The text has 39 characters and ends at column 58; this full stop fills the field's
        // fortieth cell. The cursor then goes to column 60, where writing the row leaves the
        // terminal's own cursor.
        put(*s, 20, 59, '.', 0x70);
        s->video.cursor_col[0] = 60;
        const std::string key = frame(diff, *s);
        const std::string kind = truecolor ? "truecolor" : "indexed";
        std::cout << kind << ": full redraw " << full << " bytes, 40-character row " << key.size()
                  << " bytes\n";
        RecordProperty(kind + "_full_redraw_bytes", static_cast<int>(full));
        RecordProperty(kind + "_row_of_40_bytes", static_cast<int>(key.size()));
        // The frame sizes depend only on the screen contents and the options, so fixed limits hold
        // on any machine, fast or slow.
        EXPECT_LE(full, 8192u);
        EXPECT_LE(key.size(), 80u);
    }
}

// What a user gets by default: the EGA's exact colours where COLORTERM says the terminal has
// them, the terminal's own 16 with TAMBRIX_TRUECOLOR=0.
TEST(ScreenDiff, ColoursByTheTerminalsOptions) {
    // clang-format off
    constexpr uint32_t ega[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    // clang-format on
    static std::map<std::string, std::string> env;
    // Replaces the whole environment on each call, so no variable from an earlier case remains.
    // The map is static, which lets the inner lambda read it without a capture and keeps the
    // returned strings alive after the call. A missing name gives null, as getenv does.
    auto options = [](std::map<std::string, std::string> vars) {
        env = std::move(vars);
        return terminal_options([](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
    };
    auto s = realistic_screen();
    put_text(*s, 20, 2, "all sixteen", 0x4E);
    for (const char* colorterm : {"truecolor", "24bit"}) {
        SCOPED_TRACE(colorterm);
        ScreenDiff diff(options({{"TERM", "xterm-256color"}, {"COLORTERM", colorterm}}).render);
        VtermOracle vt;
        vt.write(frame(diff, *s));
        int bad = 0;
        for (int r = 0; r < text_rows && bad < 5; ++r) {
            for (int c = 0; c < text_cols && bad < 5; ++c) {
                const uint8_t attr = s->text_memory[(r * text_cols + c) * 2 + 1];
                const VTermScreenCell cell = vt.cell(r, c);
                // Packs the components as 0xRRGGBB to match the table: red 0xAA, green 0x55 and
                // blue 0 give 0xAA5500.
                auto rgb = [](const VTermColor& colour) {
                    return static_cast<uint32_t>(colour.rgb.red) << 16 |
                           static_cast<uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
                };
                // Only three bits select the background, and bit 7 has to show as blink: 0x9F
                // means white on 0x0000AA, blinking, not on the bright 0x5555FF.
                if (!VTERM_COLOR_IS_RGB(&cell.fg) || !VTERM_COLOR_IS_RGB(&cell.bg) ||
                    rgb(cell.fg) != ega[attr & 15] || rgb(cell.bg) != ega[(attr >> 4) & 7] ||
                    static_cast<bool>(cell.attrs.blink) != ((attr & 0x80) != 0)) {
                    ++bad;
                    ADD_FAILURE() << "cell " << r << "," << c << " attr " << std::hex << int(attr)
                                  << " shows fg " << rgb(cell.fg) << " bg " << rgb(cell.bg);
                }
            }
        }
    }
    // COLORTERM still announces exact colours, so this shows that the program's own variable takes
    // precedence. The comparison below accepts indexed colours only and would fail on any RGB
    // cell.
    ScreenDiff indexed(
        options(
            {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"TAMBRIX_TRUECOLOR", "0"}})
            .render);
    VtermOracle vt;
    vt.write(frame(indexed, *s));
    expect_oracle_shows(vt, *s);
}

}  // namespace
}  // namespace tambrix
