#pragma once
// The page-printer dump: the 640 x 480 screen upright on a PCL printer at 100 dpi, one screen
// row per raster row, 8 pixels a byte with the leftmost in the top bit; each row is cut after
// its last dot. Every pixel not of colour 0 is a dot.
#include <cstdint>

namespace tambrix {

constexpr int laser_buffer_bytes = 400;
constexpr int laser_image_bytes = 80;  // one screen row

// Status (printer_channel.h): 0, -1 (a layout other than 3, or a left margin that does not fit
// the buffer), -2 (not the 640 x 480 graphics mode), -3 (copies outside 1..99: found after the
// image is sent), -5 (Esc: the page is ejected), -7 (no line buffer, or the channel failed).
// Nothing is sent for -1, -2 and a missing buffer.
int16_t dump_laser(int16_t layout, int16_t left_margin, int16_t top_rows, int16_t eject,
                   int16_t copies);

// One raster row: ESC * r 0 A, ESC * b n W and the first n bytes of the buffer, ESC * r B.
// 0, or -1 when the channel fails.
int16_t pcl_raster_row(const uint8_t* buffer, int16_t n);
// k rows of one zero byte, written at `place` and sent from there.
int16_t pcl_blank_rows(int16_t k, uint8_t* place);

}  // namespace tambrix
