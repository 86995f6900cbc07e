#pragma once
// The text-window library's one record of static state, and its reset. The library's own names
// for these (top_window, word_wrap, last_row, ...) refer to its fields.
#include <cstdint>

#include "textwin/pick_list.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {

struct TextwinState {
    // Screen primitives: the fixed screen size, the background setting, the allocation seam.
    int16_t last_row = 24;
    int16_t last_col = 79;
    int16_t bright_background = 0;
    int alloc_failures_after = -1;
    // Keyboard: the Enter that follows an answer typed to its full length is that answer's.
    bool drop_next_enter = false;
    // Windows: the stack, the shadow hooks and settings, word wrapping.
    WindowRecord* top_window = nullptr;
    ShadowHooks shadow_hooks = {nullptr, nullptr, nullptr};
    int16_t hook_state = 0;
    int16_t shadow_style = 0, shadow_fg = 0, shadow_bg = 0, shadow_char = 0;
    int16_t word_wrap = 0;
    // Pick lists open.
    int16_t pick_depth = 0;
};

extern TextwinState textwin_state;

// Program start: frees every window still open, then the record as above.
void textwin_reset();

}  // namespace tambrix
