#pragma once
// The raster engine: pixels, solid lines, pixel read-back and byte fills on the 640 x 480,
// 16-colour planar raster. Clipping and world mapping follow the graphics state.
#include <cstdint>

namespace tambrix {

// The raster routines the engine draws through, filled by gr_init_driver. Colours use their low
// four bits; a write replaces the pixel whatever it held.
struct RasterDriver {
    // One pixel, kept to the clip rectangle when clipping is on.
    void (*put_pixel)(int16_t x, int16_t y, int16_t colour) = nullptr;
    // Pre: count >= 1 and the column inside the clip rectangle when clipping is on.
    void (*vspan)(int16_t x, int16_t y_top, int16_t count, int16_t colour) = nullptr;
    // Pre: x_left <= x_right, both inside the clip rectangle when clipping is on.
    void (*hspan)(int16_t x_left, int16_t x_right, int16_t y, int16_t colour) = nullptr;
    uint16_t (*pixel_offset)(int16_t x, int16_t y) = nullptr;  // y * 80 + x / 8
    uint16_t screen_segment = 0;
    int16_t bytes_per_row = 0;
};

// The planar 16-colour routines. Pixels off the 640 x 480 screen are never written, whether
// clipping is on or off.
void planar_put_pixel(int16_t x, int16_t y, int16_t colour);
void planar_vspan(int16_t x, int16_t y_top, int16_t count, int16_t colour);
void planar_hspan(int16_t x_left, int16_t x_right, int16_t y, int16_t colour);
uint16_t planar_pixel_offset(int16_t x, int16_t y);

// Pre for the drawing calls: gr_init_driver has run; before it they draw nothing.
void gr_point(int16_t x, int16_t y, int16_t colour);
void gr_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
int16_t gr_read_pixel(int16_t x, int16_t y);  // pixel coordinates, no clipping; 0 off the screen
void gr_fill_bytes(int16_t count, int16_t value, uint8_t* buffer);

}  // namespace tambrix
