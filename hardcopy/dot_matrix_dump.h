#pragma once
// The dot-matrix dump: the 640 x 480 screen on an 8-pin printer as 60-dpi bit images, turned a
// quarter clockwise: 80 print lines of 480 columns, pass p holding pixels x = 8p .. 8p + 7 with
// the leftmost on the top pin, column j holding screen row 479 - j. Every pixel not of colour 0
// is a dot. Family 0 speaks Epson, family 1 IBM Graphics Printer / Proprinter.
#include <cstdint>

namespace tambrix {

constexpr int dot_matrix_passes = 80;
constexpr int dot_matrix_columns = 480;

// Status (printer_channel.h): 0, -1 (a layout other than 1, a family other than 0 or 1, colour
// ribbons, or a left margin outside 0..480), -2 (not the 640 x 480 graphics mode), -5 (Esc),
// -7 (no line buffer, or the channel failed). Nothing is sent for -1, -2 and a missing buffer.
int16_t dump_dot_matrix(int16_t family, int16_t layout, int16_t left_margin, int16_t top_lines,
                        int16_t colours);

}  // namespace tambrix
