#pragma once
// The raster as one colour index a pixel, the colours those indices show, and the raster resized
// for the terminal. Pure: no terminal, tested with small images.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace tambrix {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 16>;

// The 16 EGA colours, colour 0 being what palette register 0 (a 6-bit rgbRGB value) selects.
Palette raster_palette(uint8_t palette0);
// The EGA colour nearest to an RGB value, for terminals limited to the 16 ANSI colours.
int nearest_ega_colour(Rgb rgb);

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row by row, colour indices 0-15
    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The planes as 640 x 480 colour indices.
IndexedImage raster_image(const PcState& state);

// The bitmap's size in a pixel area of `rows` text rows: the largest 4:3 size that fits above
// the bottom row, so the cursor left below the image never scrolls it, and within `limit` (the
// largest image the terminal takes) when that is known. Above 640 x 480 only whole multiples
// are used, so every raster pixel keeps the same width.
PixelSize bitmap_size(PixelSize area, int rows, PixelSize limit = {});

// Resizes to width x height. Upscaling is nearest neighbour; downscaling gives each block of
// source pixels its commonest colour other than 0, and 0 only when the block is all 0: picking
// one pixel of the block would drop one-pixel lines.
IndexedImage scale_image(const IndexedImage& source, int width, int height);

}  // namespace tambrix
