#include "pc/bios_video.h"

#include <algorithm>

#include "pc/font.h"
#include "pc/frontend.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

bool text_mode() { return pc.video.mode <= 3 || pc.video.mode == 7; }

void put_cell(int offset, uint8_t ch, uint8_t attr) {
    if (offset < 0 || offset + 1 >= text_memory_bytes) return;
    pc.text_memory[offset] = ch;
    pc.text_memory[offset + 1] = attr;
}

// Draws a glyph into its cell of the raster as the BIOS does in the planar modes: the whole
// 8 x 16 cell is written, the glyph's pixels in the colour and the others in colour 0; with bit 7
// of the colour set the glyph is XORed onto the cell instead, which keeps the rest of it.
void draw_glyph(int row, int col, uint8_t ch, uint8_t colour) {
    if (row >= graphics_text_rows || col >= text_cols) return;
    const Glyph& glyph = font_8x16()[ch];
    const bool xor_colour = (colour & 0x80) != 0;
    int offset = row * 16 * raster_row_bytes + col;
    for (int line = 0; line < 16; ++line, offset += raster_row_bytes) {
        const uint8_t bits = glyph[line];
        for (int p = 0; p < raster_planes; ++p) {
            uint8_t& b = pc.planes[p][offset];
            const bool in_colour = (colour >> p & 1) != 0;
            if (xor_colour) {
                if (in_colour) b ^= bits;
            } else {
                b = in_colour ? bits : 0;
            }
        }
    }
    pc.drawn_text[row * text_cols + col] = {ch, static_cast<uint8_t>(colour & 0x0F), true};
    pc_raster_touched();
}

// Teletype past the last row moves the picture up one text row; the new row is colour 0.
void scroll_raster_up() {
    constexpr int row_bytes = 16 * raster_row_bytes;
    for (auto& plane : pc.planes) {
        std::copy(plane.begin() + row_bytes, plane.end(), plane.begin());
        std::fill(plane.end() - row_bytes, plane.end(), 0);
    }
    std::copy(pc.drawn_text.begin() + text_cols, pc.drawn_text.end(), pc.drawn_text.begin());
    std::fill(pc.drawn_text.end() - text_cols, pc.drawn_text.end(), DrawnCharacter{});
    pc_raster_touched();
}

// Teletype output at the active page's cursor: BEL beeps, BS, CR and LF move the cursor, any
// other character is drawn and the cursor moves on, to the next row after the last column. Past
// the last of `rows` rows the screen moves up one row.
template <typename Draw, typename ScrollUp>
void teletype(uint8_t ch, int rows, Draw draw, ScrollUp scroll_up) {
    const uint8_t page = pc.video.active_page;
    int row = pc.video.cursor_row[page];
    int col = pc.video.cursor_col[page];
    switch (ch) {
        case 7:
            pc_sound(800);  // the BIOS beeps; a front end rings its own bell for a tone
            pc_sound(0);
            return;
        case 8:
            if (col > 0) --col;
            break;
        case 10: ++row; break;
        case 13: col = 0; break;
        default:
            draw(page, row, col);
            if (++col >= pc.video.columns) {
                col = 0;
                ++row;
            }
            break;
    }
    if (row >= rows) {
        scroll_up(page, col);
        row = rows - 1;
    }
    bios_video_set_cursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

// Service 09h in mode 18: the glyph `count` times from the cursor on, row after row.
void graphics_write_cells(uint8_t page, uint8_t ch, uint8_t colour, uint16_t count) {
    int row = pc.video.cursor_row[page];
    int col = pc.video.cursor_col[page];
    for (int i = 0; i < count && row < graphics_text_rows; ++i) {
        draw_glyph(row, col, ch, colour);
        if (++col >= text_cols) {
            col = 0;
            ++row;
        }
    }
}

}  // namespace

void bios_video_set_mode(uint8_t mode_byte) {
    const uint8_t mode = mode_byte & 0x7F;
    const bool keep_memory = (mode_byte & 0x80) != 0;
    if (mode != video_mode_text && mode != video_mode_vga) return;  // nothing else is emulated
    VideoState& v = pc.video;
    v.mode = mode;
    v.columns = text_cols;
    v.active_page = 0;
    v.cursor_row.fill(0);
    v.cursor_col.fill(0);
    v.cursor_start = 6;
    v.cursor_end = 7;
    v.palette0 = 0;
    if (!keep_memory) {
        if (mode == video_mode_text) {
            pc.text_memory = blank_text_memory();
        } else {
            for (auto& plane : pc.planes) plane.fill(0);
            pc.drawn_text.fill(DrawnCharacter{});
        }
    }
    pc_raster_touched();
}

void bios_video_set_cursor_shape(uint8_t start, uint8_t end) {
    pc.video.cursor_start = start;
    pc.video.cursor_end = end;
}

void bios_video_set_cursor(uint8_t page, uint8_t row, uint8_t col) {
    if (page >= text_pages) return;
    pc.video.cursor_row[page] = row;
    pc.video.cursor_col[page] = col;
}

CursorInfo bios_video_get_cursor(uint8_t page) {
    if (page >= text_pages) page = 0;
    return {pc.video.cursor_row[page], pc.video.cursor_col[page], pc.video.cursor_start,
            pc.video.cursor_end};
}

void bios_video_scroll(bool down, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right) {
    if (!text_mode()) return;
    bottom = std::min<uint8_t>(bottom, text_rows - 1);
    right = std::min<uint8_t>(right, static_cast<uint8_t>(pc.video.columns - 1));
    if (top > bottom || left > right) return;
    const int page = pc.video.active_page;
    const int height = bottom - top + 1;
    const int n = (lines == 0 || lines >= height) ? height : lines;
    auto copy_row = [&](int to, int from) {
        std::copy_n(pc.text_memory.begin() + text_offset(page, from, left), (right - left + 1) * 2,
                    pc.text_memory.begin() + text_offset(page, to, left));
    };
    auto blank_row = [&](int row) {
        for (int c = left; c <= right; ++c) put_cell(text_offset(page, row, c), ' ', attr);
    };
    if (!down) {
        for (int r = top; r + n <= bottom; ++r) copy_row(r, r + n);
        for (int r = bottom - n + 1; r <= bottom; ++r) blank_row(r);
    } else {
        for (int r = bottom; r - n >= top; --r) copy_row(r, r - n);
        for (int r = top; r < top + n; ++r) blank_row(r);
    }
}

void bios_video_write_cells(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    if (pc.video.mode == video_mode_vga && page < text_pages) {
        return graphics_write_cells(page, ch, attr, count);
    }
    if (!text_mode() || page >= text_pages) return;
    int offset = text_offset(page, pc.video.cursor_row[page], pc.video.cursor_col[page]);
    for (int i = 0; i < count && offset + 1 < text_memory_bytes; ++i, offset += 2) {
        put_cell(offset, ch, attr);
    }
}

void bios_video_teletype(uint8_t ch, uint8_t colour) {
    if (pc.video.mode == video_mode_vga) {
        teletype(
            ch, graphics_text_rows,
            [&](uint8_t, int row, int col) { draw_glyph(row, col, ch, colour); },
            [](uint8_t, int) { scroll_raster_up(); });
        return;
    }
    if (!text_mode()) return;
    teletype(
        ch, text_rows,
        [&](uint8_t page, int row, int col) {
            const int offset = text_offset(page, row, col);
            if (offset >= 0 && offset < text_memory_bytes) pc.text_memory[offset] = ch;
        },
        [](uint8_t page, int col) {
            // The new bottom line takes the attribute of the cell the cursor sits on.
            const int offset = text_offset(page, text_rows - 1, col) + 1;
            const uint8_t attr = offset < text_memory_bytes ? pc.text_memory[offset] : 0x07;
            bios_video_scroll(false, 1, attr, 0, 0, text_rows - 1,
                              static_cast<uint8_t>(pc.video.columns - 1));
        });
}

std::vector<ShownCharacter> bios_video_drawn_text(const PcState& state) {
    std::vector<ShownCharacter> shown;
    const std::array<Glyph, 256>& font = font_8x16();
    for (int row = 0; row < graphics_text_rows; ++row) {
        for (int col = 0; col < text_cols; ++col) {
            const DrawnCharacter& d = state.drawn_text[row * text_cols + col];
            if (!d.drawn) continue;
            // Still there: every pixel of the glyph in the character's colour, and some other
            // pixel of the cell not, or nothing tells the character from its surroundings.
            bool glyph_intact = true;
            bool cell_differs = false;
            int offset = row * 16 * raster_row_bytes + col;
            for (int line = 0; line < 16 && glyph_intact; ++line, offset += raster_row_bytes) {
                const uint8_t bits = font[d.ch][line];
                uint8_t differs = 0;  // pixels of this line not in the colour
                for (int p = 0; p < raster_planes; ++p) {
                    const uint8_t b = state.planes[p][offset];
                    differs |= (d.colour >> p & 1) ? static_cast<uint8_t>(~b) : b;
                }
                if (differs & bits) glyph_intact = false;
                if (differs & ~bits) cell_differs = true;
            }
            const bool blank = std::all_of(font[d.ch].begin(), font[d.ch].end(),
                                           [](uint8_t bits) { return bits == 0; });
            if (blank || (glyph_intact && cell_differs)) {
                shown.push_back(
                    {static_cast<uint8_t>(row), static_cast<uint8_t>(col), d.ch, d.colour, blank});
            }
        }
    }
    return shown;
}

VideoModeInfo bios_video_get_mode() {
    return {pc.video.mode, pc.video.columns, pc.video.active_page};
}

void bios_video_set_palette(uint8_t reg, uint8_t value) {
    if (reg == 0) {
        pc.video.palette0 = value;
        pc_raster_touched();
    }
}

}  // namespace tambrix
