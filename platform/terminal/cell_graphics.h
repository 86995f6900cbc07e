#pragma once
// The raster drawn with Unicode block characters, for terminals without a bitmap protocol:
// each cell shows a few sub-pixels in two colours. Keeps a shadow of the cells it sent and
// sends only those that change.
#include <string>
#include <vector>

#include "platform/terminal/raster_scaler.h"

namespace tambrix {

enum class CellShape {
    quadrant,  // 2 x 2, U+2596-259F with the half blocks: the default
    half,      // 1 x 2, upper and lower half blocks: what every console font has
    sextant,   // 2 x 3, U+1FB00-1FB3B: many fonts lack them
    braille,   // 2 x 4, U+2800-28FF: fine but faint, dots with gaps between
};

struct CellShapeSize {
    int across = 0;
    int down = 0;
};
CellShapeSize cell_shape_size(CellShape shape);

struct CellOptions {
    CellShape shape = CellShape::quadrant;
    bool bright_paper = true;  // SGR 100-107 exist (not on the Linux console)
    bool truecolor = false;    // exact colours through 38;2 / 48;2
};

// One cell: a glyph drawn in `ink` on `paper` (raster colour indices).
struct GraphicCell {
    char32_t glyph = U' ';
    uint8_t ink = 0;
    uint8_t paper = 0;
    bool operator==(const GraphicCell&) const = default;
};

struct CellArea {
    int cols = 0;
    int rows = 0;
    bool operator==(const CellArea&) const = default;
};

// The largest 4:3 block of cells in cols x rows, for cells of the given pixel size (taken as
// 1:2 when unknown).
CellArea cell_area(int cols, int rows, PixelSize cell_px);

// The image spread over cols x rows cells. A cell takes its sub-pixels' two commonest colours;
// a third colour joins whichever of the two is not colour 0, so thin lines stay visible. Where
// paper cannot be bright, a bright paper is swapped into the ink when the glyph allows it.
// `shown` is the EGA colour each raster colour appears as, which decides what is bright.
std::vector<GraphicCell> graphic_cells(const IndexedImage& image, const CellOptions& options,
                                       int cols, int rows, const std::array<uint8_t, 16>& shown);

class CellGraphics {
public:
    explicit CellGraphics(CellOptions options = {}) : options_(options) {}

    // The next render clears the terminal and sends every cell.
    void invalidate() { valid_ = false; }
    // Appends what turns a cols x rows terminal into the raster, from the top-left corner.
    void render(const IndexedImage& raster, const Palette& palette, int cols, int rows,
                PixelSize cell_px, std::string& out);

    const CellOptions& options() const { return options_; }

private:
    void set_colours(const GraphicCell& cell, std::string& out);

    CellOptions options_;
    std::vector<GraphicCell> shadow_;
    CellArea area_{};
    int cols_ = 0, rows_ = 0;
    bool valid_ = false;
    std::array<uint8_t, 16> shown_{};
    Palette palette_{};
    int ink_ = -1, paper_ = -1;  // colours last set; -1 unknown
    int row_ = -1, col_ = -1;    // the terminal's cursor; -1 unknown
};

}  // namespace tambrix
