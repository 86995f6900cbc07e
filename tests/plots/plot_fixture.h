#pragma once
// Fixtures for the plot tests: a fresh program below the dialogue, the graphics library ready,
// and the raster read back as pixel sets and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/graphics_screen.h"
#include "platform/pc.h"
#include "stats/series_store.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/fresh_program.h"
#include "tests/support/raster_art.h"

namespace tambrix {

class PlotTest : public FreshPlots {
protected:
    void SetUp() override {
        FreshPlots::SetUp();
        gr_init_driver();
    }
};

// Every pixel of the colour in the rectangle, in row-major order.
inline Pixels pixels_of(int colour, int x = 0, int y = 0, int w = raster_width,
                        int h = raster_height) {
    Pixels out;
    for (const auto& p : lit_pixels(x, y, w, h)) {
        if (raster_colour(p.first, p.second) == colour) out.push_back(p);
    }
    return out;
}

// The columns of one pixel row that hold the colour, left to right.
inline std::vector<int> columns_of(int colour, int row) {
    std::vector<int> out;
    for (int x = 0; x < raster_width; ++x) {
        if (raster_colour(x, row) == colour) out.push_back(x);
    }
    return out;
}

struct Extent {
    int left, top, right, bottom;
    bool operator==(const Extent&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Extent& e) {
    return os << "x " << e.left << ".." << e.right << ", y " << e.top << ".." << e.bottom;
}
// The smallest rectangle holding every pixel of the colour below the title row.
inline Extent extent_of(int colour) {
    Extent e{raster_width, raster_height, -1, -1};
    for (const auto& [x, y] : pixels_of(colour, 0, 16, raster_width, raster_height - 16)) {
        e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y)};
    }
    return e;
}

// The pixels the text leaves in the colour on an empty graphics screen, drawn by the graphics
// library alone: what a label must look like. Clears the screen.
inline Pixels text_alone(const char* text, int16_t colour, int16_t column, int16_t row) {
    gr_set_mode(18, 2, 0);
    gr_text(text, colour, column, row);
    return pixels_of(colour, 0, row * 16, raster_width, 16);
}

}  // namespace tambrix
