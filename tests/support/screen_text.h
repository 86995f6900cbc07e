#pragma once
// Screens as pictures: text memory read back as UTF-8 rows, attributes as hex digits.
#include <array>
#include <cstdint>
#include <string>

#include "frontends/headless/headless.h"

namespace tambrix {

// Rows joined by '\n' (no trailing newline), each cell its CP437 glyph.
std::string screen_text(int top, int left, int rows, int cols);
std::string screen_text(const ScreenSnapshot& snap, int top, int left, int rows, int cols);
// One row of the live screen, trailing blanks kept.
std::string screen_row(int row);
// One hex digit per cell: the foreground nibble, or the background nibble (blink bit included).
std::string fg_picture(int top, int left, int rows, int cols);
std::string bg_picture(int top, int left, int rows, int cols);
uint8_t attr_at(int row, int col);
uint8_t char_at(int row, int col);

// The 2000 cells of page 0, to compare the whole screen before and after.
using ScreenCells = std::array<uint8_t, text_rows * text_cols * 2>;
ScreenCells screen_cells();
// Fills page 0 with distinct characters and colours, so any cell restored wrongly shows.
void fill_desk();

}  // namespace tambrix
