/*
 * Draws points and solid lines into the bit planes held in pc, and reads pixels back from them.
 * gr_point and gr_line map world coordinates when asked, then draw through the function pointers
 * in graphics_state.driver. The planar routines behind those pointers limit the work to the
 * screen, change the plane bytes and then call pc_raster_touched. Clipping is shared out:
 * put_pixel tests the clip rectangle itself, but the two span routines do not, so gr_line must
 * trim horizontal and vertical lines before calling them.
 */
#include "graphics/raster.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/graphics_screen.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

// clang-format off
constexpr uint8_t pixel_bit[8]  = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t left_edge[8]  = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};  // x mod 8 .. 7
constexpr uint8_t right_edge[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};  // 0 .. x mod 8
// clang-format on

constexpr int max_x = raster_width - 1;
constexpr int max_y = raster_height - 1;

// Besides the screen limits, this guarantees a non-negative x, which the x / 8 and x % 8 indexing
// relies on.
bool on_screen(int x, int y) { return x >= 0 && x <= max_x && y >= 0 && y <= max_y; }

// The masked pixels of one byte of every plane become the colour: cleared, then set in the
// planes of the colour's bits.
inline void write_masked(int offset, uint8_t mask, int colour) {
    for (int p = 0; p < raster_planes; ++p) {
        uint8_t& b = pc.planes[p][offset];
        // Bit p of the colour selects plane p: colour 5 sets the masked bits in planes 0 and 2 and
        // clears them in 1 and 3. Bits outside the mask keep their neighbours' pixels.
        b = static_cast<uint8_t>((colour >> p & 1) ? (b | mask) : (b & ~mask));
    }
}

bool outside_clip(int x, int y) {
    const GraphicsState& g = graphics_state;
    return g.clip_on && (x < g.clip_x1 || x > g.clip_x2 || y < g.clip_y1 || y > g.clip_y2);
}

// Rewrites the caller's variables in place, so it must run once per point, before any clipping or
// comparison in pixels.
void map_if_world(int16_t& x, int16_t& y) {
    if (graphics_state.world_on) gr_world_to_pixel(x, y, &x, &y);
}

// Steps a line whose minor coordinate moves one pixel each time the error passes half the major
// distance; exactly major + 1 pixels, ending on the far end point.
template <typename Plot>
void bresenham(int major, int minor, Plot plot) {
    // For major 5 and minor 2, half is 2 and the error after each plot is 2, 4, 1, 3, 0, 2 before
    // correction; it exceeds 2 twice, so m runs 0, 0, 1, 1, 2, 2.
    const int half = major / 2;
    int error = 0;
    int m = 0;
    for (int i = 0; i <= major; ++i) {
        plot(i, m);
        error += minor;
        if (error > half) {
            error -= major;
            ++m;
        }
    }
}

}  // namespace

void planar_put_pixel(int16_t x, int16_t y, int16_t colour) {
    if (outside_clip(x, y) || !on_screen(x, y)) return;
    write_masked(y * raster_row_bytes + x / 8, pixel_bit[x % 8], colour);
    pc_raster_touched();
}

void planar_hspan(int16_t x_left, int16_t x_right, int16_t y, int16_t colour) {
    const int left = std::max<int>(x_left, 0);
    const int right = std::min<int>(x_right, max_x);
    if (left > right || y < 0 || y > max_y) return;
    // A run from x = 3 to 12 starts in byte 0 and ends in byte 1, so n is 1; the first byte takes
    // mask 0x1F and the last 0xF8.
    const int first = y * raster_row_bytes + left / 8;
    const int n = right / 8 - left / 8;
    const uint8_t lmask = left_edge[left % 8];
    const uint8_t rmask = right_edge[right % 8];
    // When both ends share a byte, only bits allowed by both masks may change: x = 2 to 5 gives
    // 0x3F & 0xFC = 0x3C. Two separate writes would spill outside the run.
    if (n == 0) {
        write_masked(first, lmask & rmask, colour);
    } else {
        write_masked(first, lmask, colour);
        for (int p = 0; p < raster_planes; ++p) {
            // The bytes between the two edges belong wholly to the run and need no mask; with n =
            // 1 there are none and the fill length is 0.
            std::fill_n(pc.planes[p].begin() + first + 1, n - 1, (colour >> p & 1) ? 0xFF : 0x00);
        }
        write_masked(first + n, rmask, colour);
    }
    pc_raster_touched();
}

void planar_vspan(int16_t x, int16_t y_top, int16_t count, int16_t colour) {
    if (x < 0 || x > max_x) return;
    const int top = std::max<int>(y_top, 0);
    // The sum is formed in int, so a start near 32767 does not wrap. A count of 0 or less puts
    // bottom above top and nothing is drawn.
    const int bottom = std::min<int>(y_top + count - 1, max_y);
    if (top > bottom) return;
    const uint8_t bit = pixel_bit[x % 8];
    for (int y = top, offset = top * raster_row_bytes + x / 8; y <= bottom;
         ++y, offset += raster_row_bytes) {
        write_masked(offset, bit, colour);
    }
    pc_raster_touched();
}

// The largest offset on the screen is 479 * 80 + 79 = 38399, which needs the unsigned 16-bit type.
uint16_t planar_pixel_offset(int16_t x, int16_t y) {
    return static_cast<uint16_t>(y * raster_row_bytes + x / 8);
}

void gr_point(int16_t x, int16_t y, int16_t colour) {
    const RasterDriver& d = graphics_state.driver;
    if (!d.put_pixel) return;
    map_if_world(x, y);
    d.put_pixel(x, y, colour);
}

void gr_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    const RasterDriver& d = graphics_state.driver;
    if (!d.put_pixel) return;
    map_if_world(x1, y1);
    map_if_world(x2, y2);
    // Ordering the ends left to right gives hspan the order it requires and leaves only y with a
    // direction. Both coordinates are swapped together, so the line itself is unchanged.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const GraphicsState& g = graphics_state;
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int ystep = y2 >= y1 ? 1 : -1;

    if (dy == 0) {
        int left = x1, right = x2;
        if (g.clip_on) {
            if (left < g.clip_x1) {
                left = g.clip_x1;
            } else if (left > g.clip_x2) {
                return;
            }
            if (right > g.clip_x2) {
                right = g.clip_x2;
            } else if (right < g.clip_x1) {
                return;
            }
            if (y1 < g.clip_y1 || y1 > g.clip_y2) return;
        }
        d.hspan(static_cast<int16_t>(left), static_cast<int16_t>(right), y1, colour);
        return;
    }
    if (dx == 0) {
        int top = std::min(y1, y2), bottom = std::max(y1, y2);
        if (g.clip_on) {
            if (x1 < g.clip_x1 || x1 > g.clip_x2) return;
            if (top < g.clip_y1) {
                top = g.clip_y1;
            } else if (top > g.clip_y2) {
                return;
            }
            if (bottom > g.clip_y2) {
                bottom = g.clip_y2;
            } else if (bottom < g.clip_y1) {
                return;
            }
        }
        // A run of more than 32767 pixels cannot be counted in 16 bits; it is off the screen
        // anyway, so it is cut to the screen first.
        top = std::max(top, 0);
        bottom = std::min(bottom, max_y);
        if (top > bottom) return;
        d.vspan(x1, static_cast<int16_t>(top), static_cast<int16_t>(bottom - top + 1), colour);
        return;
    }
    // Slanted lines are not trimmed in advance; put_pixel drops unwanted pixels one by one, so
    // clipping never shifts the remaining ones.
    auto plot = [&](int x, int y) {
        d.put_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
    };
    if (dx == dy) {
        for (int i = 0; i <= dx; ++i) plot(x1 + i, y1 + i * ystep);
    } else if (dy < dx) {
        bresenham(dx, dy, [&](int i, int m) { plot(x1 + i, y1 + m * ystep); });
    } else {
        bresenham(dy, dx, [&](int i, int m) { plot(x1 + m, y1 + i * ystep); });
    }
}

int16_t gr_read_pixel(int16_t x, int16_t y) {
    if (!on_screen(x, y)) return 0;
    const int offset = y * raster_row_bytes + x / 8;
    const uint8_t bit = pixel_bit[x % 8];
    int colour = 0;
    // Reading the highest plane first leaves plane 0 in bit 0, matching write_masked: bits set in
    // planes 0 and 2 build 0, 1, 2, 5.
    for (int p = raster_planes - 1; p >= 0; --p) {
        colour = colour * 2 + ((pc.planes[p][offset] & bit) ? 1 : 0);
    }
    return static_cast<int16_t>(colour);
}

// Only the low byte of value is stored; a count of 0 or less leaves the buffer alone.
void gr_fill_bytes(int16_t count, int16_t value, uint8_t* buffer) {
    if (count > 0) std::fill_n(buffer, count, static_cast<uint8_t>(value));
}

}  // namespace tambrix
