#pragma once
// Printers in miniature for the tests: each reads a byte stream as the printer would and tells
// where the dots land on the paper. They know the printer languages, not the dumps, so they
// check the dumps from outside.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/raster.h"

namespace tambrix {

// A dot on the paper: (across, down) in the printer's own dot positions.
using PaperDot = std::pair<int, int>;

struct Paper {
    std::set<PaperDot> dots;
    std::string error;  // the first byte the printer would not understand, or a short read
    int form_feeds = 0;
    int resets = 0;  // PCL ESC E
    int copies = 0;  // PCL ESC & l n X; 0 when never given
    int resolution_dpi = 0;
    bool in_raster = false;        // PCL: raster graphics still on at the end
    int line_spacing_72 = 0;       // dot-matrix: the line spacing in force at the end
    std::vector<int> row_lengths;  // PCL: n of every ESC * b n W, in order
};

// An 8-pin printer, 60 dots an inch across and 72 down (one pin pitch). Family 0 is an Epson:
// ESC A n sets the line spacing at once, ESC 2 sets 12/72. Family 1 is an IBM Proprinter: ESC A
// n only stores the spacing, ESC 2 puts the stored one in force. Both start at 12/72 inch.
Paper print_dot_matrix(const std::vector<uint8_t>& bytes, int family);

// A PCL page printer: raster rows one below the other, each starting at the left edge; the
// position moves down a row for every row transferred, across start and end of raster graphics.
Paper print_pcl(const std::vector<uint8_t>& bytes);

// The screen's lit pixels as the dots a printer should make of them: (across, down) = place(x, y)
// for every pixel of the 640 x 480 screen that is not the background.
template <typename Place>
std::set<PaperDot> lit_pixels(Place place) {
    std::set<PaperDot> dots;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (gr_read_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0) {
                dots.insert(place(x, y));
            }
        }
    }
    return dots;
}

}  // namespace tambrix
