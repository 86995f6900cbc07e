#pragma once
// The screen the front-end drivers show: a framed desk with a title and a line of keys, a
// light-grey window with its shadow, line-drawing and other CP437 characters, and a blinking
// status, written straight into text memory. Header only: the drivers link no test library.
#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace tambrix {

// Cut at the right edge.
inline void desk_text(int row, int col, const std::string& text, uint8_t attr) {
    for (unsigned char ch : text) {
        if (col >= text_cols) break;
        pc.text_memory[(row * text_cols + col) * 2] = ch;
        pc.text_memory[(row * text_cols + col) * 2 + 1] = attr;
        ++col;
    }
}

inline void desk_fill(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
        desk_text(r, left, std::string(right - left + 1, ' '), attr);
}

inline void draw_test_desk(const std::string& title, const std::string& keys) {
    desk_fill(0, 0, 24, 79, 0x1F);
    const std::string h(78, '\xCD');
    desk_text(0, 0, "\xC9" + h + "\xBB", 0x1F);
    desk_text(24, 0, "\xC8" + h + "\xBC", 0x1F);
    for (int r = 1; r < 24; ++r) {
        desk_text(r, 0, "\xBA", 0x1F);
        desk_text(r, 79, "\xBA", 0x1F);
    }
    desk_text(0, 28, title, 0x1E);
    desk_text(2, 4, keys, 0x17);
    desk_fill(10, 20, 16, 59, 0x70);
    desk_text(12, 24, "\x01 A light-grey window \x10 with shadow", 0x70);
    desk_text(14, 24, "\xDA\xC4\xC4\xC4\xBF  \xB0\xB1\xB2\xDB  \xE0\xE1\xE2 \xF1\xFD", 0x70);
    for (int r = 11; r <= 17; ++r) desk_text(r, 60, "  ", 0x08);
    desk_text(17, 22, std::string(40, ' '), 0x08);
    desk_text(22, 4, "status: blinking", 0x9E);
}

}  // namespace tambrix
