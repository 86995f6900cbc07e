#pragma once
// The raster resized for the terminal. Pure: no terminal, tested with small images.
#include <array>
#include <cstdint>
#include <vector>

#include "pc/pc.h"
#include "pc/raster_image.h"

namespace tambrix {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The bitmap's size in a pixel area of `rows` text rows: the largest 4:3 size that fits above
// the bottom row, so the cursor left below the image never scrolls it, and within `limit` (the
// largest image the terminal takes) when that is known. Less than 1/16 above a whole multiple
// of 640 x 480, the multiple, so that every raster pixel keeps the same size.
PixelSize bitmap_size(PixelSize area, int rows, PixelSize limit = {});

// Resizes to width x height. Upscaling is nearest neighbour; downscaling gives each block of
// source pixels its commonest colour other than 0, and 0 only when the block is all 0: picking
// one pixel of the block would drop one-pixel lines.
IndexedImage scale_image(const IndexedImage& source, int width, int height);

}  // namespace tambrix
