#pragma once
// Fixtures for the graphics tests: program-start graphics state over a fresh PC.
#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "graphics/graphics_screen.h"
#include "pc/pc.h"
#include "tests/support/fresh_program.h"
#include "tests/support/raster_art.h"

namespace tambrix {

// A drawing-ready screen: driver filled, mode 18 set, clipping off.
class GraphicsScreen : public FreshGraphics {
protected:
    void SetUp() override {
        FreshGraphics::SetUp();
        gr_init_driver();
        gr_set_mode(18, 2, 0);
    }
};

using Pixels = std::vector<std::pair<int, int>>;  // (x, y), in row-major order

// Every pixel of the rectangle that is not colour 0.
inline Pixels lit_pixels(int x, int y, int w, int h) {
    Pixels out;
    for (int r = std::max(y, 0); r < std::min(y + h, raster_height); ++r) {
        for (int c = std::max(x, 0); c < std::min(x + w, raster_width); ++c) {
            if (raster_colour(c, r) != 0) out.emplace_back(c, r);
        }
    }
    return out;
}

inline Pixels sorted(Pixels p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return p;
}

inline bool raster_blank() {
    return std::all_of(pc.planes.begin(), pc.planes.end(), [](const auto& plane) {
        return std::all_of(plane.begin(), plane.end(), [](uint8_t b) { return b == 0; });
    });
}

}  // namespace tambrix
