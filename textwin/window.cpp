/*
 * Keeps a stack of overlapping text windows and prints into the top one. The stack is a doubly
 * linked list headed by top_window. A window's save_buffer holds the cells it covers while it is
 * shown, and its own picture while it is swapped out, so closing or raising a lower window swaps
 * windows out from the top down and back in from the bottom up. Printing works with two positions,
 * the window's text cursor and the hardware cursor, which win_move_cursor and win_sync_pos bring
 * into line. Shadows are reached through shadow_hooks, set by win_init and win_set_shadow.
 */
#include "textwin/window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "textwin/screen.h"
#include "textwin/shadow.h"

namespace tambrix {

namespace {

int16_t no_shadow_create(ShadowContext*) { return 0; }
void no_shadow_op(ShadowContext*) {}

constexpr int print_buffer_bytes = 450;

// A border takes one cell on each side, so this is both the offset of the interior and half of
// what the border adds to each dimension.
int16_t inset(const WindowRecord* w) { return w->border_style > 0 ? 1 : 0; }
int16_t interior_height(const WindowRecord* w) {
    return static_cast<int16_t>(w->height - 2 * inset(w));
}
int16_t interior_width(const WindowRecord* w) {
    return static_cast<int16_t>(w->width - 2 * inset(w));
}

// The cells already used on the current line: the hardware cursor's column inside the interior.
int16_t used_columns(const WindowRecord* w) {
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    const int c = col - (w->left + inset(w));
    return static_cast<int16_t>(c > 0 ? c : 0);
}

// The text cursor to the next row, column 0; the hardware cursor follows when that row is inside.
void line_break(WindowRecord* w) {
    ++w->cursor_row;
    w->cursor_col = 0;
    // Past the last row this call is refused, but cursor_row keeps its new value, which is what
    // win_scroll_if_needed looks for on the next pass.
    win_move_cursor(w->cursor_row, 0);
}

// Back off from l to the last space after p that lies before end (positions in the text).
int break_point(const char* text, int p, int l, int end) {
    while (l < end && l > p && text[l] != ' ') --l;
    // An l at or beyond end comes back unchanged, meaning the rest of the text fits. A result
    // equal to p means no break was found.
    return l;
}

// interpret acts on backspace, tab and line feed and drops other bytes outside 0x20 to 0x7F; raw
// writes every byte as a cell.
enum class Layout { interpret, raw };

// What win_printf and win_print_raw share: the checks, the buffer, the saved hardware cursor and
// the passes that lay the text out with word wrap.
__attribute__((format(printf, 3, 0))) int16_t print_into(WindowRecord* w, Layout layout,
                                                         const char* format, va_list args) {
    // Text goes straight to the screen, so printing into a covered window would overwrite the
    // windows above it.
    if (w == nullptr || w != top_window) return -1;
    auto* text = static_cast<char*>(tw_alloc(print_buffer_bytes));
    if (text == nullptr) return -1;
    // Longer output is cut to 449 characters plus the terminator.
    std::vsnprintf(text, print_buffer_bytes, format, args);

    const int16_t iw = interior_width(w);
    int16_t saved_row = 0, saved_col = 0;
    scr_get_cursor(&saved_row, &saved_col);
    if (iw > 0 && interior_height(w) > 0) {  // a window without an interior shows nothing
        if (win_move_cursor(w->cursor_row, w->cursor_col) != 0 && w->cursor_row >= 0 &&
            w->cursor_row < interior_height(w) && w->cursor_col >= iw) {
            // The last print filled the line to the edge. Continue from the edge itself, as a
            // wrap inside one print would, rather than wherever the caller left the cursor.
            const int16_t b = inset(w);
            scr_set_cursor(static_cast<int16_t>(w->top + b + w->cursor_row),
                           static_cast<int16_t>(w->left + b + iw));
        }
        const int end = static_cast<int>(std::strlen(text));
        int p = 0;
        // After a line break the spaces, tabs and line feeds that caused it are consumed.
        // Without word wrap a line is simply cut at the edge, and a space there is text too.
        auto skip_break = [&] {
            if (word_wrap && text[p] == ' ') ++p;
            if (layout == Layout::interpret && (text[p] == '\t' || text[p] == '\n')) ++p;
        };
        // Each pass lays out one line or the part up to a tab. With word wrap, an empty line and
        // an interior 10 wide, "hello world again" first gives l = 10, which backs off to the
        // space at 5. "hello" is printed, the space is skipped, and the next pass starts at
        // "world".
        for (;;) {
            // Done before the end test, so a line feed that ends the text on the last row scrolls
            // at once.
            win_scroll_if_needed(w);
            if (p >= end) break;
            const int16_t c = used_columns(w);
            int l = word_wrap ? break_point(text, p, p + (iw - c), end) : p + (iw - c);
            if (l == p) {
                if (c > 0) {  // the word starts on the next line
                    line_break(w);
                    skip_break();
                    continue;
                }
                l = p + iw;  // a word longer than the line is cut
            }
            // The rest of the text fits on this line. The loop may still go on if a tab or line
            // feed is met before the end.
            const bool last = l >= end;
            if (last) l = end;

            bool tab = false;
            bool newline = false;
            for (; p < l; ++p) {
                const auto ch = static_cast<uint8_t>(text[p]);
                if (layout == Layout::raw || (ch >= 0x20 && ch <= 0x7F)) {
                    scr_put_char(ch, w->text_fg, w->text_bg);
                    ++w->cursor_col;
                } else if (ch == '\b') {
                    if (c > 0) scr_cursor_left();
                } else if (ch == '\t') {
                    // Stops are every 8 columns, and a cursor already on a stop goes to the next
                    // one: column 3 goes to 8, column 8 to 16. p stays on the tab, which
                    // skip_break then consumes.
                    w->cursor_col = static_cast<int16_t>((w->cursor_col / 8 + 1) * 8);
                    tab = true;
                    break;
                } else if (ch == '\n') {
                    newline = true;
                    break;
                }
            }
            if (!tab && !newline && last) break;
            if (tab) {
                win_move_cursor(w->cursor_row,
                                w->cursor_col);  // a stop past the edge moves nothing
            } else {
                // Reached for a line feed and for a full line alike. A line feed right after a
                // full line is consumed by skip_break, so it adds no blank line.
                line_break(w);
            }
            skip_break();
        }
        // Must run before the caller's cursor is put back, because it reads the text position from
        // the hardware cursor.
        win_sync_pos(w);
    }
    scr_set_cursor(saved_row, saved_col);
    tw_free(text);
    return 0;
}

// Swaps out every window from the top down to `w`, then `w` itself.
int16_t swap_out_down_to(WindowRecord* w) {
    // Order matters: a window's buffer holds what lay beneath it when it was put up, so whatever
    // covers it has to come off first.
    for (WindowRecord* x = top_window; x != nullptr && x != w; x = x->below) {
        if (win_swap(x) != 0) return -1;
    }
    return win_swap(w);
}

// Swaps back in the windows from `from` up to the top of the stack.
int16_t swap_in_up_from(WindowRecord* from) {
    // Bottom up, so that each window saves the screen with the lower ones already in place.
    for (WindowRecord* x = from; x != nullptr; x = x->above) {
        if (win_swap(x) != 0) return -1;
    }
    return 0;
}

// Joins the neighbours but leaves the window's own links and top_window alone. Both callers use it
// just for windows below the top.
void unlink(WindowRecord* w) {
    if (w->below != nullptr) w->below->above = w->above;
    if (w->above != nullptr) w->above->below = w->below;
}

}  // namespace

WindowRecord* win_open(int16_t top, int16_t left, int16_t rows, int16_t cols, int16_t fg,
                       int16_t bg, int16_t border_style, int16_t border_fg, int16_t border_bg,
                       const char* title, int16_t title_fg, int16_t title_bg, const char* footer,
                       int16_t footer_fg, int16_t footer_bg) {
    int16_t cursor_row = 0, cursor_col = 0;
    scr_get_cursor(&cursor_row, &cursor_col);
    const bool bordered = border_style > 0;
    // rows and cols give the interior; the border is added outside it. A bordered 5 by 20 window
    // takes 7 by 22 cells.
    const int16_t e = bordered ? 2 : 0;
    const auto title_len = static_cast<int16_t>(bordered && title ? std::strlen(title) : 0);
    const auto footer_len = static_cast<int16_t>(bordered && footer ? std::strlen(footer) : 0);
    const auto height = static_cast<int16_t>(rows + e);
    const auto width = static_cast<int16_t>(cols + e);
    // A window that would not lie on the screen could never be taken off it again.
    if (height < 1 || width < 1 || top < 0 || left < 0 || top + height - 1 > last_row ||
        left + width - 1 > last_col) {
        return nullptr;
    }

    auto* w = static_cast<WindowRecord*>(tw_alloc(sizeof(WindowRecord)));
    if (w == nullptr) return nullptr;
    // Two bytes per cell, character and attribute: 7 by 22 cells need 308 bytes.
    w->save_buffer = static_cast<uint8_t*>(tw_alloc(static_cast<std::size_t>(height) * width * 2));
    if (w->save_buffer == nullptr) {
        tw_free(w);
        return nullptr;
    }
    w->top = top;
    w->left = left;
    w->height = height;
    w->width = width;
    w->row_limit = static_cast<int16_t>(top + rows);
    w->col_limit = static_cast<int16_t>(left + cols);
    w->text_fg = fg;
    w->text_bg = bg;
    if (bordered) {
        w->border_style = border_style;
        w->border_fg = border_fg;
        w->border_bg = border_bg;
        w->title_fg = title_fg;
        w->title_bg = title_bg;
        w->footer_fg = footer_fg;
        w->footer_bg = footer_bg;
        // The pointers are stored, not the text.
        w->title = title;
        w->footer = footer;
    }
    if (top_window != nullptr) {
        w->below = top_window;
        top_window->above = w;
    }
    top_window = w;

    const auto bottom = static_cast<int16_t>(top + height - 1);
    const auto right = static_cast<int16_t>(left + width - 1);
    // The covered cells must be saved before the clearing below, or win_close would have nothing
    // to put back.
    scr_save_rect(top, left, bottom, right, w->save_buffer);
    // Zero lines clears the whole rectangle, as in win_clear.
    scr_scroll_rect(0, fg, bg, top, left, bottom, right, 0);
    if (bordered) {
        frame_draw(top, left, bottom, right, border_fg, border_bg, border_style >= 2 ? 1 : 0);
        if (title_len > 0) {
            // Centred over the full width, border included: width 22 and a title of 6 start at
            // left + 8.
            scr_put_string_at(top, static_cast<int16_t>(left + (width - title_len) / 2), title_fg,
                              title_bg, title);
        }
        if (footer_len > 0) {
            scr_put_string_at(bottom, static_cast<int16_t>(left + (width - footer_len) / 2),
                              footer_fg, footer_bg, footer);
        }
    }
    if (shadow_style != 0) {
        // A shadow is optional. If this allocation fails, shadow_create ignores the null context,
        // and its status is not checked, so the window opens either way.
        w->shadow = static_cast<ShadowContext*>(tw_alloc(sizeof(ShadowContext)));
        shadow_create(top, left, height, width, w->shadow);
    }
    scr_set_cursor(cursor_row, cursor_col);
    return w;
}

int16_t win_printf(WindowRecord* window, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Gives 0 or -1, not a count of characters as printf does.
    const int16_t status = print_into(window, Layout::interpret, format, args);
    va_end(args);
    return status;
}

int16_t win_print_raw(WindowRecord* window, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int16_t status = print_into(window, Layout::raw, format, args);
    va_end(args);
    return status;
}

int16_t win_scroll(WindowRecord* w, int16_t lines, int16_t down) {
    if (w == nullptr || w != top_window) return -1;
    const int16_t b = inset(w);
    // The rectangle is the interior, so the border stays put while the text moves.
    return scr_scroll_rect(lines, w->text_fg, w->text_bg, static_cast<int16_t>(w->top + b),
                           static_cast<int16_t>(w->left + b),
                           static_cast<int16_t>(w->top + w->height - b - 1),
                           static_cast<int16_t>(w->left + w->width - b - 1), down);
}

int16_t win_clear(WindowRecord* w) {
    // This also rejects a null window or one that is not on top, before the text cursor is
    // touched.
    if (win_scroll(w, 0, 0) != 0) return -1;
    w->cursor_row = 0;
    w->cursor_col = 0;
    return 0;
}

void win_set_pos(int16_t row, int16_t col) {
    if (top_window == nullptr) return;
    // Stored without a range check, and the hardware cursor stays where it is. A row equal to the
    // interior height makes the next print scroll one line and start on the last row.
    top_window->cursor_row = row;
    top_window->cursor_col = col;
}

// Works on the top window. A position outside the interior changes nothing, and that includes the
// column just past the right edge, where a full line leaves the text cursor.
int16_t win_move_cursor(int16_t row, int16_t col) {
    WindowRecord* w = top_window;
    if (w == nullptr || row < 0 || row >= interior_height(w) || col < 0 ||
        col >= interior_width(w)) {
        return -1;
    }
    w->cursor_row = row;
    w->cursor_col = col;
    const int16_t b = inset(w);
    scr_set_cursor(static_cast<int16_t>(w->top + b + row), static_cast<int16_t>(w->left + b + col));
    return 0;
}

int16_t win_scroll_if_needed(WindowRecord* w) {
    const int16_t ih = interior_height(w);
    if (w->cursor_row < ih) return 0;
    // One line is scrolled however far cursor_row has run past the end, and the cursor is then set
    // to the last row. w must be the top window, since both win_scroll and win_move_cursor depend
    // on it.
    win_scroll(w, 1, 0);
    w->cursor_row = static_cast<int16_t>(ih - 1);
    w->cursor_col = 0;
    win_move_cursor(w->cursor_row, 0);
    return 1;
}

int16_t win_sync_pos(WindowRecord* w) {
    if (w == nullptr || w != top_window) return -1;
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    const int16_t b = inset(w);
    // The reverse of the sum in win_move_cursor: with top 5 and a border, screen row 8 is interior
    // row 2. The column may come out equal to the interior width after a full line.
    w->cursor_row = static_cast<int16_t>(row - w->top - b);
    w->cursor_col = static_cast<int16_t>(col - w->left - b);
    return 0;
}

int16_t win_swap(WindowRecord* w) {
    if (w == nullptr) return -1;
    // The same call takes a window off the screen and puts it back, because screen and buffer
    // trade contents. Calls must therefore come in pairs, except for the last one in win_close.
    const int16_t status =
        scr_swap_rect(w->top, w->left, static_cast<int16_t>(w->top + w->height - 1),
                      static_cast<int16_t>(w->left + w->width - 1), w->save_buffer);
    // Skipped after a failed swap, so that the shadow stays in step with its window. The context
    // may be null; the hooks installed in this file accept that.
    if (status == 0 && shadow_hooks.toggle != nullptr) shadow_hooks.toggle(w->shadow);
    return status;
}

int16_t win_close(WindowRecord* w) {
    if (w == nullptr) return -1;
    const bool was_top = w == top_window;
    if (was_top) {
        if (win_swap(w) != 0) return -1;
    } else {
        // The top window has no neighbour above, so a window that is not the top and has none is
        // not linked into the stack.
        if (w->above == nullptr) return -1;
        WindowRecord* upper = w->above;
        // With A, B and C stacked and B closing, C and then B come off, B is unlinked, and C goes
        // back over A.
        if (swap_out_down_to(w) != 0) return -1;
        unlink(w);
        if (swap_in_up_from(upper) != 0) return -1;
    }
    tw_free(w->save_buffer);
    if (w->shadow != nullptr) {
        // win_swap has already taken the shadow off the screen. Calling shadow_destroy here would
        // toggle it a second time and paint it again.
        if (shadow_hooks.destroy != nullptr) shadow_hooks.destroy(w->shadow);
        tw_free(w->shadow);
    }
    if (was_top) {
        top_window = w->below;
        // Keeps the rule that the top window's above link is null, which win_close and
        // swap_in_up_from rely on.
        if (top_window != nullptr) top_window->above = nullptr;
    }
    tw_free(w);
    return 0;
}

int16_t win_to_top(WindowRecord* w) {
    if (w == nullptr) return -1;
    if (w == top_window) return 0;
    WindowRecord* old_top = top_window;
    // Taken before the links change, as the start of the windows to put back. It is not null here,
    // because a linked window below the top has one above it.
    WindowRecord* upper = w->above;
    if (swap_out_down_to(w) != 0) return -1;
    unlink(w);
    if (swap_in_up_from(upper) != 0) return -1;
    // Goes back last, so that it saves the finished picture of the others and lies over them.
    if (win_swap(w) != 0) return -1;
    old_top->above = w;
    w->below = old_top;
    w->above = nullptr;
    top_window = w;
    return 0;
}

void win_init() {
    // hook_state runs from 0 (unset) through 1 (empty hooks) to 2 (real shadows). This test keeps
    // a later call from replacing real hooks with empty ones.
    if (hook_state != 0) return;
    shadow_hooks = {no_shadow_create, no_shadow_op, no_shadow_op};
    hook_state = 1;
}

void win_set_shadow(int16_t style, int16_t fg, int16_t bg, int16_t ch) {
    win_init();
    if (hook_state == 1) {
        shadow_hooks = {shadow_make, shadow_toggle, shadow_free};
        hook_state = 2;
    }
    // Read when a window is opened, so windows already open keep their shadows. Style 0 gives
    // later windows none, while the hooks stay in place for the existing ones.
    shadow_style = style;
    shadow_fg = fg;
    shadow_bg = bg;
    shadow_char = ch;
}

int16_t shadow_create(int16_t top, int16_t left, int16_t height, int16_t width,
                      ShadowContext* context) {
    if (context == nullptr) return 0;
    // The owner's area has to be set before the hook runs, since shadow_make computes sizes and
    // positions from it.
    context->top = top;
    context->left = left;
    context->height = height;
    context->width = width;
    return shadow_hooks.create != nullptr ? shadow_hooks.create(context) : 0;
}

void shadow_destroy(ShadowContext* context) {
    if (context == nullptr) return;
    // For a shadow that is on the screen: the toggle restores the covered cells while the buffers
    // still exist. The hook then frees the buffers, and the context goes last.
    if (shadow_hooks.toggle != nullptr) shadow_hooks.toggle(context);
    if (shadow_hooks.destroy != nullptr) shadow_hooks.destroy(context);
    tw_free(context);
}

namespace {

struct FrameChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

void draw_frame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg, int16_t bg,
                const FrameChars& f, int16_t edge) {
    int16_t row = 0, col = 0;
    // Saved and restored around the drawing, because each run of cells is placed by moving the
    // hardware cursor.
    scr_get_cursor(&row, &col);
    auto cells = [&](int16_t r, int16_t c, int16_t count, uint8_t ch) {
        scr_set_cursor(r, c);
        if (count > 0) scr_write_cells(count, ch, fg, bg);
    };
    cells(top, left, 1, f.top_left);
    cells(top, static_cast<int16_t>(left + 1), edge, f.horizontal);
    cells(top, right, 1, f.top_right);
    for (int16_t r = static_cast<int16_t>(top + 1); r < bottom; ++r) {
        cells(r, left, 1, f.vertical);
        cells(r, right, 1, f.vertical);
    }
    cells(bottom, left, 1, f.bottom_left);
    cells(bottom, static_cast<int16_t>(left + 1), edge, f.horizontal);
    cells(bottom, right, 1, f.bottom_right);
    scr_set_cursor(row, col);
}

constexpr FrameChars single_frame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars double_frame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

}  // namespace

void frame_draw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg, int16_t bg,
                int16_t double_lines) {
    // The run between the corners: left 10 and right 31 leave 20 cells. For adjacent columns it is
    // 0, and draw_frame writes no run.
    draw_frame(top, left, bottom, right, fg, bg, double_lines != 0 ? double_frame : single_frame,
               static_cast<int16_t>(right - left - 1));
}

void box_draw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg, int16_t bg,
              int16_t style) {
    FrameChars f{};
    // -1 and -2 select the line frames; for other styles the low byte is the character used for
    // the whole outline.
    if (style == -1) {
        f = single_frame;
    } else if (style == -2) {
        f = double_frame;
    } else {
        const auto ch = static_cast<uint8_t>(style);
        f = {ch, ch, ch, ch, ch, ch};
    }
    const auto edge = static_cast<int16_t>(left == right ? 1 : right - left - 1);
    draw_frame(top, left, bottom, right, fg, bg, f, edge);
}

// Releases memory without swapping anything, so the windows' pictures stay on the screen.
void win_free_all() {
    while (top_window != nullptr) {
        WindowRecord* w = top_window;
        // Step down before the record is freed, since the link is stored in it.
        top_window = w->below;
        if (w->shadow != nullptr) {
            shadow_free(w->shadow);
            tw_free(w->shadow);
        }
        tw_free(w->save_buffer);
        tw_free(w);
    }
}

}  // namespace tambrix
