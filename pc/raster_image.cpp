/*
 * Converts the four bit planes into packed colour indices, and supplies the colours to show them
 * with. Both conversions look up each plane byte in a table that spreads its bits into separate
 * lanes, then shift plane p left by p and OR the four results. That handles eight pixels at a
 * time. The tables are built on first use and only read afterwards.
 */
#include "pc/raster_image.h"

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
    BitSpread() {
        for (int v = 0; v < 256; ++v) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>((v >> (7 - i)) & 1);
            // Copying through memory on the way in and out keeps pixel order the same on either
            // byte order.
            std::memcpy(&of[v], bytes, 8);
        }
    }
};

// A plane byte's eight bits as four bytes of two nibbles of 0 or 1, leftmost pixel in the high
// nibble of the first byte.
struct NibbleSpread {
    std::array<uint32_t, 256> of{};
    NibbleSpread() {
        for (int v = 0; v < 256; ++v) {
            uint8_t bytes[4];
            for (int i = 0; i < 4; ++i) {
                // Byte i holds pixels 2i and 2i + 1, so 0xC0 spreads to 0x11, 0, 0, 0.
                bytes[i] =
                    static_cast<uint8_t>(((v >> (7 - 2 * i)) & 1) << 4 | ((v >> (6 - 2 * i)) & 1));
            }
            std::memcpy(&of[v], bytes, 4);
        }
    }
};

}  // namespace

Palette raster_palette(uint8_t palette0) {
    Palette p = ega_colours;
    // Each channel is 0, 0x55, 0xAA or 0xFF. A palette0 of 0x14 sets bits 4 and 2, giving AA 55
    // 00, the same brown as colour 6.
    auto level = [palette0](int strong_bit, int weak_bit) {
        return static_cast<uint8_t>(((palette0 >> strong_bit) & 1) * 0xAA +
                                    ((palette0 >> weak_bit) & 1) * 0x55);
    };
    p[0] = {level(2, 5), level(1, 4), level(0, 3)};
    return p;
}

// Compares squared RGB distances against the fixed colours, so index 0 counts as black whatever
// palette register 0 holds. On a tie the lower index stays.
int nearest_ega_colour(Rgb rgb) {
    int best = 0;
    int best_distance = 1 << 30;
    for (int c = 0; c < 16; ++c) {
        const int dr = rgb.r - ega_colours[c].r, dg = rgb.g - ega_colours[c].g,
                  db = rgb.b - ega_colours[c].b;
        const int d = dr * dr + dg * dg + db * db;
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
        // Lanes hold 0 or 1, so a shift of up to 3 never spills into a neighbour. With 0x80 in
        // planes 0 and 2, the first pixel is 1 + 4 = 5.
        const uint64_t eight = spread.of[state.planes[0][i]] | spread.of[state.planes[1][i]] << 1 |
                               spread.of[state.planes[2][i]] << 2 |
                               spread.of[state.planes[3][i]] << 3;
        std::memcpy(out, &eight, 8);
    }
    return image;
}

void raster_nibble_row(const PcState& state, int y, uint8_t* out) {
    static const NibbleSpread spread;
    // The row is not range-checked: y must be 0 to 479.
    const int first = y * raster_row_bytes;
    for (int i = first; i < first + raster_row_bytes; ++i, out += 4) {
        const uint32_t eight = spread.of[state.planes[0][i]] | spread.of[state.planes[1][i]] << 1 |
                               spread.of[state.planes[2][i]] << 2 |
                               spread.of[state.planes[3][i]] << 3;
        std::memcpy(out, &eight, 4);
    }
}

}  // namespace tambrix
