/*
 * Decodes planar video memory, where each plane holds one bit of a pixel's colour, and spells a
 * rectangle of pixels as text.
 */
#include "tests/support/raster_art.h"

#include "pc/pc.h"

namespace tambrix {

int raster_colour(int x, int y) {
    if (x < 0 || x >= raster_width || y < 0 || y >= raster_height) return -1;
    // Pixel x = 10 is in byte 1 of its row under mask 0x20, as the high bit is leftmost.
    const int offset = y * raster_row_bytes + x / 8;
    const int bit = 0x80 >> (x % 8);
    int colour = 0;
    for (int p = 0; p < raster_planes; ++p) {
        // Set bits in planes 0 and 2 give colour 5.
        if (pc.planes[p][offset] & bit) colour |= 1 << p;
    }
    return colour;
}

std::string raster_art(int x, int y, int w, int h) {
    std::string out;
    for (int r = y; r < y + h; ++r) {
        if (r != y) out.push_back('\n');
        for (int c = x; c < x + w; ++c) {
            if (c < 0 || c >= raster_width || r < 0 || r >= raster_height) {
                out.push_back(' ');
            } else {
                const int colour = raster_colour(c, r);
                out.push_back(colour == 0 ? '.' : "0123456789ABCDEF"[colour]);
            }
        }
    }
    return out;
}

}  // namespace tambrix
