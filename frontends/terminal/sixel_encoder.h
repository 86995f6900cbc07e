#pragma once
// An indexed image as one sixel string (DCS ... ST): the 16 colours as registers in percent,
// square pixels, and per six-row band one pass per colour present, with run lengths.
#include <string>

#include "frontends/terminal/raster_scaler.h"

namespace tambrix {

// A colour level 0-255 as the percent a sixel colour register takes (0xAA is 67, 0x55 is 33).
int sixel_percent(uint8_t level);

// Appends the image to out. Every pixel is painted, colour 0 included, so the image replaces
// whatever the terminal showed under it: each band is first filled with its commonest colour,
// then the other colours present paint their pixels over it.
void sixel_encode(const IndexedImage& image, const Palette& palette, std::string& out);

}  // namespace tambrix
