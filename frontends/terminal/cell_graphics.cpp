#include "frontends/terminal/cell_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "frontends/terminal/ansi_text.h"
#include "pc/cp437.h"
#include "pc/font.h"

namespace tambrix {
namespace {

// clang-format off
// Sub-pixels are numbered row by row; bit k of a mask is sub-pixel k in ink.
constexpr std::array<char32_t, 16> quadrant_glyphs = {
    U' ',     U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};
constexpr std::array<char32_t, 4> half_glyphs = {U' ', U'\u2580', U'\u2584', U'\u2588'};
// Braille dots 1-8 by sub-pixel (left column top down, then the right; dots 7 and 8 last).
constexpr std::array<uint8_t, 8> braille_dots = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
// clang-format on

// U+1FB00 onwards counts the 2 x 3 patterns in order, leaving out the four that older blocks
// already have: empty, full, left half and right half.
char32_t sextant_glyph(unsigned mask) {
    switch (mask) {
        case 0: return U' ';
        case 21: return U'\u258C';
        case 42: return U'\u2590';
        case 63: return U'\u2588';
        default: break;
    }
    return static_cast<char32_t>(0x1FB00 + mask - 1 - (mask > 21 ? 1 : 0) - (mask > 42 ? 1 : 0));
}

char32_t glyph_for(CellShape shape, unsigned mask) {
    switch (shape) {
        case CellShape::quadrant: return quadrant_glyphs[mask & 15];
        case CellShape::half: return half_glyphs[mask & 3];
        case CellShape::sextant: return sextant_glyph(mask & 63);
        case CellShape::braille: {
            unsigned dots = 0;
            for (int k = 0; k < 8; ++k) {
                if (mask & (1u << k)) dots |= braille_dots[k];
            }
            return static_cast<char32_t>(0x2800 + dots);
        }
    }
    return U' ';
}

// A straight run of one colour across most of the picture: a plot's frame, an axis, a marker.
struct LongLine {
    bool across = false;   // horizontal
    int at = 0;            // its row (across) or column
    int from = 0, to = 0;  // its first and last pixel along it
    uint8_t colour = 0;
};

std::vector<LongLine> long_lines(const IndexedImage& image) {
    std::vector<LongLine> lines;
    const int w = image.width, h = image.height;
    auto keep = [&](bool across, int at, int from, int to, uint8_t colour, int length) {
        if (colour != 0 && (to - from + 1) * 4 >= length * 3) {
            lines.push_back({across, at, from, to, colour});
        }
    };
    // Row by row, with each column's open run carried down, so the image is read in order.
    std::vector<int> column_from(static_cast<std::size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * w];
        const uint8_t* above = y > 0 ? row - w : nullptr;
        int from = 0;
        for (int x = 0; x < w; ++x) {
            if (x > 0 && row[x] != row[from]) {
                keep(true, y, from, x - 1, row[from], w);
                from = x;
            }
            if (above != nullptr && row[x] != above[x]) {
                keep(false, x, column_from[x], y - 1, above[x], h);
                column_from[x] = y;
            }
        }
        keep(true, y, from, w - 1, row[from], w);
    }
    if (h > 0) {
        const uint8_t* last = &image.pixels[static_cast<std::size_t>(h - 1) * w];
        for (int x = 0; x < w; ++x) keep(false, x, column_from[x], h - 1, last[x], h);
    }
    // The longest last, so that where two share sub-pixels the frame wins over a bar's side.
    std::stable_sort(lines.begin(), lines.end(), [](const LongLine& a, const LongLine& b) {
        return a.to - a.from < b.to - b.from;
    });
    return lines;
}

}  // namespace

CellShapeSize cell_shape_size(CellShape shape) {
    switch (shape) {
        case CellShape::quadrant: return {2, 2};
        case CellShape::half: return {1, 2};
        case CellShape::sextant: return {2, 3};
        case CellShape::braille: return {2, 4};
    }
    return {1, 1};
}

CellArea cell_area(int cols, int rows, PixelSize cell_px) {
    if (cols <= 0 || rows <= 0) return {};
    const int64_t cw = cell_px.width > 0 && cell_px.height > 0 ? cell_px.width : 1;
    const int64_t ch = cell_px.width > 0 && cell_px.height > 0 ? cell_px.height : 2;
    // cols * cw : rows * ch = 4 : 3
    const auto wide = static_cast<int>((rows * ch * 4 + cw * 3 / 2) / (cw * 3));
    if (wide <= cols) return {std::max(wide, 1), rows};
    const auto tall = static_cast<int>((cols * cw * 3 + ch * 2) / (ch * 4));
    return {cols, std::clamp(tall, 1, rows)};
}

std::vector<GraphicCell> graphic_cells(const IndexedImage& image, const CellOptions& options,
                                       int cols, int rows, const std::array<uint8_t, 16>& shown,
                                       const std::vector<bool>& rows_with_text) {
    const CellShapeSize size = cell_shape_size(options.shape);
    IndexedImage sub = scale_image(image, cols * size.across, rows * size.down);
    // A block's commonest colour loses a frame's edge to the bar beside it; long lines are drawn
    // again over the blocks, each in its own sub-pixels. One whose cells hold drawn text moves to
    // the top of the next row of cells, so the text does not hide it.
    for (const LongLine& line : long_lines(image)) {
        const int along = line.across ? sub.width : sub.height;
        const int span = line.across ? image.width : image.height;
        const int first = line.from * along / span, last = line.to * along / span;
        int at = line.at * (line.across ? sub.height : sub.width) /
                 (line.across ? image.height : image.width);
        auto pixel = [&](int k) -> uint8_t& {
            return line.across ? sub.pixels[static_cast<std::size_t>(at) * sub.width + k]
                               : sub.pixels[static_cast<std::size_t>(k) * sub.width + at];
        };
        if (line.across) {
            const int row = at / size.down;
            if (row < static_cast<int>(rows_with_text.size()) && rows_with_text[row] &&
                row + 1 < rows) {
                for (int k = first; k <= last; ++k) pixel(k) = 0;  // not in both places
                at = (row + 1) * size.down;
            }
        }
        for (int k = first; k <= last; ++k) pixel(k) = line.colour;
    }
    const int per_cell = size.across * size.down;
    const unsigned full = (1u << per_cell) - 1;
    const bool invertible = options.shape != CellShape::braille;
    std::vector<GraphicCell> cells(static_cast<std::size_t>(cols) * rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            std::array<uint8_t, 8> v{};
            std::array<int, 16> counts{};
            for (int k = 0; k < per_cell; ++k) {
                v[k] = sub.at(c * size.across + k % size.across, r * size.down + k / size.across);
                ++counts[v[k]];
            }
            int paper = 0;
            for (int i = 1; i < 16; ++i) {
                if (counts[i] > counts[paper]) paper = i;
            }
            int ink = -1;
            for (int i = 0; i < 16; ++i) {
                if (i != paper && counts[i] > 0 && (ink < 0 || counts[i] > counts[ink])) ink = i;
            }
            GraphicCell& cell = cells[static_cast<std::size_t>(r) * cols + c];
            if (ink < 0) {
                cell = {U' ', static_cast<uint8_t>(paper), static_cast<uint8_t>(paper)};
                continue;
            }
            const int third_goes_to = ink == 0 ? paper : ink;
            unsigned mask = 0;
            for (int k = 0; k < per_cell; ++k) {
                if (v[k] == ink || (v[k] != paper && third_goes_to == ink)) mask |= 1u << k;
            }
            if (!options.bright_paper && !options.truecolor && invertible && shown[paper] >= 8 &&
                shown[ink] < 8) {
                std::swap(ink, paper);
                mask = ~mask & full;
            }
            cell = {glyph_for(options.shape, mask), static_cast<uint8_t>(ink),
                    static_cast<uint8_t>(paper)};
        }
    }
    return cells;
}

void CellGraphics::set_colours(const GraphicCell& cell, std::string& out) {
    const bool need_ink = cell.glyph != U' ' && cell.ink != ink_;
    const bool need_paper = cell.paper != paper_;
    if (!need_ink && !need_paper) return;
    out += "\x1b[";
    auto colour = [&](int c, bool background) {
        if (options_.truecolor) {
            append_rgb(out, palette_[c], background);
            return;
        }
        // Without bright backgrounds (the Linux console) paper keeps to the dark eight.
        const int e = shown_[c];
        append_ansi_colour(out, background && !options_.bright_paper ? e & 7 : e, background);
    };
    if (need_ink) {
        colour(cell.ink, false);
        ink_ = cell.ink;
    }
    if (need_paper) {
        if (need_ink) out += ';';
        colour(cell.paper, true);
        paper_ = cell.paper;
    }
    out += 'm';
}

std::vector<PlacedCharacter> place_drawn_text(const std::vector<ShownCharacter>& text,
                                              CellArea area) {
    std::vector<PlacedCharacter> placed;
    if (area.cols <= 0 || area.rows <= 0) return placed;
    int text_row = -1;  // the text row being placed, and the area's row it went to
    int row = -1;
    int last_col = -2;  // the last cell the line before took in that row
    for (std::size_t i = 0; i < text.size();) {
        // One line: neighbouring cells of one text row, blanks at both ends left out.
        std::size_t end = i + 1;
        while (end < text.size() && text[end].row == text[i].row &&
               text[end].col == text[end - 1].col + 1) {
            ++end;
        }
        std::size_t first = i, last = end;
        i = end;
        while (first < last && text[first].blank) ++first;
        while (last > first && text[last - 1].blank) --last;
        if (first == last) continue;

        if (text[first].row != text_row) {
            text_row = text[first].row;
            int nearest = (text_row * 16 + 8) * area.rows / raster_height;
            if (nearest <= row) nearest = std::min(row + 1, area.rows - 1);
            if (nearest != row) last_col = -2;
            row = nearest;
        }
        const int n = static_cast<int>(last - first);
        // By its left edge: lines that began in one column (a label and its value) still do.
        int start = static_cast<int>(
            std::lround(static_cast<double>(text[first].col) * 8 * area.cols / raster_width));
        start = std::max(std::min(start, area.cols - n), std::max(last_col + 2, 0));
        for (int k = 0; k < n && start + k < area.cols; ++k) {
            const ShownCharacter& ch = text[first + static_cast<std::size_t>(k)];
            placed.push_back({row, start + k, ch.ch, ch.colour});
        }
        last_col = start + n - 1;
    }
    return placed;
}

void erase_drawn_text(IndexedImage& image, const std::vector<ShownCharacter>& text) {
    const std::array<Glyph, 256>& font = font_8x16();
    for (const ShownCharacter& ch : text) {
        if (ch.blank) continue;
        const int x0 = ch.col * 8, y0 = ch.row * 16;
        if (x0 + 8 > image.width || y0 + 16 > image.height) continue;
        const Glyph& glyph = font[ch.ch];
        std::array<int, 16> counts{};
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (!(glyph[y] & (0x80 >> x))) ++counts[image.at(x0 + x, y0 + y) & 15];
            }
        }
        const auto under =
            static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        for (int y = 0; y < 16; ++y) {
            uint8_t* row = &image.pixels[static_cast<std::size_t>(y0 + y) * image.width + x0];
            for (int x = 0; x < 8; ++x) {
                if (glyph[y] & (0x80 >> x)) row[x] = under;
            }
        }
    }
}

void CellGraphics::render(const IndexedImage& raster, const Palette& palette, int cols, int rows,
                          PixelSize cell_px, const std::vector<ShownCharacter>& text,
                          std::string& out) {
    std::array<uint8_t, 16> shown{};
    for (int c = 0; c < 16; ++c) shown[c] = static_cast<uint8_t>(c);
    shown[0] = static_cast<uint8_t>(nearest_ega_colour(palette[0]));
    const CellArea area = cell_area(cols, rows, cell_px);
    if (!valid_ || area != area_ || cols != cols_ || rows != rows_ || shown != shown_ ||
        palette != palette_) {
        valid_ = false;
        area_ = area;
        cols_ = cols;
        rows_ = rows;
        shown_ = shown;
        palette_ = palette;
    }
    std::vector<GraphicCell> cells;
    if (text.empty()) {
        cells = graphic_cells(raster, options_, area.cols, area.rows, shown);
    } else {
        IndexedImage picture = raster;
        erase_drawn_text(picture, text);
        const std::vector<PlacedCharacter> placed = place_drawn_text(text, area);
        std::vector<bool> rows_with_text(area.rows, false);
        for (const PlacedCharacter& p : placed) rows_with_text[p.row] = true;
        cells = graphic_cells(picture, options_, area.cols, area.rows, shown, rows_with_text);
        for (const PlacedCharacter& p : placed) {
            GraphicCell& cell = cells[static_cast<std::size_t>(p.row) * area.cols + p.col];
            // The character on whichever of the cell's colours is not its own.
            uint8_t paper = 0;
            if (cell.paper != p.colour) {
                paper = cell.paper;
            } else if (cell.glyph != U' ' && cell.ink != p.colour) {
                paper = cell.ink;
            }
            cell = {cp437_to_unicode[p.ch], p.colour, paper, true};
        }
    }
    const bool full = !valid_;
    if (full) {
        // The whole terminal in colour 0 first, so the picture has no frame of another colour.
        out += "\x1b[0m\x1b[?25l";
        ink_ = paper_ = -1;
        set_colours(GraphicCell{}, out);
        out += "\x1b[2J";
        row_ = col_ = -1;
        shadow_.assign(cells.size(), GraphicCell{});
    }
    for (int r = 0; r < area.rows; ++r) {
        for (int c = 0; c < area.cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * area.cols + c;
            if (!full && shadow_[i] == cells[i]) continue;
            if (row_ != r || col_ != c) append_cup(out, r, c);  // from the top left, as text
            set_colours(cells[i], out);
            append_utf8(out, cells[i].glyph);
            shadow_[i] = cells[i];
            row_ = r;
            // At the right margin the cursor is not a place; after a character that a terminal
            // may draw wide, neither is the next cell.
            const bool may_be_wide = cells[i].text && cells[i].glyph >= 0x80;
            col_ = c + 1 < cols && !may_be_wide ? c + 1 : -1;
        }
    }
    valid_ = true;
}

}  // namespace tambrix
