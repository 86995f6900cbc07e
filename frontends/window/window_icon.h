#pragma once
// The program's icon, drawn in the VGA's colours: a blue window with a double frame over a
// histogram and a fitted curve. The window shows it; the build writes it as PNG files for the
// desktop.
#include <cstdint>
#include <vector>

namespace tambrix {

constexpr int icon_design_size = 64;

// size x size pixels, 0xAARRGGBB row by row: the 64-pixel design, blown up by whole multiples
// (dots stay sharp) or averaged down. Pre: size divides 64 or is a multiple of it.
std::vector<uint32_t> tambrix_icon(int size);

}  // namespace tambrix
