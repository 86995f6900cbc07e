/*
 * Draws a list panel straight onto the screen, runs a key loop on it and puts the screen back.
 * pick_list checks its arguments and allocates the key table and the save buffer before it draws,
 * so a refusal leaves the screen untouched; after that, every way out of the loop runs the same
 * closing steps. Panel keeps the geometry and the pair sel and bar, which must change together
 * because the page on show is worked out from them. Nested lists share pick_depth, which decides
 * when the cursor is shown again.
 */
#include "textwin/pick_list.h"

#include <algorithm>
#include <cstring>

#include "textwin/screen.h"
#include "textwin/shadow.h"
#include "textwin/window.h"

namespace tambrix {

namespace {

// Plain keys are positive character codes and extended keys are negated scan codes, so one signed
// number tells them apart: 72 is the letter 'H', -72 is Up.
constexpr int16_t code_enter = 13;
constexpr int16_t code_escape = 27;
constexpr int16_t code_space = 32;
constexpr int16_t code_up = -72;
constexpr int16_t code_down = -80;
constexpr int16_t code_pgup = -73;
constexpr int16_t code_pgdn = -81;
constexpr int16_t code_home = -71;
constexpr int16_t code_end = -79;

// How the list upper-cases a letter, for its items and for the key typed alike: every code above
// 'Z' moves down by 20h (so '{' becomes '[' as well).
int16_t list_letter(int16_t c) { return c > 0x5A ? static_cast<int16_t>(c - 0x20) : c; }

// The first character that is not a blank, upper-cased the way the list compares keys.
uint8_t key_character(const char* text) {
    // An empty text gives 0 and a text of blanks only gives ' ', so both still have a value for
    // the duplicate check.
    if (*text == '\0') return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    if (*p == '\0') return ' ';
    const auto c = static_cast<uint8_t>(*p);
    return static_cast<uint8_t>(list_letter(c));
}

// The next key, extended keys as minus their scan code. Waiting in kbd_get_key when the poll finds
// nothing is the same loop without spinning the host's processor.
int16_t next_key() {
    int16_t code = 0;
    const int16_t extended = kbd_poll_key(&code);
    if (extended == -1) return kbd_get_key();
    return extended == 1 ? static_cast<int16_t>(-code) : code;
}

// sel is an item index and bar the screen row showing it. The item on first_row is therefore
// always sel - (bar - first_row), and a method that moves one without the other breaks paging.
struct Panel {
    const char* const* items;
    int16_t count, visible, fg, bg;
    int16_t first_row, last_row, item_col, bar_right;
    int16_t sel = 0, bar = 0;

    // Index of the item on the top row: with first_row 3, bar 5 and sel 7 it is 5.
    int16_t page_start() const { return static_cast<int16_t>(sel - (bar - first_row)); }

    // Only attributes change here, with the two colours swapped; the item's text stays as written.
    void paint_bar() const { scr_fill_attr(bar, item_col, bar, bar_right, bg, fg); }
    void unpaint_bar() const { scr_fill_attr(bar, item_col, bar, bar_right, fg, bg); }
    // Writes just the item's own characters without padding, so the row must have been blanked
    // first, by a clear or by the blank line a scroll leaves.
    void write_item(int16_t index, int16_t row) const {
        scr_put_string_at(row, item_col, fg, bg, items[index]);
    }
    // Scrolling by 0 lines blanks the whole rectangle, which removes the tails of longer old items
    // and the old bar too.
    void redraw_from(int16_t start) const {
        scr_scroll_rect(0, fg, bg, first_row, item_col, last_row, bar_right, 0);
        for (int16_t i = 0; i < visible; ++i)
            write_item(static_cast<int16_t>(start + i), static_cast<int16_t>(first_row + i));
    }
    void show_page(int16_t start, int16_t new_sel, int16_t new_bar) {
        redraw_from(start);
        sel = new_sel;
        bar = new_bar;
        paint_bar();
    }
    // For moves within the page on show: the old row must get its normal colours back before bar
    // changes, since unpaint_bar works on the current row.
    void move_bar(int16_t new_sel, int16_t new_bar) {
        unpaint_bar();
        sel = new_sel;
        bar = new_bar;
        paint_bar();
    }
    // The bar stays on its row while the list moves under it. It must stand on the edge where the
    // scroll opens a blank line: first_row when down is true, last_row otherwise. Unpainting first
    // keeps the highlight from being scrolled along with the text.
    void scroll_one(bool down, int16_t new_sel) {
        unpaint_bar();
        scr_scroll_rect(1, fg, bg, first_row, item_col, last_row, bar_right, down ? 1 : 0);
        sel = new_sel;
        write_item(sel, bar);
        paint_bar();
    }
    // The bar onto an item, turning to the page that shows it when it is not in sight.
    void go_to(int16_t index) {
        const int16_t start = page_start();
        if (index >= start && index < start + visible) {
            move_bar(index, static_cast<int16_t>(first_row + index - start));
            return;
        }
        // The target goes to the top row unless that would run past the end. With 20 items and 5
        // visible, index 8 starts the page at 8; index 17 starts it at 15 with the bar on the
        // third row.
        const int16_t new_start =
            index < count - visible ? index : static_cast<int16_t>(count - visible);
        show_page(new_start, index, static_cast<int16_t>(first_row + index - new_start));
    }
};

}  // namespace

int16_t pick_list(int16_t top, int16_t left, const char* const* items, int16_t count,
                  int16_t visible, int16_t fg, int16_t bg, int16_t border, const char* title,
                  int16_t title_below) {
    if (items == nullptr || count < 1 || visible < 1 || visible > count) return -1;
    if (title == nullptr) title = "";
    // The title counts towards the width as well, so a long title widens the panel and the bar.
    std::size_t longest = std::strlen(title);
    for (int16_t i = 0; i < count; ++i) {
        if (items[i] == nullptr) return -1;
        longest = std::max(longest, std::strlen(items[i]));
    }
    const std::size_t title_length = std::strlen(title);
    const bool boxed = border != 0;
    const bool scrolling = visible < count;

    // A panel that would not fit the screen is refused like a failed allocation: what lies under
    // it could not be saved and put back.
    const long width = boxed ? static_cast<long>(longest) + 2 : static_cast<long>(longest);
    // With a border the title lies on a border row and costs nothing; without one it needs a row
    // of its own. The sums are done in long and checked against the screen before they are
    // narrowed to 16 bits.
    const long height = boxed ? visible + 2 : visible + (title_length > 0 ? 1 : 0);
    if (width < 1 || top < 0 || left < 0 || top + height - 1 > last_row ||
        left + width - 1 > last_col) {
        return -1;
    }

    auto* keys = static_cast<uint8_t*>(tw_alloc(static_cast<std::size_t>(count)));
    auto* save =
        keys == nullptr
            ? nullptr
            : static_cast<uint8_t*>(tw_alloc(static_cast<std::size_t>(width * height) * 2));
    if (save == nullptr) {
        tw_free(keys);
        return -1;
    }
    for (int16_t i = 0; i < count; ++i) keys[i] = key_character(items[i]);
    // Letter keys work only if all first characters differ. "Alpha" and "apple" both give 'A', so
    // one such pair turns letter selection off for the whole list.
    int16_t distinct = 1;
    for (int16_t i = 0; i < count && distinct; ++i) {
        for (int16_t j = static_cast<int16_t>(i + 1); j < count && distinct; ++j) {
            if (keys[i] == keys[j]) distinct = 0;
        }
    }
    const auto W = static_cast<int16_t>(width);
    const auto H = static_cast<int16_t>(height);
    const auto bottom = static_cast<int16_t>(top + H - 1);
    const auto right = static_cast<int16_t>(left + W - 1);

    Panel p{items, count, visible, fg, bg, 0, 0, 0, 0};
    p.first_row =
        static_cast<int16_t>(boxed || (title_length > 0 && title_below == 0) ? top + 1 : top);
    p.last_row = static_cast<int16_t>(p.first_row + visible - 1);
    p.item_col = static_cast<int16_t>(boxed ? left + 1 : left);
    // The bar covers exactly the longest text. With left 10 and longest 8, a boxed panel has items
    // in columns 11 to 18 and its right border in column 19.
    p.bar_right = static_cast<int16_t>(boxed ? left + longest : left + longest - 1);

    // Writing text moves the hardware cursor, so its position is noted before anything is drawn.
    int16_t cursor_row = 0, cursor_col = 0;
    scr_get_cursor(&cursor_row, &cursor_col);
    scr_cursor_shape(1, 0, 0);

    // Must come before the clear below, which overwrites the cells that have to come back at the
    // end.
    scr_save_rect(top, left, bottom, right, save);
    scr_scroll_rect(0, fg, bg, top, left, bottom, right, 0);
    if (boxed) box_draw(top, left, bottom, right, fg, bg, border);

    win_init();
    ShadowContext* shadow = nullptr;
    if (shadow_style != 0) {
        shadow = static_cast<ShadowContext*>(tw_alloc(sizeof(ShadowContext)));
        shadow_create(top, left, H, W, shadow);
    }

    if (title_length > 0) {
        int16_t title_row = top;
        if (title_below != 0)
            title_row = boxed ? static_cast<int16_t>(top + visible + 1)
                              : static_cast<int16_t>(p.last_row + 1);
        scr_put_string_at(title_row,
                          static_cast<int16_t>(left + (W - static_cast<int16_t>(title_length)) / 2),
                          fg, bg, title);
    }
    for (int16_t i = 0; i < visible; ++i) p.write_item(i, static_cast<int16_t>(p.first_row + i));
    p.sel = 0;
    p.bar = p.first_row;
    p.paint_bar();
    ++pick_depth;

    // Stays -2 unless Enter or Escape sets it; the only other way out of the loop is a rejected
    // key.
    int16_t result = -2;
    for (bool open = true; open;) {
        const int16_t key = next_key();
        if (key == code_up) {
            if (p.bar > p.first_row) {
                p.move_bar(static_cast<int16_t>(p.sel - 1), static_cast<int16_t>(p.bar - 1));
            } else if (scrolling && p.sel > 0) {
                p.scroll_one(true, static_cast<int16_t>(p.sel - 1));
            } else {
                // Reached with the page starting at item 0, whether the list scrolls or not, so
                // item visible - 1 is the one on the last row. The bar wraps within the page and
                // the list does not turn to its end.
                p.move_bar(static_cast<int16_t>(visible - 1), p.last_row);
            }
        } else if (key == code_down || key == code_space) {
            if (p.bar < p.last_row) {
                p.move_bar(static_cast<int16_t>(p.sel + 1), static_cast<int16_t>(p.bar + 1));
            } else if (scrolling && p.sel < count - 1) {
                p.scroll_one(false, static_cast<int16_t>(p.sel + 1));
            } else {
                // The mirror case: the last page is on show, and its top item is count - visible,
                // which is 0 when everything fits.
                p.move_bar(static_cast<int16_t>(count - visible), p.first_row);
            }
        } else if (key == code_pgup && scrolling) {
            if (p.sel == 0) {
                // already at the top
            } else if (p.sel < 2 * visible) {
                p.show_page(0, 0, p.first_row);
            } else {
                p.show_page(static_cast<int16_t>(p.page_start() - visible),
                            static_cast<int16_t>(p.sel - visible), p.bar);
            }
        } else if (key == code_pgdn && scrolling) {
            if (p.sel == count - 1) {
                // already at the bottom
            } else if (p.sel + visible > count - visible) {
                p.show_page(static_cast<int16_t>(count - visible), static_cast<int16_t>(count - 1),
                            p.last_row);
            } else {
                p.show_page(static_cast<int16_t>(p.page_start() + visible),
                            static_cast<int16_t>(p.sel + visible), p.bar);
            }
        } else if (key == code_home) {
            p.show_page(0, 0, p.first_row);
        } else if (key == code_end) {
            p.show_page(static_cast<int16_t>(count - visible), static_cast<int16_t>(count - 1),
                        p.last_row);
        } else if (key == code_escape) {
            result = -1;
            open = false;
        } else if (key == code_enter) {
            result = p.sel;
            open = false;
        } else if (distinct == 1) {
            // Negative codes pass through unchanged and cannot equal an unsigned table entry, so
            // unused extended keys find no match and beep.
            const int16_t wanted = list_letter(key);
            int16_t match = -1;
            for (int16_t i = 0; i < count && match < 0; ++i) {
                if (keys[i] == wanted) match = i;
            }
            if (match >= 0) {
                p.go_to(match);
            } else if (key == 0) {
                open = false;  // a key the filter rejected: -2
            } else {
                spk_beep();
            }
        } else if (key != 0) {
            spk_beep();
        }
    }

    // Undone in the reverse order of opening: the shadow was put up after the panel's cells were
    // saved, so it goes first.
    shadow_destroy(shadow);
    scr_restore_rect(top, left, bottom, right, save);
    // An inner list leaves the cursor hidden for the list around it. The outermost sets a fixed
    // shape for the adapter rather than the one found on entry.
    if (--pick_depth == 0) {
        if (scr_is_mono()) {
            scr_cursor_shape(0, 11, 12);
        } else {
            scr_cursor_shape(0, 6, 7);
        }
    }
    scr_set_cursor(cursor_row, cursor_col);
    tw_free(save);
    tw_free(keys);
    return result;
}

}  // namespace tambrix
