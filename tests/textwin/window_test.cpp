/*
 * Drives the text windows on a simulated screen and checks them by what can be read back: the
 * cells, the hardware cursor in pc.video, the fields of each WindowRecord and the global
 * top_window. The single-window tests open a window, print, scroll or move in it, then compare
 * rows of text with the expected picture. The stack tests reach one arrangement by closing or
 * raising windows, save the screen, then start again, open the same windows directly in the final
 * order and require identical cells. They run with and without shadows. State is global, so a test
 * that needs a second clean screen sets the fixture up again.
 */
#include "textwin/window.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "textwin/screen.h"
#include "textwin/textwin_state.h"

namespace tambrix {
namespace {

// The helpers assume the full-screen window: with its border it takes 23 + 2 = 25 rows and 78 + 2
// = 80 columns, so interior row r is screen row r + 1 and the text begins in screen column 1.
class WindowTest : public FreshTextwin {
protected:
    // The base fixture goes first, so that whatever it leaves in the globals, the tests start with
    // word wrap on and win_init() already called.
    void SetUp() override {
        FreshTextwin::SetUp();
        word_wrap = 1;
        win_init();
    }
    // A full-screen phase window: 23 x 78 interior, single border.
    static WindowRecord* phase_window() {
        return win_open(0, 0, 23, 78, 0, 3, 1, 0, 3, " Title ", 0, 3, "", 0, 3);
    }
    // The interior row of a phase window, trailing blanks dropped.
    static std::string line(int interior_row) {
        std::string s = screen_text(interior_row + 1, 1, 1, 78);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
        // is erased and the result is "".
        return s.erase(s.find_last_not_of(' ') + 1);
    }
};

TEST_F(WindowTest, OpenDrawsFrameWithCentredTitleAndSavesWhatWasBeneath) {
    fill_desk();
    const auto desk = screen_cells();
    scr_set_cursor(20, 33);
    // The arguments are top, left, interior rows and columns, then a foreground and background
    // pair for the interior, the border style with its pair, the title with its pair and the
    // footer with its pair. The border adds one cell on each side.
    WindowRecord* w = win_open(2, 5, 3, 20, 7, 1, 1, 15, 1, "Abcdefgh", 14, 1, "foot", 7, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_text(2, 5, 5, 22),
              "┌──────Abcdefgh──────┐\n"
              "│                    │\n"
              "│                    │\n"
              "│                    │\n"
              "└────────foot────────┘");
    // An attribute is background * 16 + foreground: 14 on 1 is 1Eh. The title starts in column 5 +
    // (22 - 8) / 2 = 12, and the footer in column 5 + (22 - 4) / 2 = 14.
    EXPECT_EQ(attr_at(2, 12), 0x1E);  // title colours
    EXPECT_EQ(attr_at(2, 5), 0x1F);   // border colours
    EXPECT_EQ(attr_at(3, 6), 0x17);   // interior
    EXPECT_EQ(attr_at(6, 14), 0x47);  // footer
    // Height and width include the border, while the limits are the last interior row and column
    // on the screen: 2 + 3 = 5 and 5 + 20 = 25. The text cursor counts from 0 inside the interior.
    EXPECT_EQ(w->height, 5);
    EXPECT_EQ(w->width, 22);
    EXPECT_EQ(w->row_limit, 5);
    EXPECT_EQ(w->col_limit, 25);
    EXPECT_EQ(w->cursor_row, 0);
    EXPECT_EQ(w->cursor_col, 0);
    EXPECT_EQ(pc.video.cursor_row[0], 20);  // the hardware cursor is put back
    EXPECT_EQ(pc.video.cursor_col[0], 33);
    EXPECT_EQ(top_window, w);
    EXPECT_EQ(win_close(w), 0);
    EXPECT_EQ(screen_cells(), desk);
    EXPECT_EQ(top_window, nullptr);
}

// The title starts at left + (width - length) / 2, the division cut toward zero.
TEST_F(WindowTest, TitlesOfOddAndEvenLengthSitWhereTheDivisionPutsThem) {
    struct Case {
        const char* title;
        int16_t cols;  // interior; the width is two more
        const char* top_row;
    };
    const Case cases[] = {
        {"Odd", 20, "┌────────Odd─────────┐"},   // (22 - 3) / 2 = 9, not 10
        {"Even", 20, "┌────────Even────────┐"},  // (22 - 4) / 2 = 9
        {"Odd", 21, "┌─────────Odd─────────┐"},  // (23 - 3) / 2 = 10
        {" T ", 1, " T "},                       // as wide as the window: over the corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The loop does not close its windows, so a new setup keeps one case from opening on top
        // of the last.
        FreshTextwin::SetUp();
        WindowRecord* w = win_open(3, 10, 2, c.cols, 7, 1, 1, 7, 1, c.title, 7, 1, "", 7, 1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(screen_text(3, 10, 1, c.cols + 2), c.top_row);
    }
}

TEST_F(WindowTest, EmptyTitleDrawsNothingAndUnborderedWindowsHaveNoFrame) {
    WindowRecord* a = win_open(0, 0, 1, 6, 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1);
    EXPECT_EQ(screen_text(0, 0, 1, 8), "┌──────┐");
    // Border style 0 adds no cells: the window is exactly 2 x 3, and its title is neither drawn
    // nor kept in the record.
    WindowRecord* b = win_open(5, 5, 2, 3, 0, 7, 0, 7, 1, "Ignored", 7, 1, "", 7, 1);
    EXPECT_EQ(screen_text(5, 5, 2, 3), "   \n   ");
    // One digit a cell gives the background, for a rectangle one cell larger on each side, which
    // shows that the window's colour does not spill over.
    EXPECT_EQ(bg_picture(4, 4, 4, 5), "00000\n07770\n07770\n00000");
    EXPECT_EQ(b->title, nullptr);
    EXPECT_EQ(b->border_style, 0);
    // Border style 2 draws double lines.
    WindowRecord* d = win_open(10, 10, 2, 4, 1, 7, 2, 1, 7, "", 1, 7, "", 1, 7);
    EXPECT_EQ(screen_text(10, 10, 4, 6), "╔════╗\n║    ║\n║    ║\n╚════╝");
    EXPECT_EQ(win_close(d), 0);
    EXPECT_EQ(win_close(b), 0);
    EXPECT_EQ(win_close(a), 0);
}

TEST_F(WindowTest, OpenRefusesAWindowOffTheScreenOrWithoutMemory) {
    const auto before = screen_cells();
    // The border counts towards the fit: 24 + 2 = 26 rows exceed 25, and in the next call columns
    // 3 to 82 run past column 79. The third call has a negative top row.
    EXPECT_EQ(win_open(0, 0, 24, 78, 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1), nullptr);
    EXPECT_EQ(win_open(0, 3, 23, 78, 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1), nullptr);
    EXPECT_EQ(win_open(-1, 0, 3, 3, 7, 1, 0, 7, 1, "", 7, 1, "", 7, 1), nullptr);
    alloc_failures_after = 1;  // the record, but not its save buffer
    EXPECT_EQ(win_open(2, 2, 3, 3, 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1), nullptr);
    // A refused open must leave no trace, even when the record was already allocated: no cell
    // changed and nothing on the stack.
    EXPECT_EQ(screen_cells(), before);
    EXPECT_EQ(top_window, nullptr);
}

TEST_F(WindowTest, WordsWrapAtTheLastSpaceThatFits) {
    struct Case {
        const char* what;
        std::string text;
        std::string first, second;
    };
    std::string words9;  // nine words of nine letters: the 8th ends in column 78, one too far
    for (int i = 0; i < 9; ++i)
        words9 += std::string(9, static_cast<char>('a' + i)) + (i < 8 ? " " : "");
    std::string spaced;  // a space exactly in the first column that does not fit
    spaced = std::string(8, 'a');
    for (int i = 0; i < 8; ++i) spaced.append(1, ' ').append(9, static_cast<char>('b' + i));
    // In the first case seven words and their spaces take 7 * 9 + 6 = 69 columns; the space at
    // index 69 is dropped, so the second row starts at 70. In the second, the space at index 78 is
    // the one dropped. A word longer than a row is split after 78 characters.
    const Case cases[] = {
        {"90 characters of words", words9, words9.substr(0, 69), words9.substr(70)},
        {"space at the edge", spaced, spaced.substr(0, 78), spaced.substr(79)},
        {"one long word", std::string(100, 'x'), std::string(78, 'x'), std::string(22, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshTextwin::SetUp();
        word_wrap = 1;
        WindowRecord* w = phase_window();
        EXPECT_EQ(win_printf(w, "%s", c.text.c_str()), 0);
        EXPECT_EQ(line(0), c.first);
        EXPECT_EQ(line(1), c.second);
        EXPECT_EQ(w->cursor_row, 1);
        EXPECT_EQ(w->cursor_col, static_cast<int16_t>(c.second.size()));
    }
}

TEST_F(WindowTest, WithoutWordWrapLinesAreCutAtTheEdge) {
    std::string words9;
    for (int i = 0; i < 9; ++i)
        words9 += std::string(9, static_cast<char>('a' + i)) + (i < 8 ? " " : "");
    word_wrap = 0;
    WindowRecord* w = phase_window();
    win_printf(w, "%s", words9.c_str());
    EXPECT_EQ(line(0), words9.substr(0, 78));
    // Index 78 is the last letter of the eighth word, so the second row reads "h iiiiiiiii".
    EXPECT_EQ(line(1), words9.substr(78));  // the cut falls inside the eighth word
    // A line feed right at the cut still makes no empty line; a space at the cut is kept.
    win_printf(w, "\n%s\nz%s x", std::string(78, 'y').c_str(), std::string(77, 'q').c_str());
    EXPECT_EQ(line(2), std::string(78, 'y'));
    std::string z_and_qs(78, 'q');
    z_and_qs[0] = 'z';
    EXPECT_EQ(line(3), z_and_qs);
    EXPECT_EQ(line(4), " x");
}

TEST_F(WindowTest, AWordThatNoLongerFitsTheLineMovesToTheNext) {
    WindowRecord* w = phase_window();
    win_printf(w, "%s", std::string(70, 'x').c_str());
    win_printf(w, " abcdefghij and more");
    // The word would need 70 + 1 + 10 = 81 columns, so it moves down whole and the space before it
    // vanishes. The rule thus holds across separate prints, not just within one text.
    EXPECT_EQ(line(0), std::string(70, 'x'));
    EXPECT_EQ(line(1), "abcdefghij and more");
}

TEST_F(WindowTest, TabsStopEveryEightColumnsUnlessPastTheEdge) {
    WindowRecord* w = phase_window();
    win_printf(w, "\t\tabc");
    EXPECT_EQ(line(0), std::string(16, ' ') + "abc");
    // From column 72 the next stop is 80, beyond the 78 columns, so the tab adds nothing and "ab"
    // follows at once.
    win_printf(w, "\n%s\tab", std::string(72, 'y').c_str());
    EXPECT_EQ(line(1), std::string(72, 'y') + "ab");
    win_printf(w, "\n\t%s",
               std::string(75, 'w').c_str());  // fits a line, not the rest after the tab
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), std::string(75, 'w'));
}

TEST_F(WindowTest, LineFeedsBreakLinesAndOneAfterAWrapAddsNoEmptyLine) {
    WindowRecord* w = phase_window();
    win_printf(w, "one\ntwo\n\nfour");
    EXPECT_EQ(line(0), "one");
    EXPECT_EQ(line(1), "two");
    EXPECT_EQ(line(2), "");
    EXPECT_EQ(line(3), "four");
    win_set_pos(5, 0);
    // The 77 letters and the space fill all 78 columns; the line feed then ends that full row
    // instead of adding an empty one.
    win_printf(w, "%s \nnext", std::string(77, 'z').c_str());
    EXPECT_EQ(line(5), std::string(77, 'z'));
    EXPECT_EQ(line(6), "next");
    win_set_pos(8, 0);
    win_printf(w, "%s\nnext", std::string(78, 'q').c_str());  // wrapped exactly at the edge
    EXPECT_EQ(line(9), "next");
    // "next" and 74 letters make 78. The full row is remembered between prints, so a line feed
    // opening the next print still leaves no empty row.
    win_printf(w, "%s", std::string(74, 'r').c_str());  // the line is full when this print ends
    win_printf(w, "\nafter");
    EXPECT_EQ(line(9), "next" + std::string(74, 'r'));
    EXPECT_EQ(line(10), "after");
    // "after" and 73 letters fill the row again; this time plain text comes next, and it starts on
    // the following row without a line feed.
    win_printf(w, "%s", std::string(73, 's').c_str());
    win_printf(w, "more");
    EXPECT_EQ(line(11), "more");
}

TEST_F(WindowTest, LineFeedOnTheLastRowScrollsAtOnce) {
    WindowRecord* w = phase_window();
    win_printf(w, "top line");
    // Row 22 is the last of the 23 interior rows, so the line feed has nowhere to go but to
    // scroll, and it does so without waiting for more text.
    win_set_pos(22, 0);
    win_printf(w, "bottom");
    win_printf(w, "\n");
    EXPECT_EQ(line(21), "bottom");
    EXPECT_EQ(line(22), "");
    EXPECT_EQ(line(0), "");  // "top line" scrolled away
    EXPECT_EQ(w->cursor_row, 22);
    EXPECT_EQ(w->cursor_col, 0);
    EXPECT_EQ(screen_text(0, 0, 1, 2), "┌─");  // the border stays
}

TEST_F(WindowTest, BackspaceSpaceBackspaceErasesTheLastCharacter) {
    WindowRecord* w = phase_window();
    win_printf(w, "abc");
    // The cursor goes from column 3 back to 2, the blank covers the "c" and takes it to 3, and the
    // second backspace returns it to 2.
    win_printf(w, "\b \b");
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(w->cursor_col, 2);
    win_printf(w, "%c", 'Z');
    EXPECT_EQ(line(0), "abZ");
    win_printf(w, "\x01\xB0skip");  // control codes and bytes above 7Fh are not shown
    EXPECT_EQ(line(0), "abZskip");
}

TEST_F(WindowTest, OnlyTheTopWindowTakesText) {
    WindowRecord* lower = phase_window();
    WindowRecord* upper = win_open(5, 5, 3, 10, 1, 7, 1, 1, 7, "", 1, 7, "", 1, 7);
    const auto before = screen_cells();
    // Printing, clearing and scrolling are refused for a covered window, even where part of it is
    // still visible, since drawing could overwrite the windows above it.
    EXPECT_EQ(win_printf(lower, "hidden"), -1);
    EXPECT_EQ(win_print_raw(lower, "hidden"), -1);
    EXPECT_EQ(win_clear(lower), -1);
    EXPECT_EQ(win_scroll(lower, 1, 0), -1);
    EXPECT_EQ(win_sync_pos(lower), -1);
    EXPECT_EQ(screen_cells(), before);
    EXPECT_EQ(win_printf(nullptr, "x"), -1);
    // With no allocation left to succeed, even the top window's print fails, and it does so before
    // changing a cell.
    alloc_failures_after = 0;
    EXPECT_EQ(win_printf(upper, "no memory"), -1);
    EXPECT_EQ(screen_cells(), before);
}

TEST_F(WindowTest, HardwareCursorEndsWhereItWasAndTextCursorFollowsTheText) {
    WindowRecord* w = win_open(3, 3, 4, 12, 7, 0, 1, 7, 0, "", 7, 0, "", 7, 0);
    scr_set_cursor(24, 79);
    win_printf(w, "hello");
    EXPECT_EQ(pc.video.cursor_row[0], 24);
    EXPECT_EQ(pc.video.cursor_col[0], 79);
    EXPECT_EQ(w->cursor_row, 0);
    EXPECT_EQ(w->cursor_col, 5);
    // The interior starts at screen row 4, column 4, so (3, 11) is screen position (7, 15). It is
    // also the last cell of the 4 x 12 interior, which is why row 4 and column 12 are refused
    // below. A refused move leaves the text cursor alone.
    EXPECT_EQ(win_move_cursor(3, 11), 0);
    EXPECT_EQ(pc.video.cursor_row[0], 7);
    EXPECT_EQ(pc.video.cursor_col[0], 15);
    EXPECT_EQ(win_move_cursor(4, 0), -1);
    EXPECT_EQ(win_move_cursor(0, 12), -1);
    EXPECT_EQ(win_move_cursor(-1, 0), -1);
    EXPECT_EQ(w->cursor_row, 3);
    win_set_pos(9, 9);  // no check, no screen change
    EXPECT_EQ(w->cursor_row, 9);
    // A row beyond the interior is brought back to the last one, 3, with the column at 0, and the
    // result 1 reports the scroll. A second call finds the row in range and returns 0.
    EXPECT_EQ(win_scroll_if_needed(w), 1);
    EXPECT_EQ(w->cursor_row, 3);
    EXPECT_EQ(w->cursor_col, 0);
    EXPECT_EQ(win_scroll_if_needed(w), 0);
}

TEST_F(WindowTest, RawPrintingShowsEveryByteAndWrapsAtTheEdge) {
    WindowRecord* w = win_open(3, 3, 2, 5, 7, 0, 1, 7, 0, "", 7, 0, "", 7, 0);
    // Here 08h is drawn as a glyph and takes a cell, where win_printf would step back.
    win_print_raw(w, "a\x01\x08\x7F");
    EXPECT_EQ(screen_text(4, 4, 1, 5), "a☺◘⌂ ");
    win_print_raw(w, "%c", 'e');
    win_print_raw(w, "%c", 'f');  // past the right edge: first column of the next row
    EXPECT_EQ(screen_text(4, 4, 2, 5), "a☺◘⌂e\nf    ");
    win_print_raw(w, "ghij");
    // "ghij" has filled the last cell, yet nothing scrolls until another character needs room. A
    // line feed through win_printf scrolls sooner.
    win_print_raw(w, "%c", 'k');  // on the last row the interior scrolls up first
    EXPECT_EQ(screen_text(4, 4, 2, 5), "fghij\nk    ");
    EXPECT_EQ(screen_text(3, 3, 1, 7), "┌─────┐");
}

TEST_F(WindowTest, ClearBlanksTheInteriorAndHomesTheCursor) {
    WindowRecord* w = win_open(3, 3, 2, 5, 7, 1, 1, 15, 1, "T", 15, 1, "", 7, 1);
    win_printf(w, "abcde fgh");
    EXPECT_EQ(win_clear(w), 0);
    EXPECT_EQ(screen_text(3, 3, 4, 7), "┌──T──┐\n│     │\n│     │\n└─────┘");
    EXPECT_EQ(w->cursor_row, 0);
    EXPECT_EQ(w->cursor_col, 0);
    win_printf(w, "1\n2");
    // With 1 as the last argument the interior moves down: "1" goes to the second row, "2" is lost
    // and the top row becomes blank.
    EXPECT_EQ(win_scroll(w, 1, 1), 0);
    EXPECT_EQ(screen_text(4, 4, 2, 5), "     \n1    ");
}

struct Layout {
    int16_t top, left, rows, cols;
    int16_t bg;
    const char* text;
};
// With borders the three cover rows 2-11, 5-14 and 8-17 and columns 2-33, 10-41 and 20-51, so all
// of them meet in rows 8-11, columns 20-33. Different backgrounds make a cell restored from the
// wrong window show up.
constexpr Layout lowest = {2, 2, 8, 30, 1, "lowest window text"};
constexpr Layout middle = {5, 10, 8, 30, 2, "middle window, overlapping both"};
constexpr Layout highest = {8, 20, 8, 30, 4, "highest one"};

WindowRecord* open_layout(const Layout& l) {
    WindowRecord* w = win_open(l.top, l.left, l.rows, l.cols, 15, l.bg, 1, 15, l.bg, " W ", 15,
                               l.bg, "", 15, l.bg);
    win_printf(w, "%s", l.text);
    return w;
}

class WindowStackTest : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // Called again halfway through a test to build the reference screen, so both halves must begin
    // from the same desk and shadow setting. Shadows are set before the first window opens, so
    // that they apply to the whole stack.
    void start() {
        FreshTextwin::SetUp();
        word_wrap = 1;
        fill_desk();
        if (GetParam()) win_set_shadow(1, 8, 0, 0);
    }
};

TEST_P(WindowStackTest, ClosingTheMiddleWindowLeavesTheScreenAsIfItHadNeverBeenOpened) {
    start();
    WindowRecord* a = open_layout(lowest);
    WindowRecord* b = open_layout(middle);
    WindowRecord* c = open_layout(highest);
    ASSERT_EQ(win_close(b), 0);
    // A copy, taken before start() wipes the screen for the second half.
    const auto after_close = screen_cells();
    EXPECT_EQ(top_window, c);
    // Closing joins the neighbours in both directions; a broken link would surface only at a later
    // close or raise.
    EXPECT_EQ(c->below, a);
    EXPECT_EQ(a->above, c);

    start();
    open_layout(lowest);
    open_layout(highest);
    EXPECT_EQ(after_close, screen_cells());
}

TEST_P(WindowStackTest, RaisingTheBottomWindowBringsItInFrontAndKeepsTheOthers) {
    start();
    WindowRecord* a = open_layout(lowest);
    WindowRecord* b = open_layout(middle);
    WindowRecord* c = open_layout(highest);
    ASSERT_EQ(win_to_top(a), 0);
    const auto raised = screen_cells();
    EXPECT_EQ(top_window, a);
    EXPECT_EQ(a->below, c);
    EXPECT_EQ(c->below, b);
    EXPECT_EQ(b->below, nullptr);
    // Raising the window that is already on top succeeds and is no error.
    EXPECT_EQ(win_to_top(a), 0);

    // The reference opens the windows in the order the raise should leave them, bottom first:
    // middle, highest, lowest.
    start();
    open_layout(middle);
    open_layout(highest);
    open_layout(lowest);
    EXPECT_EQ(raised, screen_cells());
}

TEST_P(WindowStackTest, ClosingEveryWindowInAnyOrderRestoresTheDesk) {
    start();
    const auto desk = screen_cells();
    WindowRecord* a = open_layout(lowest);
    WindowRecord* b = open_layout(middle);
    WindowRecord* c = open_layout(highest);
    // The stack is now a, c, b from the bottom, so the closes below take the bottom window, then
    // the top one, then the last one left.
    ASSERT_EQ(win_to_top(b), 0);
    ASSERT_EQ(win_close(a), 0);
    ASSERT_EQ(win_close(b), 0);
    ASSERT_EQ(win_close(c), 0);
    EXPECT_EQ(screen_cells(), desk);
    EXPECT_EQ(top_window, nullptr);
}

TEST_P(WindowStackTest, CloseTheTopThenRaiseTheBottomThenCloseAll) {
    start();
    const auto desk = screen_cells();
    WindowRecord* a = open_layout(lowest);
    WindowRecord* b = open_layout(middle);
    WindowRecord* c = open_layout(highest);
    ASSERT_EQ(win_close(c), 0);
    // Only two windows remain, so the raise swaps them: b ends at the bottom with a directly above
    // it.
    ASSERT_EQ(win_to_top(a), 0);
    const auto raised = screen_cells();
    EXPECT_EQ(top_window, a);
    EXPECT_EQ(a->below, b);
    EXPECT_EQ(b->below, nullptr);
    EXPECT_EQ(b->above, a);
    ASSERT_EQ(win_close(a), 0);
    ASSERT_EQ(win_close(b), 0);
    EXPECT_EQ(screen_cells(), desk);
    EXPECT_EQ(top_window, nullptr);

    start();
    open_layout(middle);
    open_layout(lowest);
    EXPECT_EQ(raised, screen_cells());
}

// Bool() supplies false and true, so each WindowStackTest runs once without shadows and once with
// them.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutShadows, WindowStackTest, ::testing::Bool());

TEST_F(WindowTest, CloseAndRaiseRefuseWhatIsNotInTheStack) {
    EXPECT_EQ(win_close(nullptr), -1);
    EXPECT_EQ(win_to_top(nullptr), -1);
    WindowRecord* a = win_open(1, 1, 2, 2, 7, 0, 0, 7, 0, "", 7, 0, "", 7, 0);
    WindowRecord* b = win_open(1, 1, 2, 2, 7, 0, 0, 7, 0, "", 7, 0, "", 7, 0);
    // Breaking the link by hand imitates a record outside the stack: a null link above is valid
    // only for top_window. The link is restored afterwards, so the stack is whole again when the
    // test ends.
    a->above = nullptr;  // a window with nothing above it that is not the top one
    EXPECT_EQ(win_close(a), -1);
    a->above = b;
}

TEST_F(WindowTest, ShadowHooksMoveFromNoOpToShadowsOnce) {
    // The fixture has already called win_init(), so the reset is needed to see state 0. From there
    // win_init() leads to 1 and win_set_shadow() to 2; repeating either keeps the state, though a
    // repeated win_set_shadow() still replaces the colours.
    textwin_reset();
    EXPECT_EQ(hook_state, 0);
    win_init();
    EXPECT_EQ(hook_state, 1);
    win_init();
    EXPECT_EQ(hook_state, 1);
    win_set_shadow(3, 8, 0, 0xB0);
    EXPECT_EQ(hook_state, 2);
    EXPECT_EQ(shadow_style, 3);
    EXPECT_EQ(shadow_char, 0xB0);
    win_set_shadow(1, 7, 1, 0);
    EXPECT_EQ(hook_state, 2);
    EXPECT_EQ(shadow_fg, 7);
    EXPECT_EQ(shadow_create(0, 0, 1, 1, nullptr), 0);
    shadow_destroy(nullptr);
}

TEST_F(WindowTest, BoxesDrawWithAnyCharacterAndOneColumnBoxesHaveEdges) {
    // The corners are inclusive, unlike the sizes given to win_open: rows 1 to 3 and columns 1 to
    // 4 make a 3 x 4 box. A style of -1 draws single lines, -2 double ones, and a positive value
    // is the character to draw with.
    box_draw(1, 1, 3, 4, 7, 0, -1);
    EXPECT_EQ(screen_text(1, 1, 3, 4), "┌──┐\n│  │\n└──┘");
    box_draw(1, 10, 2, 13, 7, 0, -2);
    EXPECT_EQ(screen_text(1, 10, 2, 4), "╔══╗\n╚══╝");
    box_draw(5, 1, 7, 3, 7, 0, '*');
    EXPECT_EQ(screen_text(5, 1, 3, 3), "***\n* *\n***");
    // Such a box is two cells wide on the screen: it also writes to column 6, one past the right
    // edge it was given.
    box_draw(10, 5, 11, 5, 7, 0, '#');                // left and right coincide
    EXPECT_EQ(screen_text(10, 5, 2, 3), "## \n## ");  // one edge cell, right of the corner
    frame_draw(15, 0, 16, 1, 14, 1, 0);
    EXPECT_EQ(screen_text(15, 0, 2, 3), "┌┐ \n└┘ ");
    EXPECT_EQ(attr_at(15, 0), 0x1E);
}

}  // namespace
}  // namespace tambrix
