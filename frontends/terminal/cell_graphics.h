#pragma once
// The raster drawn with Unicode block characters, for terminals without a bitmap protocol:
// each cell shows a few sub-pixels in two colours. Keeps a shadow of the cells it sent and
// sends only those that change.
#include <string>
#include <vector>

#include "frontends/terminal/raster_scaler.h"
#include "pc/bios_video.h"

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
    bool text = false;  // a character of drawn text, not a piece of the picture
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
// `shown` is the EGA colour each raster colour appears as, which decides what is bright. Straight
// lines across three quarters of the picture (a frame, an axis) keep their own sub-pixels; a
// horizontal one in a row of cells marked in `rows_with_text` (drawn text goes there) moves to the
// top of the row below.
std::vector<GraphicCell> graphic_cells(const IndexedImage& image, const CellOptions& options,
                                       int cols, int rows, const std::array<uint8_t, 16>& shown,
                                       const std::vector<bool>& rows_with_text = {});

// A character of drawn text at its cell of the picture's area.
struct PlacedCharacter {
    int row = 0, col = 0;
    uint8_t ch = 0, colour = 0;
    bool operator==(const PlacedCharacter&) const = default;
};

// Where drawn text shows in an area of cols x rows cells. A line is a run of characters in
// neighbouring cells of one text row, without the blanks at its ends (blanks inside it stay, so
// the picture does not show between its words). It goes to the area's row
// nearest its text row, or the next row down when a line above took that one, starting where its
// pixels began, and whole: no closer than one cell to the line before it, moved in from the right
// edge, and cut only where the area is narrower than the line.
std::vector<PlacedCharacter> place_drawn_text(const std::vector<ShownCharacter>& text,
                                              CellArea area);

// Paints the glyphs of drawn text out of the image, each pixel in its cell's commonest other
// colour: the shown characters replace them, and their blocks would only blur the picture.
void erase_drawn_text(IndexedImage& image, const std::vector<ShownCharacter>& text);

class CellGraphics {
public:
    explicit CellGraphics(CellOptions options = {}) : options_(options) {}

    // The next render paints the terminal and sends every cell.
    void invalidate() { valid_ = false; }
    // Appends what turns a cols x rows terminal into the raster, in the largest 4:3 block of
    // cells at the top left, the rest in colour 0; the drawn text shows as characters over it.
    void render(const IndexedImage& raster, const Palette& palette, int cols, int rows,
                PixelSize cell_px, const std::vector<ShownCharacter>& text, std::string& out);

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
