#pragma once
// The raster read back as pixel sets: the pixels of one colour, and what a line of text drawn
// alone by the graphics library leaves, to compare a screen's labels and titles against.
#include <cstdint>

#include "graphics/graphics_screen.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/raster_art.h"

namespace tambrix {

// Every pixel of the colour in the rectangle, in row-major order.
inline Pixels pixels_of(int colour, int x = 0, int y = 0, int w = raster_width,
                        int h = raster_height) {
    Pixels out;
    for (const auto& p : lit_pixels(x, y, w, h)) {
        if (raster_colour(p.first, p.second) == colour) out.push_back(p);
    }
    return out;
}

// The pixels of the colour in one text row (16 pixel rows, the whole width).
inline Pixels text_row_pixels(int colour, int text_row) {
    return pixels_of(colour, 0, text_row * 16, raster_width, 16);
}

// The pixels the text leaves in the colour on an empty graphics screen, drawn by the graphics
// library alone: what a label must look like. Clears the screen.
inline Pixels text_alone(const char* text, int16_t colour, int16_t column, int16_t row) {
    gr_set_mode(18, 2, 0);
    gr_text(text, colour, column, row);
    return text_row_pixels(colour, row);
}

}  // namespace tambrix
