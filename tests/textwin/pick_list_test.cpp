/*
 * Runs the pick list on scripted keys over a desk of known cells, then checks its result, the
 * screen it showed while open, its beeps and that closing put every cell back. The script has to
 * be queued before the call, because the call returns only when the list has closed or refused to
 * open. Expected pages are built by small helpers from the first item shown and the bar's row, and
 * compared with the last recorded wait. Table-driven tests repeat the fixture's set-up for each
 * case, so that every case starts from the same desk.
 */
#include "textwin/pick_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/bios_keyboard.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// A key is a BIOS key word, with the scan code in the high byte and the character in the low one:
// 0x3920 carries 20h, the space.
constexpr uint16_t key_space = 0x3920;
constexpr uint16_t key_ctrl_a = 0x1E01;
constexpr uint16_t key_a = 0x1E61;
constexpr uint16_t key_g = 0x2267;
constexpr uint16_t key_l = 0x266C;
constexpr uint16_t key_z = 0x2C7A;

// Keeps a copy of the desk from before the list opens, the reference for every restoration check.
class PickListTest : public FreshTextwin {
protected:
    void SetUp() override {
        FreshTextwin::SetUp();
        fill_desk();
        // The copy has to follow the fill, or the checks would compare against a desk that was
        // never on the screen when the list opened.
        desk_ = screen_cells();
    }
    // Types the keys, then Enter after a pause in which the screen is looked at: the result is
    // the item the bar was on, and looked() the screen at that moment.
    static int16_t pick_after(std::initializer_list<uint16_t> keys,
                              const std::vector<const char*>& items, int16_t visible,
                              int16_t border = -2, const char* title = "Files",
                              int16_t title_below = 0) {
        fe().type_keys(keys);
        fe().quiet_polls(1);
        fe().type_key(key_enter);
        // The item count comes from the vector, so a visible count above its size is refused with
        // -1 instead of showing blank rows.
        return pick_list(2, 30, items.data(), static_cast<int16_t>(items.size()), visible, 0, 7,
                         border, title, title_below);
    }
    // The reference points into the recorded waits, so read it before the next set-up or list, and
    // only after a list that did wait.
    static const ScreenSnapshot& looked() { return fe().waits.back(); }
    static int beeps() {
        int n = 0;
        // The comparison adds 1 for a 500 Hz tone and 0 for another, so other sounds do not count
        // as beeps.
        for (int hz : fe().tones_hz) n += hz == 500;
        return n;
    }
    ScreenCells desk_{};
};

std::vector<const char*> numbered(int n) {
    // The returned pointers refer to these strings, which must outlive the call. The next call
    // clears them, so use one list of items before asking for another.
    static std::vector<std::string> texts;
    texts.clear();
    for (int i = 0; i < n; ++i) {
        char t[16];
        std::snprintf(t, sizeof t, "item%02d", i);
        texts.push_back(t);
    }
    // Pointers are taken only once all the strings are in: a growing vector may move them, and
    // short strings keep their characters inside the object.
    std::vector<const char*> items;
    for (const std::string& t : texts) items.push_back(t.c_str());
    return items;
}

// One hex digit per cell of a snapshot: the background nibble.
std::string bg_of(const ScreenSnapshot& s, int top, int left, int rows, int cols) {
    // The attribute is the odd byte of a cell and its high nibble the background, so 0x70 gives 7,
    // the panel, and 0x07 gives 0, the bar.
    std::string out;
    for (int r = top; r < top + rows; ++r) {
        if (r != top) out.push_back('\n');
        for (int c = left; c < left + cols; ++c)
            out.push_back("0123456789ABCDEF"[s.cells[(r * 80 + c) * 2 + 1] >> 4]);
    }
    return out;
}

// The panel of numbered items at (2, 30) with a double box, title "Files" on top, the page
// starting at `first` and the bar on item row `bar`: the text and the background picture.
std::string page_text(int first, int visible) {
    // The panel is eight columns wide, six for an item such as item07 and two for the box. The
    // five letters of the title leave one column of the top border to fill.
    std::string s = "╔Files═╗";
    for (int i = 0; i < visible; ++i) {
        char row[8];
        std::snprintf(row, sizeof row, "item%02d", first + i);
        s += std::string("\n║") + row + "║";
    }
    return s + "\n╚══════╝";
}
std::string page_bg(int bar, int visible) {
    // The bar covers the six inner columns and leaves the box alone: bar 0 of one visible row
    // gives 77777777, 70000007, 77777777.
    std::string s = "77777777";
    for (int i = 0; i < visible; ++i) s += i == bar ? "\n70000007" : "\n77777777";
    return s + "\n77777777";
}

TEST_F(PickListTest, CursorKeysMoveTheBarAndPageThroughTheList) {
    struct Case {
        // In each case the chosen index equals first + bar. For example, End in 30 items shows the
        // page from 20, four Ups reach item 25 on row 5, and PgUp then gives item 15 with the page
        // from 10 and the bar still on row 5.
        const char* what;
        int count, visible;
        std::initializer_list<uint16_t> keys;
        int16_t chosen;
        int first, bar, beeps;
    };
    // Up and Down wrap inside the visible page, not round the whole list: after End in 20 items,
    // Down goes to item 10 at the top of that page. In the middle of the list they scroll by one,
    // so the tenth Down from item 0 makes item 1 the top row.
    const uint16_t d = key_down, u = key_up;
    // clang-format off
    const Case cases[] = {
        {"one item: Up stays",                  1, 1, {u},                          0, 0, 0, 0},
        {"one item: Down stays",                1, 1, {d},                          0, 0, 0, 0},
        {"one item: paging beeps",              1, 1, {key_pgup, key_pgdn},         0, 0, 0, 2},
        {"list that fits: PgDn beeps",          5, 5, {key_pgdn},                   0, 0, 0, 1},
        {"Down within the page",               20, 10, {d, d, d},                   3, 0, 3, 0},
        {"Down ten times scrolls by one",      20, 10, {d, d, d, d, d, d, d, d, d, d}, 10, 1, 9, 0},
        {"space is Down",                      20, 10, {key_space, key_space},      2, 0, 2, 0},
        {"Up on the first item wraps in page", 20, 10, {u},                         9, 0, 9, 0},
        {"Up at the top of a later page",      20, 10, {key_end, u, u, u, u, u, u, u, u, u, u}, 9, 9, 0, 0},
        {"Down on the last item wraps",        20, 10, {key_end, d},               10, 10, 0, 0},
        {"PgUp from item 15 goes to 0",        20, 10, {key_end, u, u, u, u, key_pgup}, 0, 0, 0, 0},
        {"PgUp keeps the bar's row",           30, 10, {key_end, u, u, u, u, key_pgup}, 15, 10, 5, 0},
        {"PgUp at item 0 does nothing",        20, 10, {key_pgup},                  0, 0, 0, 0},
        {"PgDn near the end goes to the last", 20, 10, {d, d, d, key_pgdn},        19, 10, 9, 0},
        {"PgDn keeps the bar's row",           30, 10, {d, d, key_pgdn},           12, 10, 2, 0},
        {"PgDn on the last item does nothing", 30, 10, {key_end, key_pgdn},        29, 20, 9, 0},
        {"Home",                               20, 10, {key_end, key_home},         0, 0, 0, 0},
        {"End",                                20, 10, {key_end},                  19, 10, 9, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest runs the set-up once per test, not once per table row, so the loop has to
        // call it itself.
        SetUp();
        const int16_t chosen =
            pick_after(c.keys, numbered(c.count), static_cast<int16_t>(c.visible));
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(screen_text(looked(), 2, 30, c.visible + 2, 8), page_text(c.first, c.visible));
        EXPECT_EQ(bg_of(looked(), 2, 30, c.visible + 2, 8), page_bg(c.bar, c.visible));
        // Paging beeps when the whole list fits on one page. At either end of a longer list it
        // does nothing and stays silent.
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_EQ(screen_cells(), desk_);
    }
}

// Paging decides by `sel` + V > N - V and `sel` < 2V: each side of both boundaries.
TEST_F(PickListTest, PagingAtExactlyTwiceTheVisibleCount) {
    struct Case {
        const char* what;
        int count;
        std::initializer_list<uint16_t> keys;
        int16_t chosen;
        int first, bar;
    };
    // With 10 visible of 20 items and indexes from 0, PgDn at item 0 compares 10 > 10 and moves a
    // page, while at item 1 it compares 11 > 10 and jumps to item 19. PgUp at item 19 is below 20
    // and goes to 0, but at item 20 it moves back ten.
    const uint16_t d = key_down;
    // clang-format off
    const Case cases[] = {
        {"PgDn from the top: item 11 on the top row",    20, {key_pgdn},                   10, 10, 0},
        {"PgDn from the second item: the last item",     20, {d, key_pgdn},                19, 10, 9},
        {"PgUp from item 20: the first page",            20, {key_end, key_pgup},           0,  0, 0},
        {"PgUp from item 21 of 30 pages back by ten",    30, {key_pgdn, key_pgdn, key_pgup}, 10, 10, 0},
        {"PgDn from item 11 of 30 to item 21",           30, {key_pgdn, key_pgdn},         20, 20, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(pick_after(c.keys, numbered(c.count), 10), c.chosen);
        EXPECT_EQ(screen_text(looked(), 2, 30, 12, 8), page_text(c.first, 10));
        EXPECT_EQ(bg_of(looked(), 2, 30, 12, 8), page_bg(c.bar, 10));
        EXPECT_EQ(screen_cells(), desk_);
    }
}

// The key character is upper-cased by taking 20h off codes above 5Ah: the letters at both ends
// of the alphabet reach their items, and the characters just outside it reach nothing.
TEST_F(PickListTest, FirstLettersAtTheEdgesOfTheAlphabet) {
    // The first letters are the two ends of the alphabet and one from the middle. The middle item
    // is where the bar waits, so neither end can be reached by a key that does nothing.
    const std::vector<const char*> items = {"apple", "Mango", "zebra"};
    struct Case {
        uint16_t key;
        int16_t chosen;
        int beeps;
    };
    // Subtracting 20h turns 7Bh into 5Bh and 60h into 40h, both just outside the letters, and 5Bh
    // into 3Bh. Such keys leave the bar on item 1 and beep once.
    const Case cases[] = {
        {0x2C5A /* Z */, 2, 0}, {0x2C7A /* z */, 2, 0}, {0x1E41 /* A */, 0, 0},
        {0x1E61 /* a */, 0, 0}, {0x273A /* : */, 1, 1}, {0x0340 /* @ */, 1, 1},
        {0x1A5B /* [ */, 1, 1}, {0x1A7B /* { */, 1, 1}, {0x2960 /* ` */, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        // Down moves the bar off item 0 first, otherwise a key that found apple would look the
        // same as an ignored one.
        EXPECT_EQ(pick_after({key_down, c.key}, items, 3), c.chosen);
        EXPECT_EQ(beeps(), c.beeps);
    }
}

TEST_F(PickListTest, PanelGeometryFollowsBorderAndTitlePlace) {
    struct Case {
        const char* what;
        int16_t border;
        const char* title;
        int16_t below;
        std::string text, background;
    };
    // The inner width is that of the longest item or the title, whichever is greater: Alpha gives
    // 5, Longer gives 6, and a box adds two columns. A boxed title is written into the border,
    // while without a box it takes a row of its own, so three items need four rows.
    const Case cases[] = {
        {"double box, title on top", -2, "Ttl", 0, "╔═Ttl═╗\n║Alpha║\n║Be   ║\n║Gamma║\n╚═════╝",
         "7777777\n7000007\n7777777\n7777777\n7777777"},
        {"single box, title below", -1, "Ttl", 1, "┌─────┐\n│Alpha│\n│Be   │\n│Gamma│\n└─Ttl─┘",
         "7777777\n7000007\n7777777\n7777777\n7777777"},
        {"box of a character, no title", '+', "", 0, "+++++++\n+Alpha+\n+Be   +\n+Gamma+\n+++++++",
         "7777777\n7000007\n7777777\n7777777\n7777777"},
        {"no box, title on top", 0, "Ttl", 0, " Ttl \nAlpha\nBe   \nGamma",
         "77777\n00000\n77777\n77777"},
        {"no box, title below", 0, "Ttl", 1, "Alpha\nBe   \nGamma\n Ttl ",
         "00000\n77777\n77777\n77777"},
        {"no box, no title", 0, "", 0, "Alpha\nBe   \nGamma", "00000\n77777\n77777"},
        {"title longer than the items", -2, "Longer", 0,
         "╔Longer╗\n║Alpha ║\n║Be    ║\n║Gamma ║\n╚══════╝",
         "77777777\n70000007\n77777777\n77777777\n77777777"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Both sizes come from the expected pictures: four newlines make five rows. The width is
        // taken from the background picture, which has one byte per cell, because a box glyph in
        // the text takes three bytes in UTF-8.
        const std::size_t rows = std::count(c.text.begin(), c.text.end(), '\n') + 1;
        const std::size_t cols = c.background.find('\n');
        EXPECT_EQ(pick_after({}, {"Alpha", "Be", "Gamma"}, 3, c.border, c.title, c.below), 0);
        EXPECT_EQ(screen_text(looked(), 2, 30, static_cast<int>(rows), static_cast<int>(cols)),
                  c.text);
        EXPECT_EQ(bg_of(looked(), 2, 30, static_cast<int>(rows), static_cast<int>(cols)),
                  c.background);
        // Nothing outside the panel is touched.
        for (int cell = 0; cell < 2000; ++cell) {
            // Cell 190 is row 2, column 30, the panel's top left corner.
            const int r = cell / 80, col = cell % 80;
            if (r >= 2 && r < 2 + static_cast<int>(rows) && col >= 30 &&
                col < 30 + static_cast<int>(cols))
                continue;
            // An assertion that ends the test keeps one stray panel from reporting hundreds of
            // cells.
            ASSERT_EQ(looked().cells[cell * 2], desk_[cell * 2]) << r << "," << col;
            ASSERT_EQ(looked().cells[cell * 2 + 1], desk_[cell * 2 + 1]) << r << "," << col;
        }
    }
}

TEST_F(PickListTest, LettersMoveTheBarWhenEveryItemBeginsDifferently) {
    struct Case {
        const char* what;
        std::vector<const char*> items;
        std::initializer_list<uint16_t> keys;
        int16_t result;
        int beeps;
    };
    const std::vector<const char*> abc = {"alpha", "Beta", "  gamma"};
    const std::vector<const char*> twelve = {"A", "B", "C", "D", "E", "F",
                                             "G", "H", "I", "J", "K", "L"};
    // Two of these begin with A once case is ignored, which turns letter selection off for the
    // whole list, even for the b of beta.
    const std::vector<const char*> alike = {"alpha", "Able", "beta"};
    std::vector<const char*> to_zulu;  // 26 items, a page of 10 at a time
    for (const char* item :
         {"alpha",  "bravo",   "charlie", "delta",  "echo",   "foxtrot", "golf",
          "hotel",  "india",   "juliett", "kilo",   "lima",   "mike",    "november",
          "oscar",  "papa",    "quebec",  "romeo",  "sierra", "tango",   "uniform",
          "victor", "whiskey", "xray",    "yankee", "Zulu"})
        to_zulu.push_back(item);
    // Results below zero tell how the list closed: -1 for Escape, -2 for a rejected key while
    // letters are in use. With two items alike the same control key only beeps and the list stays
    // open until Enter.
    const Case cases[] = {
        {"z, the last letter, reaches Zulu on the last page", to_zulu, {key_z, key_enter}, 25, 0},
        {"and a, back on the first", to_zulu, {key_z, key_a, key_enter}, 0, 0},
        {"a letter goes to its item, blanks skipped", abc, {key_g, key_enter}, 2, 0},
        {"lower and upper case alike", abc, {key_g, key_a, key_enter}, 0, 0},
        {"a letter no item begins with beeps", abc, {key_z, key_enter}, 0, 1},
        {"a rejected control key closes with -2", abc, {key_ctrl_a}, -2, 1},
        {"a letter turns to the page of its item", twelve, {key_l, key_enter}, 11, 0},
        {"two items alike: letters only beep", alike, {key_a, key_down, key_enter}, 1, 1},
        {"two items alike: a rejected key is ignored", alike, {key_ctrl_a, key_enter}, 0, 1},
        {"Escape", abc, {key_down, key_esc}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The closing key is part of each script, since some cases end with Escape or a rejected
        // key and pick_after would add an Enter.
        fe().type_keys(c.keys);
        // A page of more rows than items would be refused, so short lists show all their items.
        const int16_t visible = static_cast<int16_t>(std::min<std::size_t>(c.items.size(), 10));
        EXPECT_EQ(pick_list(2, 30, c.items.data(), static_cast<int16_t>(c.items.size()), visible, 0,
                            7, -2, "", 0),
                  c.result);
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_EQ(screen_cells(), desk_);
    }
    // The page turned to starts with the item, unless that would run past the end of the list.
    SetUp();
    // L is item 11 of 12. A page starting there would run past the end, so it starts at 12 - 10 =
    // 2, the C, and the bar lands on the last row.
    EXPECT_EQ(pick_after({key_l}, twelve, 10, -2, "", 0), 11);
    EXPECT_EQ(screen_text(looked(), 3, 31, 10, 1), "C\nD\nE\nF\nG\nH\nI\nJ\nK\nL");
    EXPECT_EQ(bg_of(looked(), 3, 31, 10, 1), "7\n7\n7\n7\n7\n7\n7\n7\n7\n0");
    SetUp();
    static const char* const alphabet[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                           "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                           "S", "T", "U", "V", "W", "X", "Y", "Z"};
    constexpr uint16_t key_m = 0x326D;
    // M is item 12 of 26, and 12 + 10 stays within the list, so M itself heads the page with the
    // bar on the top row.
    EXPECT_EQ(
        pick_after({key_m}, std::vector<const char*>(std::begin(alphabet), std::end(alphabet)), 10,
                   -2, "", 0),
        12);
    EXPECT_EQ(screen_text(looked(), 3, 31, 10, 1), "M\nN\nO\nP\nQ\nR\nS\nT\nU\nV");
    EXPECT_EQ(bg_of(looked(), 3, 31, 10, 1), "0\n7\n7\n7\n7\n7\n7\n7\n7\n7");
}

TEST_F(PickListTest, ClosingRestoresEveryCellIncludingTheShadowAndTheCursor) {
    // With the shadow on, the list also changes cells outside its panel, and closing has to bring
    // those back as well.
    win_set_shadow(1, 8, 0, 0);
    scr_set_cursor(20, 5);
    int16_t depth_inside = -1;
    fe().type_keys({key_down, key_down});
    // This runs once the two Downs are used up and the list is still open. It is the moment to
    // read the depth, which is 0 again after the call, and it supplies the Escape that ends the
    // list.
    fe().on_exhausted = [&] {
        depth_inside = pick_depth;
        fe().type_key(key_esc);
    };
    // Ten items and a box fill rows 7 to 18, and the nine letters of the title plus the box fill
    // columns 8 to 18.
    EXPECT_EQ(pick_list(7, 8, numbered(20).data(), 20, 10, 0, 7, -2, "FileNames", 0), -1);
    // While open: the cursor hidden, the shadow below and right of the panel.
    const ScreenSnapshot& open = looked();
    EXPECT_FALSE(open.cursor_visible);
    EXPECT_EQ(depth_inside, 1);
    EXPECT_EQ(open.cells[(19 * 80 + 10) * 2 + 1], 0x08);  // the strip under rows 7-18
    EXPECT_EQ(open.cells[(8 * 80 + 19) * 2 + 1], 0x08);   // the column right of columns 8-18
    // Column 21 lies beyond the shadow and must keep the desk's attribute even while the list is
    // open.
    EXPECT_EQ(open.cells[(8 * 80 + 21) * 2 + 1], desk_[(8 * 80 + 21) * 2 + 1]);
    // Afterwards: all of page 0 as it was, the cursor back where it was and visible.
    EXPECT_EQ(screen_cells(), desk_);
    EXPECT_EQ(pick_depth, 0);
    EXPECT_EQ(pc.video.cursor_row[0], 20);
    EXPECT_EQ(pc.video.cursor_col[0], 5);
    EXPECT_TRUE(pc_snapshot().cursor_visible);
    // The cursor's shape has to come back too, not just its place.
    EXPECT_EQ(pc.video.cursor_start, 6);
    EXPECT_EQ(pc.video.cursor_end, 7);
}

TEST_F(PickListTest, RefusesWithoutMemoryOrRoomAndLeavesTheScreenAlone) {
    const std::vector<const char*> items = {"one", "two"};
    struct Case {
        const char* what;
        int failures_after;
        int16_t top, left, visible;
    };
    // failures_after is how many allocations succeed before one fails, and -1 means none fails.
    // Both misplaced panels overrun by exactly one cell: four rows from row 22 reach row 25 of 0
    // to 24, and five columns from column 76 reach column 80 of 0 to 79.
    const Case cases[] = {
        {"no memory for the key characters", 0, 2, 2, 2},
        {"no memory for the save buffer", 1, 2, 2, 2},
        {"panel below the screen", -1, 22, 2, 2},
        {"panel right of the screen", -1, 2, 76, 2},
        {"more rows than items", -1, 2, 2, 3},
        {"no rows", -1, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // If a list opened after all, this Enter would close it with item 0 and the test would
        // fail on the result instead of waiting for a key.
        fe().type_key(key_enter);
        // Armed just before the call, so that nothing in the set-up can use up the count.
        alloc_failures_after = c.failures_after;
        EXPECT_EQ(pick_list(c.top, c.left, items.data(), 2, c.visible, 0, 7, -2, "", 0), -1);
        EXPECT_EQ(screen_cells(), desk_);
        // A refused list must not leave the depth raised, as no close follows to lower it.
        EXPECT_EQ(pick_depth, 0);
        EXPECT_TRUE(pc_snapshot().cursor_visible);
        EXPECT_TRUE(fe().waits.empty());  // no key was read
    }
}

}  // namespace
}  // namespace tambrix
