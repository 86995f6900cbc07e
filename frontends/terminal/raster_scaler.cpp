/*
 * Picks a bitmap size that fits the terminal and resamples an indexed image to a given size.
 * bitmap_size does only the arithmetic; scale_image maps each axis through spans, then chooses one
 * source colour per destination pixel. Colours are never blended, because pixels are palette
 * indices.
 */
#include "frontends/terminal/raster_scaler.h"

#include <algorithm>
#include <cstring>

namespace tambrix {
namespace {

// Source pixels [first, last) that land on each destination pixel of one axis.
struct Spans {
    std::vector<int> first, last;
};

// Shrinking 5 to 2 gives [0,2) and [2,5), with no gap or overlap. Enlarging 2 to 4 gives empty
// ranges that are widened to one pixel, so each source pixel is used twice.
Spans spans(int source, int dest) {
    Spans s;
    s.first.resize(dest);
    s.last.resize(dest);
    for (int i = 0; i < dest; ++i) {
        const int a = static_cast<int>(static_cast<int64_t>(i) * source / dest);
        const int b = static_cast<int>(static_cast<int64_t>(i + 1) * source / dest);
        s.first[i] = a;
        s.last[i] = std::max(b, a + 1);
    }
    return s;
}

}  // namespace

PixelSize bitmap_size(PixelSize area, int rows, PixelSize limit) {
    if (area.width <= 0 || area.height <= 0 || rows <= 0) return {};
    int width = area.width;
    // Leaves the height of one text row free: 800 pixels in 25 rows leave 768.
    int height = area.height - area.height / rows;
    if (limit.width > 0 && limit.height > 0) {
        width = std::min(width, limit.width);
        height = std::min(height, limit.height);
    }
    // The largest 4:3 box is 4k by 3k; 1000 by 768 gives k = 250, so 1000 by 750.
    const int k = std::min(width / 4, height / 3);
    // Just above a whole multiple, nearest-neighbour would double a few scattered rows and
    // columns, making some one-pixel lines two wide: the multiple looks better there.
    const int n = std::min(width / raster_width, height / raster_height);
    // Takes the whole multiple when the 4:3 box is at most 1/16 wider than it.
    if (n >= 1 && k * 4 * 16 <= raster_width * n * 17) return {raster_width * n, raster_height * n};
    return {k * 4, k * 3};
}

IndexedImage scale_image(const IndexedImage& source, int width, int height) {
    IndexedImage out{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height)};
    if (width == source.width && height == source.height) {
        out.pixels = source.pixels;
        return out;
    }
    const Spans xs = spans(source.width, width);
    const Spans ys = spans(source.height, height);
    uint8_t* dest = out.pixels.data();
    for (int y = 0; y < height; ++y) {
        const int y0 = ys.first[y], y1 = ys.last[y];
        for (int x = 0; x < width; ++x) {
            const int x0 = xs.first[x], x1 = xs.last[x];
            if (x1 - x0 == 1 && y1 - y0 == 1) {
                *dest++ = source.at(x0, y0);
                continue;
            }
            std::array<int, 16> counts{};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* row = &source.pixels[static_cast<std::size_t>(sy) * source.width];
                for (int sx = x0; sx < x1; ++sx) ++counts[row[sx] & 15];
            }
            // Colour 0 wins only a block that holds nothing else, so thin lines survive shrinking:
            // seven pixels of 0 and two of 9 give 9. Between other colours the most frequent wins,
            // and the lower number on a tie.
            int best = 0;
            for (int c = 1; c < 16; ++c) {
                if (counts[c] > counts[best] || (best == 0 && counts[c] > 0)) best = c;
            }
            *dest++ = static_cast<uint8_t>(best);
        }
    }
    return out;
}

}  // namespace tambrix
