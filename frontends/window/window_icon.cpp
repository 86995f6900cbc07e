/*
 * Draws one 64 by 64 picture from rectangles, frames and lines, then hands it out at the size
 * asked for. The picture is drawn afresh on each call, on a canvas that starts fully transparent,
 * and no state is kept between calls. Later shapes overwrite earlier ones, so the order of the
 * drawing steps is the stacking order.
 */
#include "frontends/window/window_icon.h"

#include <array>
#include <cstdlib>

namespace tambrix {
namespace {

constexpr int n = icon_design_size;
constexpr uint32_t opaque = 0xFF000000u;
constexpr uint32_t black = opaque | 0x000000, blue = opaque | 0x0000AA,
                   dark_grey = opaque | 0x555555, white = opaque | 0xFFFFFF,
                   light_cyan = opaque | 0x55FFFF, yellow = opaque | 0xFFFF55,
                   light_red = opaque | 0xFF5555;

struct Canvas {
    std::vector<uint32_t> px = std::vector<uint32_t>(n * n, 0);
    void set(int x, int y, uint32_t c) {
        if (x >= 0 && x < n && y >= 0 && y < n) px[y * n + x] = c;
    }
    void fill(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int x = x0; x <= x1; ++x) set(x, y0, c), set(x, y1, c);
        for (int y = y0; y <= y1; ++y) set(x0, y, c), set(x1, y, c);
    }
    void line(int x0, int y0, int x1, int y1, uint32_t c) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            set(x0, y0, c);
            if (x0 == x1 && y0 == y1) return;
            // Both tests below must use the same error value, so it is read once; a step may then
            // move in x and y together, as from (13,31) to (19,25), which runs purely diagonally.
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
};

std::vector<uint32_t> design() {
    Canvas c;
    // A black screen with rounded corners.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Distance past the centre of the nearest corner's circle, 0 along the straight edges.
            // Dot (2,2) gives 16 + 16 = 32 and is drawn; (1,1) gives 50 and stays transparent.
            const int cx = x < 6 ? 6 - x : (x > n - 7 ? x - (n - 7) : 0);
            const int cy = y < 6 ? 6 - y : (y > n - 7 ? y - (n - 7) : 0);
            if (cx * cx + cy * cy <= 36) c.set(x, y, black);
        }
    }
    // A window with its drop shadow and double frame, as the program draws them.
    c.fill(9, 9, 59, 59, dark_grey);
    // Covers all of the grey but a strip four dots wide at the right and bottom, which is the
    // shadow.
    c.fill(5, 5, 55, 55, blue);
    c.frame(7, 7, 53, 53, white);
    c.frame(9, 9, 51, 51, white);
    // A histogram of weights, the observed weight dashed across it, and a fitted curve.
    constexpr std::array<int, 7> heights = {4, 9, 17, 26, 19, 10, 5};
    for (int i = 0; i < 7; ++i) {
        const int x = 13 + i * 5;
        c.fill(x, 47 - heights[i], x + 3, 47, light_cyan);
    }
    for (int y = 14; y <= 47; y += 3) c.fill(33, y, 33, y + 1, light_red);
    constexpr std::array<std::array<int, 2>, 7> curve = {
        {{13, 31}, {19, 25}, {25, 28}, {31, 20}, {37, 23}, {43, 17}, {48, 19}}};
    for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
        c.line(curve[i][0], curve[i][1], curve[i + 1][0], curve[i + 1][1], yellow);
        // The same stroke one row lower makes the curve two dots thick.
        c.line(curve[i][0], curve[i][1] + 1, curve[i + 1][0], curve[i + 1][1] + 1, yellow);
    }
    return c.px;
}

}  // namespace

std::vector<uint32_t> tambrix_icon(int size) {
    const std::vector<uint32_t> big = design();
    std::vector<uint32_t> out(static_cast<std::size_t>(size) * size);
    if (size >= n) {
        const int k = size / n;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) out[y * size + x] = big[(y / k) * n + x / k];
        return out;
    }
    // Each pixel the mean of a block, weighted by how opaque its dots are.
    const int k = n / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The sums fit 32 bits even for size 1: 4096 dots * 255 * 255 is about 266 million.
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int yy = 0; yy < k; ++yy) {
                for (int xx = 0; xx < k; ++xx) {
                    const uint32_t p = big[(y * k + yy) * n + x * k + xx];
                    const uint32_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            }
            const uint32_t mean_a = a / (k * k);
            // Colours are divided by the alpha sum, not the dot count, so transparent dots don't
            // darken the edges: three white dots and a clear one give alpha 765 / 4 = 191, still
            // pure white. A wholly clear block has no alpha to divide by and stays 0.
            out[y * size + x] = a == 0 ? 0 : mean_a << 24 | (r / a) << 16 | (g / a) << 8 | (b / a);
        }
    }
    return out;
}

}  // namespace tambrix
