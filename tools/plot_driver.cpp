// Draws the typical plot screen (mode 18, title, frame, curves, dashed lines) so a person can look
// at the graphics library's output.
//
//   graphics_plot_driver               a coarse preview on standard output, one character a cell
//   graphics_plot_driver --dump FILE   the raster as a binary PPM in the EGA colours
#include <cstdio>
#include <cstring>

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "pc/pc.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

// Palette register 0 holds a 6-bit EGA colour (bits: blue, green, red at 2/3, then at 1/3); the
// other registers keep the mode's default EGA colours.
void colour_rgb(int colour, unsigned char rgb[3]) {
    static constexpr unsigned char ega[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    if (colour != 0) {
        std::memcpy(rgb, ega[colour], 3);
        return;
    }
    const int p = pc.video.palette0;
    rgb[0] = static_cast<unsigned char>((p >> 2 & 1) * 0xAA + (p >> 5 & 1) * 0x55);
    rgb[1] = static_cast<unsigned char>((p >> 1 & 1) * 0xAA + (p >> 4 & 1) * 0x55);
    rgb[2] = static_cast<unsigned char>((p & 1) * 0xAA + (p >> 3 & 1) * 0x55);
}

bool dump_ppm(const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", raster_width, raster_height);
    for (int16_t y = 0; y < raster_height; ++y) {
        for (int16_t x = 0; x < raster_width; ++x) {
            unsigned char rgb[3];
            colour_rgb(gr_read_pixel(x, y), rgb);
            std::fwrite(rgb, 1, 3, f);
        }
    }
    return std::fclose(f) == 0;
}

// One character per 8 x 16 cell: the hex digit of the colour most of its lit pixels have.
void preview() {
    for (int row = 0; row < raster_height / 16; ++row) {
        for (int col = 0; col < raster_width / 8; ++col) {
            int counts[16] = {};
            for (int y = row * 16; y < row * 16 + 16; ++y) {
                for (int x = col * 8; x < col * 8 + 8; ++x) {
                    ++counts[gr_read_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y))];
                }
            }
            int best = 0;
            for (int c = 1; c < 16; ++c) {
                if (counts[c] > counts[best] || (best == 0 && counts[c] > 0)) best = c;
            }
            std::putchar(best == 0 ? ' ' : "0123456789ABCDEF"[best]);
        }
        std::putchar('\n');
    }
}

}  // namespace
}  // namespace tambrix

int main(int argc, char** argv) {
    using namespace tambrix;
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
        draw_typical_plot();
        if (!dump_ppm(argv[2])) {
            std::fprintf(stderr, "graphics_plot_driver: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: graphics_plot_driver [--dump FILE.ppm]\n");
        return 2;
    }
    draw_typical_plot();
    preview();
    return 0;
}
