#include "textwin/popup.h"

#include <algorithm>

#include "pc/frontend.h"
#include "textwin/screen.h"
#include "textwin/shadow.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// Shows the frame just drawn and keeps it a moment. On a PC the BIOS calls alone made the
// animation visible; here every frame would be gone before the screen is next shown.
void hold_frame() {
    pc_present();
    const uint64_t until = pc_clock().now_ms() + popup_frame_ms;
    while (pc_clock().now_ms() < until) pc_idle();
}

}  // namespace

PopupRecord* popup_open(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t border,
                        int16_t fg, int16_t bg, int16_t border_fg, int16_t border_bg) {
    // A one-column box is refused: the edge run of a one-column frame spills past its right side.
    if (top < 0 || left < 0 || bottom > last_row || right > last_col || bottom < top ||
        right - left < 1) {
        return nullptr;
    }
    const int rows = bottom - top + 1;
    const int cols = right - left + 1;
    auto* p = static_cast<PopupRecord*>(tw_alloc(sizeof(PopupRecord)));
    if (p == nullptr) return nullptr;
    p->save_buffer = static_cast<uint8_t*>(tw_alloc(static_cast<std::size_t>(rows * cols) * 2));
    if (p->save_buffer == nullptr) {
        tw_free(p);
        return nullptr;
    }
    p->text_fg = fg;
    p->text_bg = bg;
    p->border_fg = border_fg;
    p->border_bg = border_bg;
    scr_save_rect(top, left, bottom, right, p->save_buffer);
    p->top = top;
    p->left = left;
    p->bottom = bottom;
    p->right = right;
    p->border = border;
    const int16_t inset = border != 0 ? 1 : 0;
    p->cursor_row = static_cast<int16_t>(top + inset);
    p->cursor_col = static_cast<int16_t>(left + inset);

    // The first frame: one row above and one column left of the centre cell, kept inside the box
    // (a box of one or two rows or columns would otherwise start outside what was saved).
    int16_t t = std::max<int16_t>(top, static_cast<int16_t>(top + (rows - 1) / 2 - 1));
    int16_t l = std::max<int16_t>(left, static_cast<int16_t>(left + (cols - 1) / 2 - 1));
    int16_t b = t, r = l;
    while (l > left || r < right || t > top || b < bottom) {
        scr_scroll_rect(0, fg, bg, t, l, b, r, 0);
        if (border != 0) box_draw(t, l, b, r, border_fg, border_bg, border);
        hold_frame();
        l = std::max<int16_t>(left, static_cast<int16_t>(l - explode_step));
        r = std::min<int16_t>(right, static_cast<int16_t>(r + explode_step));
        t = std::max<int16_t>(top, static_cast<int16_t>(t - explode_step));
        b = std::min<int16_t>(bottom, static_cast<int16_t>(b + explode_step));
    }
    if (border != 0) {
        if (rows > 2 && cols > 2) {
            scr_scroll_rect(0, fg, bg, static_cast<int16_t>(top + 1),
                            static_cast<int16_t>(left + 1), static_cast<int16_t>(bottom - 1),
                            static_cast<int16_t>(right - 1), 0);
        }
        box_draw(top, left, bottom, right, border_fg, border_bg, border);
    } else {
        scr_scroll_rect(0, fg, bg, top, left, bottom, right, 0);
    }

    win_init();
    if (shadow_style != 0) {
        p->shadow = static_cast<ShadowContext*>(tw_alloc(sizeof(ShadowContext)));
        shadow_create(top, left, static_cast<int16_t>(rows), static_cast<int16_t>(cols), p->shadow);
    }
    return p;
}

int16_t popup_set_cursor(PopupRecord* popup, int16_t row, int16_t col) {
    if (popup == nullptr) return -1;
    // The box's own bound, whatever its border; a negative cell would lie before the box, or off
    // the screen.
    if (row < 0 || col < 0 || popup->left + col >= popup->right ||
        popup->top + row >= popup->bottom)
        return -1;
    const int inset = popup->border != 0 ? 1 : 0;
    popup->cursor_row = static_cast<int16_t>(popup->top + row + inset);
    popup->cursor_col = static_cast<int16_t>(popup->left + col + inset);
    scr_set_cursor(popup->cursor_row, popup->cursor_col);
    return 0;
}

int16_t popup_close(PopupRecord* popup) {
    if (popup == nullptr) return 0;
    const int16_t top = popup->top, left = popup->left, bottom = popup->bottom,
                  right = popup->right;
    const int16_t fg = popup->text_fg, bg = popup->text_bg;
    const int16_t border_fg = popup->border_fg, border_bg = popup->border_bg,
                  border = popup->border;
    shadow_destroy(popup->shadow);
    popup->shadow = nullptr;

    // Each frame draws the shrinking box (edges of character 0 when there is no border) and is
    // gone again at the restore that ends it.
    int16_t t = top, l = left, b = bottom, r = right;
    int frames = 0;
    while (l + explode_step < r || t + explode_step < b) {
        scr_scroll_rect(0, fg, bg, t, l, b, r, 0);
        box_draw(t, l, b, r, border_fg, border_bg, border);
        if (l + explode_step < r) {
            r = static_cast<int16_t>(r - explode_step);
            if (l + explode_step < r) l = static_cast<int16_t>(l + explode_step);
        }
        if (t + explode_step < b) {
            b = static_cast<int16_t>(b - explode_step);
            if (t + explode_step < b) t = static_cast<int16_t>(t + explode_step);
        }
        hold_frame();
        scr_restore_rect(top, left, bottom, right, popup->save_buffer);
        ++frames;
    }
    if (frames == 0) {
        scr_scroll_rect(0, fg, bg, top, left, bottom, right, 0);
        box_draw(top, left, bottom, right, border_fg, border_bg, border);
        scr_restore_rect(top, left, bottom, right, popup->save_buffer);
    }
    tw_free(popup->save_buffer);
    tw_free(popup);
    return frames > 0 ? 1 : 0;
}

}  // namespace tambrix
