/*
 * Holds the library's one state record and binds the shared names to its fields, so assigning a
 * fresh record in textwin_reset changes what those names read.
 */
#include "textwin/textwin_state.h"

namespace tambrix {

TextwinState textwin_state{};

int16_t& last_row = textwin_state.last_row;
int16_t& last_col = textwin_state.last_col;
int16_t& bright_background = textwin_state.bright_background;
int& alloc_failures_after = textwin_state.alloc_failures_after;
WindowRecord*& top_window = textwin_state.top_window;
ShadowHooks& shadow_hooks = textwin_state.shadow_hooks;
int16_t& hook_state = textwin_state.hook_state;
int16_t& shadow_style = textwin_state.shadow_style;
int16_t& shadow_fg = textwin_state.shadow_fg;
int16_t& shadow_bg = textwin_state.shadow_bg;
int16_t& shadow_char = textwin_state.shadow_char;
int16_t& word_wrap = textwin_state.word_wrap;
int16_t& pick_depth = textwin_state.pick_depth;

void textwin_reset() {
    // Must come first: the assignment clears top_window, the way to the open windows.
    win_free_all();
    textwin_state = TextwinState{};
}

}  // namespace tambrix
