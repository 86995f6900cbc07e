#pragma once
// A stack of overlapping framed windows on the text screen. Each window keeps what lies beneath
// it, so any window can be taken off the screen exactly, in any order.
#include <cstdint>

namespace tambrix {

struct ShadowContext;

struct WindowRecord {
    int16_t top, left, height, width;
    int16_t text_fg, text_bg;
    int16_t border_style;  // 0 none, 1 single lines, 2 or more double lines
    int16_t border_fg, border_bg;
    int16_t title_fg, title_bg;
    int16_t footer_fg, footer_bg;
    int16_t cursor_row, cursor_col;  // the window's own text cursor, inside the interior
    int16_t row_limit, col_limit;
    const char* title;  // the caller's text, not copied
    const char* footer;
    uint8_t* save_buffer;  // height x width cells beneath the window, or its own image when out
    WindowRecord* above;
    WindowRecord* below;
    ShadowContext* shadow;
};

struct ShadowHooks {
    int16_t (*create)(ShadowContext* context);
    void (*toggle)(ShadowContext* context);
    void (*destroy)(ShadowContext* context);
};

// Fields of textwin_state (textwin/textwin_state.h).
extern WindowRecord*& top_window;
extern ShadowHooks& shadow_hooks;
extern int16_t& hook_state;  // 0 before win_init, 1 no-op hooks, 2 shadow hooks installed
extern int16_t &shadow_style, &shadow_fg, &shadow_bg, &shadow_char;
extern int16_t& word_wrap;

WindowRecord* win_open(int16_t top, int16_t left, int16_t rows, int16_t cols, int16_t fg,
                       int16_t bg, int16_t border_style, int16_t border_fg, int16_t border_bg,
                       const char* title, int16_t title_fg, int16_t title_bg, const char* footer,
                       int16_t footer_fg, int16_t footer_bg);
int16_t win_printf(WindowRecord* window, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int16_t win_print_raw(WindowRecord* window, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int16_t win_clear(WindowRecord* window);
void win_set_pos(int16_t row, int16_t col);
int16_t win_scroll(WindowRecord* window, int16_t lines, int16_t down);
int16_t win_move_cursor(int16_t row, int16_t col);
int16_t win_scroll_if_needed(WindowRecord* window);
int16_t win_sync_pos(WindowRecord* window);
int16_t win_swap(WindowRecord* window);
int16_t win_close(WindowRecord* window);
int16_t win_to_top(WindowRecord* window);
void win_init();
void win_set_shadow(int16_t style, int16_t fg, int16_t bg, int16_t ch);
int16_t shadow_create(int16_t top, int16_t left, int16_t height, int16_t width,
                      ShadowContext* context);
void shadow_destroy(ShadowContext* context);
void frame_draw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg, int16_t bg,
                int16_t double_lines);
void box_draw(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg, int16_t bg,
              int16_t style);

// Frees every window still open and empties the stack (textwin_reset clears the rest).
void win_free_all();

}  // namespace tambrix
