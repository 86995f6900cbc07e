#pragma once
// Pop-up boxes: short-lived message boxes outside the window stack. A box grows from a cell near
// its centre when it opens, takes text at a cursor inside it (through the screen primitives, not
// win_printf), and shrinks away when it closes, leaving the screen as it was.
#include <cstdint>

namespace tambrix {

struct ShadowContext;

struct PopupRecord {
    int16_t left, top, right, bottom;
    int16_t text_fg, text_bg;
    int16_t border_fg, border_bg;
    int16_t cursor_col, cursor_row;  // screen cell of the box's text cursor
    int16_t border;        // 0 none, -1 single lines, -2 double lines, else that character
    uint8_t* save_buffer;  // (bottom - top + 1) x (right - left + 1) cells beneath the box
    ShadowContext* shadow;
};

// Cells added to or taken from each side per animation frame.
constexpr int16_t explode_step = 1;
// How long each animation frame stays on the screen.
constexpr int popup_frame_ms = 8;

// Opens the box with the explode animation. Null, with nothing drawn, when the record or the save
// buffer cannot be had, or for a box that is not on the screen or is less than two columns wide.
PopupRecord* popup_open(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t border,
                        int16_t fg, int16_t bg, int16_t border_fg, int16_t border_bg);
// Puts the hardware cursor on interior cell (row, col) (counted from the box's first cell without a
// border, from the cell inside its corner with one) and records it; -1, with nothing changed, when
// left + col reaches right or top + row reaches bottom, or for a negative row or column.
int16_t popup_set_cursor(PopupRecord* popup, int16_t row, int16_t col);
// Implodes the box, puts back what lay beneath and frees it: 1 when an animation frame was shown.
int16_t popup_close(PopupRecord* popup);

}  // namespace tambrix
