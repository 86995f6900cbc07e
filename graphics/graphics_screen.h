#pragma once
// The graphics screen: video modes, viewport, world window, pen, dashed lines and text at a cell.
#include <cstdint>

#include "graphics/raster.h"

namespace tambrix {

struct GraphicsState {
    int16_t current_mode = 0;  // the video mode last set successfully
    int16_t clip_on = 0;
    int16_t saved_clip_on = -1;  // clip_on as gr_world (1) found it; -1: none saved
    int16_t clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;  // inclusive, = the viewport
    int16_t view_x1 = 0, view_y1 = 0, view_x2 = 0, view_y2 = 0;  // pixels
    int16_t win_x1 = 0, win_y1 = 0, win_x2 = 0, win_y2 = 0;      // world at the viewport's edges
    float scale_x = 0, scale_y = 0;                              // pixels per world unit
    int16_t world_on = 0;
    int16_t pen_x = 0, pen_y = 0;  // in the coordinates in which it was given
    RasterDriver driver{};
};

extern GraphicsState graphics_state;
void graphics_state_reset();  // program start: text mode, no driver, clipping off

void gr_init_driver();
int16_t gr_set_mode(int16_t mode, int16_t border, int16_t background);
void gr_viewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Call after gr_viewport. A window of zero width or height maps everything to its viewport's edge.
void gr_window(int16_t wx1, int16_t wy1, int16_t wx2, int16_t wy2);
void gr_world(int16_t on);
void gr_world_to_pixel(int16_t wx, int16_t wy, int16_t* px, int16_t* py);
void gr_moveto(int16_t x, int16_t y);
void gr_lineto(int16_t x, int16_t y, int16_t colour);
int16_t gr_dashed_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
int16_t gr_text(const char* text, int16_t colour, int16_t column, int16_t row);

}  // namespace tambrix
