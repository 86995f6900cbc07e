/*
 * Checks the shadow a window casts: which cells it covers, when it is refused, and that hiding or
 * closing restores the screen. Most tests choose a style with win_set_shadow and then open a
 * window; two call shadow_make directly on a hand-filled ShadowContext. The state field is 1 while
 * the shadow is shown, 2 while it is hidden with its owner, 3 when it would leave the screen and 0
 * when none was made.
 */
#include "textwin/shadow.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

class ShadowTest : public FreshTextwin {
protected:
    void SetUp() override {
        FreshTextwin::SetUp();
        word_wrap = 1;
        // Letters everywhere, so a recolouring that kept the characters shows.
        for (int i = 0; i < 2000; ++i) {
            pc.text_memory[i * 2] = static_cast<uint8_t>('a' + i % 26);
            pc.text_memory[i * 2 + 1] = 0x1E;
        }
    }
};

TEST_F(ShadowTest, QuestionWindowGetsBothStripsInDarkGreyWithCharactersKept) {
    const auto before = screen_cells();
    win_set_shadow(1, 8, 0, 0);
    // The size is the interior's, and the border adds a cell on each side: 4 by 72 from (15, 3)
    // covers rows 15-20 and columns 3-76. The shadow then takes row 21, columns 5-78, and columns
    // 77-78 of rows 16-20.
    WindowRecord* w = win_open(15, 3, 4, 72, 1, 7, 1, 1, 7, "", 1, 7, "", 1, 7);
    ASSERT_NE(w->shadow, nullptr);
    EXPECT_EQ(w->shadow->state, 1);
    for (int r = 14; r <= 22; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool strip = r == 21 && c >= 5 && c <= 78;
            const bool column = (c == 77 || c == 78) && r >= 16 && r <= 20;
            const bool window = r >= 15 && r <= 20 && c >= 3 && c <= 76;
            if (window) continue;
            SCOPED_TRACE(testing::Message() << "row " << r << " col " << c);
            EXPECT_EQ(attr_at(r, c), strip || column ? 0x08 : 0x1E);
            EXPECT_EQ(char_at(r, c), before[(r * 80 + c) * 2]);
        }
    }
    EXPECT_EQ(win_close(w), 0);
    EXPECT_EQ(screen_cells(), before);
}

TEST_F(ShadowTest, FullScreenWindowCastsNoShadowAndLeavesNoTrace) {
    const auto before = screen_cells();
    win_set_shadow(1, 8, 0, 0);
    // 23 by 78 plus the border is the whole 25 by 80 screen, so the shadow has nowhere to go. The
    // window still opens, and its shadow record keeps the side while drawing nothing.
    WindowRecord* w = win_open(0, 0, 23, 78, 7, 1, 1, 7, 1, " EWMA Simulations ", 7, 1, "", 7, 1);
    EXPECT_EQ(w->shadow->state, 3);
    EXPECT_EQ(w->shadow->side, 1);
    EXPECT_EQ(win_close(w), 0);
    EXPECT_EQ(screen_cells(), before);
}

TEST_F(ShadowTest, SwappingTheOwnerOutAndInKeepsTheShadowShown) {
    win_set_shadow(1, 8, 0, 0);
    WindowRecord* w = win_open(15, 3, 4, 72, 1, 7, 1, 1, 7, "", 1, 7, "", 1, 7);
    const auto shown = screen_cells();
    // The first swap hides window and shadow, the second brings both back. Another round shows
    // that the saved cells survive being exchanged.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(win_swap(w), 0);
        EXPECT_EQ(w->shadow->state, 2);
        EXPECT_EQ(attr_at(21, 5), 0x1E);
        EXPECT_EQ(win_swap(w), 0);
        EXPECT_EQ(w->shadow->state, 1);
        EXPECT_EQ(screen_cells(), shown);
    }
}

struct Rect {
    int top, left, bottom, right;
};

struct SideCase {
    int16_t side;
    Rect strip;   // top > bottom: none
    Rect column;  // top > bottom: none
};

TEST_F(ShadowTest, EachSidePaintsItsTwoStrips) {
    // Owner at (10, 20), 5 rows by 10 columns, border included.
    constexpr Rect none = {1, 0, 0, 0};
    // clang-format off
    const SideCase cases[] = {
        {1, {15, 22, 15, 31}, {11, 30, 14, 31}},
        {2, {15, 22, 15, 27}, none},
        {3, {15, 18, 15, 27}, {11, 18, 14, 19}},
        {4, none,             {11, 18, 13, 19}},
        {5, {9, 18, 9, 27},   {10, 18, 13, 19}},
        {6, {9, 22, 9, 27},   none},
        {7, {9, 22, 9, 31},   {10, 30, 13, 31}},
        {8, none,             {11, 30, 13, 31}},
    };
    // clang-format on
    for (const SideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side);
        SetUp();
        const auto before = screen_cells();
        // The desk holds only letters, so a cell with character 0xB0 and foreground 0 on
        // background 7, 0x70, was painted by the shadow.
        win_set_shadow(c.side, 0, 7, 0xB0);
        // Border 0, so 5 by 10 is the full size: rows 10-14, columns 20-29.
        WindowRecord* w = win_open(10, 20, 5, 10, 7, 1, 0, 7, 1, "", 7, 1, "", 7, 1);
        std::set<std::pair<int, int>> expected;
        for (const Rect& r : {c.strip, c.column}) {
            for (int row = r.top; row <= r.bottom; ++row) {
                for (int col = r.left; col <= r.right; ++col) expected.insert({row, col});
            }
        }
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                if (row >= 10 && row < 15 && col >= 20 && col < 30) continue;
                const bool painted = char_at(row, col) == 0xB0 && attr_at(row, col) == 0x70;
                // Works both ways: an expected cell left unpainted fails, and so does a painted
                // cell that was not expected.
                EXPECT_EQ(painted, expected.count({row, col}) == 1) << row << "," << col;
            }
        }
        EXPECT_EQ(win_close(w), 0);
        EXPECT_EQ(screen_cells(), before);
    }
}

TEST_F(ShadowTest, RefusalsLeaveTheOwnerWithoutAShadow) {
    struct Case {
        int16_t style, top, left, height, width, status, state;
    };
    // The strip of style 2 is the width less 4, so width 4 leaves nothing; the column of style 4
    // is the height less 2, so height 2 leaves nothing. In the style 1 case the owner ends at
    // column 78, which puts the far shadow column at 78 + 2 = 80.
    const Case cases[] = {
        {2, 5, 5, 3, 4, -4, 0},   // below, four columns wide: too small
        {4, 5, 5, 2, 9, -4, 0},   // left, two rows high: too small
        {5, 0, 5, 3, 9, -2, 3},   // above left at row 0: the row above is -1
        {1, 5, 70, 3, 9, -2, 3},  // below right: column 80
        {3, 5, 1, 3, 9, -2, 3},   // below left: column -1
        {0, 5, 5, 3, 9, -3, 0},   // no shadow style
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        const auto before = screen_cells();
        shadow_style = c.style;
        shadow_fg = 8;
        ShadowContext ctx{};
        ctx.top = c.top;
        ctx.left = c.left;
        ctx.height = c.height;
        ctx.width = c.width;
        EXPECT_EQ(shadow_make(&ctx), c.status);
        EXPECT_EQ(ctx.state, c.state);
        EXPECT_EQ(screen_cells(), before);
        // Toggling a refused shadow must leave the screen alone, and shadow_free must accept a
        // context whose shadow was never made.
        shadow_toggle(&ctx);
        EXPECT_EQ(screen_cells(), before);
        shadow_free(&ctx);
        EXPECT_EQ(ctx.strip_buffer, nullptr);
        EXPECT_EQ(ctx.column_buffer, nullptr);
    }
}

// Shadows that reach exactly the screen's last column, last row, first column or first row fit.
TEST_F(ShadowTest, ShadowsAtTheScreensEdgesFit) {
    struct Case {
        int16_t style, top, left, height, width;
        int edge_row, edge_col;  // a cell the shadow must paint, on the edge
    };
    const Case cases[] = {
        {1, 5, 69, 3, 9, 7, 79},  // below right: far column 79
        {1, 20, 5, 4, 9, 24, 9},  // below right: strip on row 24
        {3, 5, 2, 3, 9, 7, 0},    // below left: column 0
        {5, 1, 5, 3, 9, 0, 5},    // above left: row 0
        {8, 5, 70, 3, 8, 6, 79},  // right: far column 79
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " at " << c.top << "," << c.left);
        SetUp();
        const auto before = screen_cells();
        win_set_shadow(c.style, 0, 7, 0xB0);
        // Sizes in the table include the border and win_open's do not, hence the 2 taken off each.
        // In the first case the owner covers columns 69-77, so the shadow takes 78-79, the last
        // two on the screen.
        WindowRecord* w =
            win_open(c.top, c.left, static_cast<int16_t>(c.height - 2),
                     static_cast<int16_t>(c.width - 2), 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->shadow, nullptr);
        EXPECT_EQ(w->shadow->state, 1);
        EXPECT_EQ(char_at(c.edge_row, c.edge_col), 0xB0);
        EXPECT_EQ(win_close(w), 0);
        EXPECT_EQ(screen_cells(), before);
    }
}

TEST_F(ShadowTest, NoMemoryForTheSecondStripFreesTheFirst) {
    shadow_style = 1;
    ShadowContext ctx{};
    ctx.top = 5;
    ctx.left = 5;
    ctx.height = 3;
    ctx.width = 9;
    // The first buffer is granted and the second refused. The context must then hold no strip
    // pointer, as if nothing had been made.
    alloc_failures_after = 1;
    EXPECT_EQ(shadow_make(&ctx), -1);
    EXPECT_EQ(ctx.state, 0);
    EXPECT_EQ(ctx.strip_buffer, nullptr);
}

}  // namespace
}  // namespace tambrix
