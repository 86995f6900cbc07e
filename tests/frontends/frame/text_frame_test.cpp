#include "frontends/frame/text_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tambrix {
namespace {

// One cell of the frame as a picture: a hex digit per dot, its colour index.
std::string cell_art(const IndexedImage& image, int row, int col) {
    std::string art;
    for (int line = 0; line < cell_height_lines; ++line) {
        for (int dot = 0; dot < cell_width_dots; ++dot) {
            art += "0123456789ABCDEF"[image.at(col * cell_width_dots + dot,
                                               row * cell_height_lines + line)];
        }
        art += '\n';
    }
    return art;
}

class TextFrame : public ::testing::Test {
protected:
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        state->text_memory[(row * text_cols + col) * 2] = ch;
        state->text_memory[(row * text_cols + col) * 2 + 1] = attr;
    }
    const IndexedImage& compose(TextFrameOptions options = {}) {
        compose_text_frame(*state, options, image);
        return image;
    }
    std::unique_ptr<PcState> state = std::make_unique<PcState>();
    IndexedImage image{text_frame_width, text_frame_height,
                       std::vector<uint8_t>(text_frame_width* text_frame_height, 0xEE)};
};

TEST_F(TextFrame, LetterInItsColoursWithABlankNinthDot) {
    state->video.cursor_start = 0x20;  // no cursor
    put(2, 3, 'A', 0x1E);              // yellow on blue
    compose();
    // The VGA's own A: 10h 38h 6Ch C6h C6h FEh C6h C6h C6h C6h from line 2.
    EXPECT_EQ(cell_art(image, 2, 3),
              "111111111\n"
              "111111111\n"
              "111E11111\n"
              "11EEE1111\n"
              "1EE1EE111\n"
              "EE111EE11\n"
              "EE111EE11\n"
              "EEEEEEE11\n"
              "EE111EE11\n"
              "EE111EE11\n"
              "EE111EE11\n"
              "EE111EE11\n"
              "111111111\n"
              "111111111\n"
              "111111111\n"
              "111111111\n");
    std::string blank;
    for (int line = 0; line < cell_height_lines; ++line) blank += "000000000\n";
    EXPECT_EQ(cell_art(image, 2, 2), blank);
}

TEST_F(TextFrame, LineDrawingCharactersFillTheNinthDot) {
    state->video.cursor_start = 0x20;
    put(0, 0, 0xC9, 0x0F);  // the double corner: its lines run on through the ninth dot
    put(0, 1, 0xBB, 0x0F);  // outside C0h-DFh: the ninth dot stays background
    const std::string corner = cell_art(compose(), 0, 0);
    const std::string other = cell_art(image, 0, 1);
    // 3Fh 30h 37h 36h... from line 6: bit 0 of each line repeats in the ninth dot.
    EXPECT_EQ(corner,
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "00FFFFFFF\n"
              "00FF00000\n"
              "00FF0FFFF\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n");
    // FEh 06h F6h 36h...: the line stops short of the ninth dot.
    EXPECT_EQ(other,
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "000000000\n"
              "FFFFFFF00\n"
              "00000FF00\n"
              "FFFF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n"
              "00FF0FF00\n");
}

TEST_F(TextFrame, BlinkingCellInBothPhasesAndAsBrightBackground) {
    state->video.cursor_start = 0x20;
    put(4, 4, 0xDB, 0x9E);  // a full block, blinking yellow on blue
    auto first_line = [&](TextFrameOptions o) { return cell_art(compose(o), 4, 4).substr(0, 9); };
    EXPECT_EQ(first_line({false, {true, true}}), "EEEEEEEEE");
    EXPECT_EQ(first_line({false, {true, false}}), "111111111");  // off: the background only
    // With bright backgrounds nothing blinks and the background is light blue.
    put(4, 4, 'A', 0x9E);
    const std::string bright = cell_art(compose({true, {true, false}}), 4, 4);
    EXPECT_EQ(bright.substr(0, 10), "999999999\n");
    EXPECT_EQ(bright.substr(30, 10), "99EEE9999\n");
}

TEST_F(TextFrame, CursorInTheCellsForegroundOnItsLines) {
    put(5, 10, ' ', 0x4A);  // light green on red
    state->video.cursor_row[0] = 5;
    state->video.cursor_col[0] = 10;
    state->video.cursor_start = 6;  // the colour adapter's underline
    state->video.cursor_end = 7;
    std::string art = cell_art(compose({false, {true, true}}), 5, 10);
    EXPECT_EQ(art.substr(12 * 10, 40), "444444444\nAAAAAAAAA\nAAAAAAAAA\n444444444\n");
    art = cell_art(compose({false, {false, true}}), 5, 10);  // the cursor's off phase
    EXPECT_EQ(art.substr(12 * 10, 40), "444444444\n444444444\n444444444\n444444444\n");
}

TEST(CursorScanLines, BiosShapesInASixteenLineCell) {
    struct Case {
        uint8_t start, end;
        int first, last;  // -1: hidden
    };
    for (const Case& c :
         {Case{6, 7, 13, 14}, Case{7, 7, 13, 14}, Case{0, 7, 0, 15}, Case{4, 7, 8, 15},
          Case{0, 3, 0, 7}, Case{11, 12, 11, 12}, Case{13, 15, 13, 15}, Case{0x10, 0, -1, -1},
          Case{0x16, 7, -1, -1}, Case{0x26, 7, -1, -1}, Case{7, 6, -1, -1}, Case{2, 20, 2, 15}}) {
        const auto lines = cursor_scan_lines(c.start, c.end);
        SCOPED_TRACE(testing::Message() << int(c.start) << "-" << int(c.end));
        if (c.first < 0) {
            EXPECT_FALSE(lines.has_value());
        } else {
            ASSERT_TRUE(lines.has_value());
            EXPECT_EQ(lines->first, c.first);
            EXPECT_EQ(lines->last, c.last);
        }
    }
}

TEST(VgaBlink, CursorEightFramesTextSixteenAtSeventyHertz) {
    // 8 frames at 70.087 a second are 114.14 ms, 16 are 228.28 ms.
    EXPECT_EQ(vga_blink_phase(0), (BlinkPhase{true, true}));
    EXPECT_EQ(vga_blink_phase(114), (BlinkPhase{true, true}));
    EXPECT_EQ(vga_blink_phase(115), (BlinkPhase{false, true}));
    EXPECT_EQ(vga_blink_phase(229), (BlinkPhase{true, false}));
    EXPECT_EQ(vga_blink_phase(343), (BlinkPhase{false, false}));
    EXPECT_EQ(vga_blink_phase(457), (BlinkPhase{true, true}));
    EXPECT_EQ(next_blink_change_ms(0, true), 115u);
    EXPECT_EQ(next_blink_change_ms(115, true), 229u);
    EXPECT_EQ(next_blink_change_ms(200, true), 229u);
    EXPECT_EQ(next_blink_change_ms(0, false), 229u);  // text alone turns half as often
    EXPECT_EQ(next_blink_change_ms(229, false), 457u);
}

TEST(TextBlinkUse, WhatChangesWithThePhases) {
    auto state = std::make_unique<PcState>();
    state->video.cursor_start = 0x20;
    EXPECT_FALSE(text_blink_use(*state, false).text);
    EXPECT_FALSE(text_blink_use(*state, false).cursor);
    state->text_memory[2 * (24 * 80 + 79) + 1] = 0x8F;  // the last cell blinks
    EXPECT_TRUE(text_blink_use(*state, false).text);
    EXPECT_FALSE(text_blink_use(*state, true).text);
    state->video.cursor_start = 6;
    EXPECT_TRUE(text_blink_use(*state, false).cursor);
    state->video.cursor_row[0] = 25;  // off the screen
    EXPECT_FALSE(text_blink_use(*state, false).cursor);
}

}  // namespace
}  // namespace tambrix
