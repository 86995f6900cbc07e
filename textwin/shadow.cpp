/*
 * Builds, paints and removes the shadow beside a window. shadow_make runs the steps in order:
 * shadow_alloc checks the size and gets the buffers, shadow_place works out the rectangles, and
 * shadow_draw saves the covered cells before painting over them. From then on the state field
 * decides what a call may do, and shadow_toggle flips it in step with the owner's swaps. Style,
 * character and colours are copied from the shared settings at allocation, so later changes to
 * those do not reach an existing shadow.
 */
#include "textwin/shadow.h"

#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

bool has_strip(int16_t side) { return side != 4 && side != 8; }
bool has_column(int16_t side) { return side != 2 && side != 6; }
bool below(int16_t side) { return side >= 1 && side <= 3; }
bool on_left(int16_t side) { return side >= 3 && side <= 5; }

// Must agree with the span set in shadow_place, because the buffer is sized from this count. Sides
// 2 and 6 stop two cells short of each end, so width 10 gives 6 cells; corner sides keep the full
// width, shifted by two columns.
int16_t strip_cells(int16_t side, int16_t width) {
    return static_cast<int16_t>(side == 2 || side == 6 ? width - 4 : width);
}
// Two cells per row. Sides 4 and 8 leave out the owner's first and last rows, corner sides just
// one of them, so height 5 gives 6 or 8 cells.
int16_t column_cells(int16_t side, int16_t height) {
    return static_cast<int16_t>(side == 4 || side == 8 ? 2 * (height - 2) : 2 * (height - 1));
}

// With ch 0 just the colours are set. Otherwise each cell is overwritten and the hardware cursor
// is left moved, so a caller that needs its position must save it.
void paint(int16_t top, int16_t left, int16_t bottom, int16_t right, const ShadowContext* s) {
    if (s->ch == 0) {
        scr_fill_attr(top, left, bottom, right, s->fg, s->bg);
        return;
    }
    for (int16_t r = top; r <= bottom; ++r) {
        for (int16_t c = left; c <= right; ++c) {
            scr_set_cursor(r, c);
            scr_write_cell(static_cast<uint8_t>(s->ch), s->fg, s->bg);
        }
    }
}

}  // namespace

int16_t shadow_fits(ShadowContext* s) {
    // The style comes from the shared setting because side is not filled in until shadow_alloc
    // succeeds. The minimums leave at least one cell to paint: width 5 on side 2 gives a strip of
    // 5 - 4 = 1.
    int16_t min_height = 0, min_width = 0;
    switch (shadow_style) {
        case 1:
        case 3:
        case 5:
        case 7:
            min_height = 2;
            min_width = 2;
            break;
        case 2:
        case 6:
            min_height = 1;
            min_width = 5;
            break;
        case 4:
        case 8:
            min_height = 3;
            min_width = 1;
            break;
        default: return -4;  // no such side
    }
    return s->height >= min_height && s->width >= min_width ? 0 : -4;
}

int16_t shadow_alloc(ShadowContext* s) {
    if (shadow_style == 0) return -3;
    if (shadow_fits(s) != 0) {
        s->state = 0;
        return -4;
    }
    const int16_t side = shadow_style;
    if (has_strip(side)) {
        s->strip_buffer = static_cast<uint8_t*>(
            tw_alloc(static_cast<std::size_t>(strip_cells(side, s->width)) * 2));
        if (s->strip_buffer == nullptr) {
            s->state = 0;
            return -1;
        }
    }
    if (has_column(side)) {
        s->column_buffer = static_cast<uint8_t*>(
            tw_alloc(static_cast<std::size_t>(column_cells(side, s->height)) * 2));
        if (s->column_buffer == nullptr) {
            // In a fresh context side is still 0 here, so shadow_free would return early and could
            // not release the strip later.
            tw_free(s->strip_buffer);
            s->strip_buffer = nullptr;
            s->state = 0;
            return -1;
        }
    }
    s->side = side;
    s->ch = shadow_char;
    s->fg = shadow_fg;
    s->bg = shadow_bg;
    s->state = 2;
    return 0;
}

// Example for side 1 with top 5, left 10, height 4, width 20: the strip is row 9, columns 12 to
// 31, and the column part is columns 30 to 31, rows 6 to 8.
int16_t shadow_place(ShadowContext* s) {
    const int16_t t = s->top, l = s->left, h = s->height, w = s->width, side = s->side;
    if (has_strip(side)) {
        s->strip_row = static_cast<int16_t>(below(side) ? t + h : t - 1);
        if (side == 2 || side == 6) {
            s->strip_first = static_cast<int16_t>(l + 2);
            s->strip_last = static_cast<int16_t>(l + w - 3);
        } else if (on_left(side)) {
            s->strip_first = static_cast<int16_t>(l - 2);
            s->strip_last = static_cast<int16_t>(l + w - 3);
        } else {
            s->strip_first = static_cast<int16_t>(l + 2);
            s->strip_last = static_cast<int16_t>(l + w + 1);
        }
        if (s->strip_row < 0 || s->strip_row > last_row) return -2;
    }
    if (has_column(side)) {
        s->column_left = static_cast<int16_t>(on_left(side) ? l - 2 : l + w);
        s->column_right = static_cast<int16_t>(s->column_left + 1);
        if (side == 4 || side == 8) {
            s->column_top = static_cast<int16_t>(t + 1);
            s->column_bottom = static_cast<int16_t>(t + h - 2);
        } else if (below(side)) {
            s->column_top = static_cast<int16_t>(t + 1);
            s->column_bottom = static_cast<int16_t>(t + h - 1);
        } else {
            s->column_top = t;
            s->column_bottom = static_cast<int16_t>(t + h - 2);
        }
        // The checked column is the one farther from the owner.
        const int16_t checked = on_left(side) ? s->column_left : s->column_right;
        // For corner sides this bounds the strip as well, since its outer end lies in the same
        // column.
        if (checked < 0 || checked > last_col) return -2;
    }
    return 0;
}

int16_t shadow_make(ShadowContext* s) {
    if (shadow_style == 0) {
        s->side = 0;
        return -3;
    }
    const int16_t status = shadow_alloc(s);
    if (status != 0) return status;
    if (shadow_place(s) != 0) {
        // The buffers stay allocated for shadow_free, while draw and erase ignore state 3.
        // Toggling just moves between 3 and 4.
        s->state = 3;
        return -2;
    }
    shadow_draw(s);
    s->state = 1;
    return 0;
}

void shadow_draw(ShadowContext* s) {
    // Requiring state 2 stops a second draw from saving the shadow's own cells as the background.
    if (s == nullptr || s->side == 0 || s->state != 2) return;
    const bool strip = has_strip(s->side), column = has_column(s->side);
    if (strip)
        scr_save_rect(s->strip_row, s->strip_first, s->strip_row, s->strip_last, s->strip_buffer);
    if (column) {
        scr_save_rect(s->column_top, s->column_left, s->column_bottom, s->column_right,
                      s->column_buffer);
    }
    if (strip) paint(s->strip_row, s->strip_first, s->strip_row, s->strip_last, s);
    if (column) paint(s->column_top, s->column_left, s->column_bottom, s->column_right, s);
    s->state = 1;
}

void shadow_erase(ShadowContext* s) {
    if (s == nullptr || s->side == 0 || s->state != 1) return;
    if (has_strip(s->side)) {
        scr_restore_rect(s->strip_row, s->strip_first, s->strip_row, s->strip_last,
                         s->strip_buffer);
    }
    if (has_column(s->side)) {
        scr_restore_rect(s->column_top, s->column_left, s->column_bottom, s->column_right,
                         s->column_buffer);
    }
    s->state = 2;
}

void shadow_toggle(ShadowContext* s) {
    if (s == nullptr) return;
    switch (s->state) {
        case 1: shadow_erase(s); break;
        case 2: shadow_draw(s); break;
        case 3: s->state = 4; break;
        case 4: s->state = 3; break;
        default: break;
    }
}

void shadow_free(ShadowContext* s) {
    // The screen is not restored here, so a visible shadow has to be erased first.
    if (s == nullptr || s->side == 0) return;
    tw_free(s->strip_buffer);
    tw_free(s->column_buffer);
    s->strip_buffer = nullptr;
    s->column_buffer = nullptr;
    s->side = 0;
    s->state = 0;
}

}  // namespace tambrix
