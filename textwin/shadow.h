#pragma once
// Drop shadows: a strip one row high along a horizontal edge of the owner and a strip two columns
// wide along a vertical edge, on one of eight sides. A shadow remembers what it covered, so it can
// be taken away and put back whenever its owner is swapped out and in.
#include <cstdint>

namespace tambrix {

struct ShadowContext {
    int16_t top, left, height, width;  // the owner's area, border included
    int16_t side;                      // 1-8 (1 below right ... 8 right); 0 no shadow
    int16_t ch, fg, bg;
    int16_t strip_row, strip_first, strip_last;
    uint8_t* strip_buffer;
    int16_t column_left, column_right, column_top, column_bottom;
    uint8_t* column_buffer;
    int16_t state;  // 0 none, 1 shown, 2 ready, 3 off screen, 4 off screen (toggled)
};

int16_t shadow_make(ShadowContext* context);
int16_t shadow_fits(ShadowContext* context);
int16_t shadow_alloc(ShadowContext* context);
int16_t shadow_place(ShadowContext* context);
void shadow_draw(ShadowContext* context);
void shadow_erase(ShadowContext* context);
void shadow_toggle(ShadowContext* context);
void shadow_free(ShadowContext* context);

}  // namespace tambrix
