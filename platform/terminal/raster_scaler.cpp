/*
 * Turns the four bit planes into one colour index per pixel, picks a 4:3 size for the picture, and
 * resamples the indices to a requested size. Indices and colours stay apart: resampling compares
 * index numbers only, and RGB values come from the one table of 16 EGA colours. The functions
 * share no changing state; the bit table in raster_image is built on its first call and only read
 * afterwards.
 */
#include "platform/terminal/raster_scaler.h"

#include <algorithm>
#include <cstring>

namespace tambrix {
namespace {

// clang-format off
constexpr Palette ega_colours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// A plane byte's eight bits as eight bytes of 0 or 1, leftmost pixel (the top bit) first in memory.
struct BitSpread {
    std::array<uint64_t, 256> of{};
    // Copying the bytes in, rather than shifting them into the word, keeps the leftmost pixel
    // first in memory on either byte order: 0x81 is stored as 1,0,0,0,0,0,0,1.
    BitSpread() {
        for (int v = 0; v < 256; ++v) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>((v >> (7 - i)) & 1);
            std::memcpy(&of[v], bytes, 8);
        }
    }
};

// Source pixels [first, last) that land on each destination pixel of one axis.
struct Spans {
    std::vector<int> first, last;
};

// Shrinking 5 pixels to 2 gives [0,2) and [2,5), with no gap or overlap. Enlarging can make both
// bounds equal, so each span is widened to at least one pixel. The products are 64-bit so that
// large sizes cannot overflow.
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

Palette raster_palette(uint8_t palette0) {
    Palette p = ega_colours;
    // The strong bit adds 0xAA and the weak one 0x55, so both give 0xFF. A palette0 of 0x14 has
    // bits 4 and 2 set and yields {0xAA, 0x55, 0x00}.
    auto level = [palette0](int strong_bit, int weak_bit) {
        return static_cast<uint8_t>(((palette0 >> strong_bit) & 1) * 0xAA +
                                    ((palette0 >> weak_bit) & 1) * 0x55);
    };
    p[0] = {level(2, 5), level(1, 4), level(0, 3)};
    return p;
}

int nearest_ega_colour(Rgb rgb) {
    int best = 0;
    int best_distance = 1 << 30;
    for (int c = 0; c < 16; ++c) {
        const int dr = rgb.r - ega_colours[c].r, dg = rgb.g - ega_colours[c].g,
                  db = rgb.b - ega_colours[c].b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison leaves a tie with the lower index.
        if (d < best_distance) {
            best = c;
            best_distance = d;
        }
    }
    return best;
}

IndexedImage raster_image(const PcState& state) {
    static const BitSpread spread;
    IndexedImage image{raster_width, raster_height,
                       std::vector<uint8_t>(raster_width * raster_height)};
    uint8_t* out = image.pixels.data();
    for (int i = 0; i < raster_plane_bytes; ++i, out += 8) {
        // Each byte holds 0 or 1, so shifts of up to 3 never spill into a neighbouring pixel. A
        // pixel set in planes 0 and 2 becomes 1 + 4 = 5.
        const uint64_t eight = spread.of[state.planes[0][i]] | spread.of[state.planes[1][i]] << 1 |
                               spread.of[state.planes[2][i]] << 2 |
                               spread.of[state.planes[3][i]] << 3;
        std::memcpy(out, &eight, 8);
    }
    return image;
}

PixelSize bitmap_size(PixelSize area, int rows, PixelSize limit) {
    if (area.width <= 0 || area.height <= 0 || rows <= 0) return {};
    int width = area.width;
    int height = area.height - area.height / rows;
    if (limit.width > 0 && limit.height > 0) {
        width = std::min(width, limit.width);
        height = std::min(height, limit.height);
    }
    // k counts 4 x 3 units. An area of 800 x 480 with 24 rows leaves 460 lines, so k is 153 and
    // the result 612 x 459; 1300 x 1000 with 25 rows leaves 960 lines and gives exactly 1280 x
    // 960.
    const int k = std::min(width / 4, height / 3);
    if (k * 4 >= raster_width && k * 3 >= raster_height) {
        const int n = std::min(width / raster_width, height / raster_height);
        return {raster_width * n, raster_height * n};
    }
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
            int best = 0;
            for (int c = 1; c < 16; ++c) {
                // Any colour present displaces 0 however rare it is, so counts of three 0s and one
                // 7 give 7. Between other colours a tie keeps the lower index.
                if (counts[c] > counts[best] || (best == 0 && counts[c] > 0)) best = c;
            }
            *dest++ = static_cast<uint8_t>(best);
        }
    }
    return out;
}

}  // namespace tambrix
