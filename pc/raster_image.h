#pragma once
// The raster as a picture any front end can show or save: one colour index a pixel, and the
// colours those indices stand for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace tambrix {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 16>;

// The 16 EGA colours, colour 0 being what palette register 0 (a 6-bit rgbRGB value) selects.
Palette raster_palette(uint8_t palette0);
// The EGA colour nearest to an RGB value, for displays limited to the 16 ANSI colours.
int nearest_ega_colour(Rgb rgb);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row by row, colour indices 0-15
    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The planes as 640 x 480 colour indices.
IndexedImage raster_image(const PcState& state);

constexpr int raster_nibble_row_bytes = raster_width / 2;
// Row y of the planes as colour indices two to a byte, the left pixel in the high nibble: a
// 4-bit palette PNG's row as it stands, raster_nibble_row_bytes into `out`.
void raster_nibble_row(const PcState& state, int y, uint8_t* out);

}  // namespace tambrix
