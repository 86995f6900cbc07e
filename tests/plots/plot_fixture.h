#pragma once
// Fixtures for the plot tests: a fresh program below the dialogue, the graphics library ready,
// and the raster read back as pixel sets and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/graphics_screen.h"
#include "pc/pc.h"
#include "stats/series_store.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/fresh_program.h"
#include "tests/support/raster_art.h"
#include "tests/support/raster_pixels.h"

namespace tambrix {

class PlotTest : public FreshPlots {
protected:
    void SetUp() override {
        FreshPlots::SetUp();
        gr_init_driver();
    }
};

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

}  // namespace tambrix
