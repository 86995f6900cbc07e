/*
 * Opens popup boxes on a simulated text screen and checks their animation, finished look, cursor
 * bounds, refusals and closing. The fixture fills the screen with a desk pattern, copies it to
 * desk_, then attaches a recorder that stores a snapshot per presented picture. Tests compare the
 * snapshots and the live screen with desk_, so a stray cell shows even if a later frame covers it.
 */
#include "textwin/popup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/frontend.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// Keeps every picture the PC shows, so the animation can be watched frame by frame.
class FrameRecorder : public HeadlessFrontend {
public:
    // Ignores the state passed in and copies the screen at this moment, so frames grows by one per
    // present.
    void present(const PcState&) override { frames.push_back(pc_snapshot()); }
    std::vector<ScreenSnapshot> frames;
};

class PopupTest : public FreshTextwin {
protected:
    // Two tests call this again for each case, so frames left by the case before must be dropped
    // and desk_ taken afresh.
    void SetUp() override {
        FreshTextwin::SetUp();
        fill_desk();
        desk_ = screen_cells();
        recorder_.frames.clear();
        pc_attach(recorder_);
    }
    // recorder_ dies with the fixture, so the PC needs another front end before then.
    void TearDown() override { pc_attach(headless_frontend()); }
    // The cells of a snapshot outside a rectangle that differ from the desk.
    int changed_outside(const ScreenSnapshot& s, int top, int left, int bottom, int right) const {
        int n = 0;
        for (int i = 0; i < 2000; ++i) {
            const int r = i / 80, c = i % 80;
            if (r >= top && r <= bottom && c >= left && c <= right) continue;
            // Character and attribute bytes are compared together and the result is 0 or 1, so a
            // cell that differs in both counts once.
            n += s.cells[i * 2] != desk_[i * 2] || s.cells[i * 2 + 1] != desk_[i * 2 + 1];
        }
        return n;
    }
    ScreenCells desk_{};
    FrameRecorder recorder_;
};

PopupRecord* chooser_box() { return popup_open(4, 23, 8, 67, -2, 7, 4, 7, 4); }

TEST_F(PopupTest, ChooserBoxExplodesFromNearItsCentreFrameByFrame) {
    const uint64_t start_ms = fake_clock().ms;
    PopupRecord* p = chooser_box();
    ASSERT_NE(p, nullptr);
    // A reference, not a copy: after the clear below, f holds the closing frames.
    const std::vector<ScreenSnapshot>& f = recorder_.frames;
    ASSERT_EQ(f.size(), 23u);
    // Paced by the PC's clock, not by the host's.
    EXPECT_EQ(fake_clock().ms - start_ms, 23u * popup_frame_ms);
    // The first frame is the single cell (5, 44); a one-column box draws its edge run beside it.
    EXPECT_EQ(screen_text(f[0], 5, 44, 1, 2), "╝═");
    EXPECT_EQ(changed_outside(f[0], 5, 44, 5, 45), 0);
    // The right edge goes from column 44 in frame 0 to 45 here and 66 in frame 22. Column 67 is
    // reached only by the finished box, after the last recorded frame.
    EXPECT_EQ(screen_text(f[1], 4, 43, 3, 3), "╔═╗\n║ ║\n╚═╝");
    EXPECT_EQ(changed_outside(f[1], 4, 43, 6, 45), 0);
    // The last frame spans columns 23-66 and rows 4-8.
    EXPECT_EQ(screen_text(f[22], 4, 66, 5, 1), "╗\n║\n║\n║\n╝");
    EXPECT_EQ(screen_text(f[22], 8, 23, 1, 1), "╚");
    EXPECT_EQ(changed_outside(f[22], 4, 23, 8, 66), 0);
    for (const ScreenSnapshot& s : f) EXPECT_EQ(changed_outside(s, 4, 23, 8, 67), 0);

    // 45 columns less two for the frame leaves 43. Frame characters take several bytes in UTF-8,
    // so their runs are appended as strings.
    const std::string edge(43, ' ');
    std::string top = "╔", bottom = "╚";
    for (int i = 0; i < 43; ++i) top += "═", bottom += "═";
    EXPECT_EQ(screen_text(4, 23, 5, 45),
              top + "╗\n║" + edge + "║\n║" + edge + "║\n║" + edge + "║\n" + bottom + "╝");
    EXPECT_EQ(fg_picture(4, 23, 5, 45), std::string(45, '7') + "\n" + std::string(45, '7') + "\n" +
                                            std::string(45, '7') + "\n" + std::string(45, '7') +
                                            "\n" + std::string(45, '7'));
    EXPECT_EQ(bg_picture(4, 23, 1, 45), std::string(45, '4'));
    EXPECT_EQ(bg_picture(6, 23, 1, 45), std::string(45, '4'));
    EXPECT_EQ(changed_outside(pc_snapshot(), 4, 23, 8, 67), 0);

    recorder_.frames.clear();
    EXPECT_EQ(popup_close(p), 1);
    // It shrinks toward the centre, a column off each side per frame, and leaves the desk whole.
    ASSERT_EQ(f.size(), 22u);
    // The left edge is at 23 + 1 = 24 here and at 23 + 21 = 44 in frame 21, where the right edge
    // is 67 - 21 = 46.
    EXPECT_EQ(screen_text(f[1], 5, 24, 3, 1), "╔\n║\n╚");
    EXPECT_EQ(screen_text(f[21], 5, 44, 2, 3), "╔═╗\n╚═╝");
    EXPECT_EQ(changed_outside(f[21], 5, 44, 6, 46), 0);
    EXPECT_EQ(screen_cells(), desk_);
}

TEST_F(PopupTest, ShadowComesWithTheBoxAndGoesWithIt) {
    // The shadow must be set before the box opens. Style 1 shifts it two columns right and one row
    // down, so columns 23-67 cast a strip at 25-69 on row 9. The last 0 keeps the characters
    // beneath.
    win_set_shadow(1, 8, 0, 0);
    PopupRecord* p = chooser_box();
    ASSERT_NE(p, nullptr);
    for (int c = 25; c <= 69; ++c) EXPECT_EQ(attr_at(9, c), 0x08) << c;
    for (int r = 5; r <= 8; ++r) EXPECT_EQ(attr_at(r, 68), 0x08) << r;
    EXPECT_EQ(char_at(9, 30), desk_[(9 * 80 + 30) * 2]);
    EXPECT_EQ(popup_close(p), 1);
    EXPECT_EQ(screen_cells(), desk_);
}

// With a border, cell (0, 0) is (4 + 1, 23 + 1) = (5, 24); without one it is the corner (4, 23).
// In both, 4 + row must stay below 8 and 23 + col below 67.
TEST_F(PopupTest, CursorIsRefusedOnlyWhereTheBoxsBoundSaysSo) {
    struct Case {
        int16_t border, row, col, status, screen_row, screen_col;
    };
    // clang-format off
    const Case cases[] = {
        {-2, 1, 1,   0, 6, 25},
        {-2, 0, 0,   0, 5, 24},
        {-2, 2, 42,  0, 7, 66},
        {-2, 0, 44, -1, 0, 0},   // 23 + 44 reaches the right edge
        {-2, 4, 0,  -1, 0, 0},   // 4 + 4 reaches the bottom
        {-2, 0, 43,  0, 5, 67},  // the bound is the box's, not the interior's
        {-2, 3, 0,   0, 8, 24},
        {-2, -1, 0, -1, 0, 0},
        {-2, 0, -1, -1, 0, 0},
        { 0, 3, 43,  0, 7, 66},  // without a border the cells start at the corner
        { 0, 4, 0,  -1, 0, 0},   // and the same bound holds
        { 0, 0, 44, -1, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "border " << c.border << " cell " << c.row << "," << c.col);
        PopupRecord* p = popup_open(4, 23, 8, 67, c.border, 7, 4, 7, 4);
        ASSERT_NE(p, nullptr);
        // Parks the cursor at (0, 0), so the zeros in the refused cases mean that it did not move.
        scr_set_cursor(0, 0);
        EXPECT_EQ(popup_set_cursor(p, c.row, c.col), c.status);
        EXPECT_EQ(pc.video.cursor_row[0], c.screen_row);
        EXPECT_EQ(pc.video.cursor_col[0], c.screen_col);
        if (c.status == 0) {
            EXPECT_EQ(p->cursor_row, c.screen_row);
            EXPECT_EQ(p->cursor_col, c.screen_col);
        }
        popup_close(p);
    }
}

TEST_F(PopupTest, ThinBoxesDrawOnlyWithinWhatTheySaved) {
    struct Case {
        const char* what;
        int16_t top, left, bottom, right, border, closing;
    };
    const Case cases[] = {
        {"one row", 10, 20, 10, 40, -1, 1},
        {"one row at the top of the screen", 0, 20, 0, 40, -2, 1},
        {"two rows", 10, 20, 11, 40, -2, 1},
        {"two columns", 10, 20, 14, 21, -1, 1},
        {"two by two: no frame to show", 5, 5, 6, 6, -2, 0},
        {"without a border", 3, 3, 9, 30, 0, 1},
        {"the whole screen", 0, 0, 24, 79, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        PopupRecord* p = popup_open(c.top, c.left, c.bottom, c.right, c.border, 7, 4, 15, 1);
        ASSERT_NE(p, nullptr);
        for (const ScreenSnapshot& s : recorder_.frames) {
            EXPECT_EQ(changed_outside(s, c.top, c.left, c.bottom, c.right), 0);
        }
        EXPECT_EQ(changed_outside(pc_snapshot(), c.top, c.left, c.bottom, c.right), 0);
        if (c.border == 0) {
            EXPECT_EQ(screen_text(c.top, c.left, 1, 3), "   ");
        }
        EXPECT_EQ(popup_close(p), c.closing);
        // The opening frames are still in the list, so this covers both animations. For the whole
        // screen nothing lies outside, and that case rests on the return value and the restored
        // desk.
        for (const ScreenSnapshot& s : recorder_.frames) {
            EXPECT_EQ(changed_outside(s, c.top, c.left, c.bottom, c.right), 0);
        }
        EXPECT_EQ(screen_cells(), desk_);
    }
}

TEST_F(PopupTest, RefusesWithoutMemoryOrOffTheScreenAndDrawsNothing) {
    struct Case {
        const char* what;
        // Allocations that succeed before one fails: 0 stops the record, 1 stops the save buffer.
        // The cases with -1 are refused for their rectangle.
        int failures_after;
        int16_t top, left, bottom, right;
    };
    const Case cases[] = {
        {"no record", 0, 4, 23, 8, 67},           {"no save buffer", 1, 4, 23, 8, 67},
        {"below the screen", -1, 20, 23, 25, 67}, {"right of the screen", -1, 4, 23, 8, 80},
        {"above the screen", -1, -1, 23, 8, 67},  {"inside out", -1, 8, 23, 4, 67},
        {"one column", -1, 4, 23, 8, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        alloc_failures_after = c.failures_after;
        const uint64_t start_ms = fake_clock().ms;
        EXPECT_EQ(popup_open(c.top, c.left, c.bottom, c.right, -2, 7, 4, 7, 4), nullptr);
        EXPECT_EQ(screen_cells(), desk_);
        // No time passed and no frame was shown, so the refusal comes before the animation.
        EXPECT_EQ(fake_clock().ms, start_ms);
        EXPECT_TRUE(recorder_.frames.empty());
    }
    EXPECT_EQ(popup_close(nullptr), 0);
    EXPECT_EQ(popup_set_cursor(nullptr, 0, 0), -1);
}

}  // namespace
}  // namespace tambrix
