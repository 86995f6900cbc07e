#pragma once
// Video BIOS services (interrupt 10h) as typed calls; sys_interrupt unpacks registers into them.
#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace tambrix {

struct CursorInfo {
    uint8_t row, col, start, end;
};

void bios_video_set_mode(uint8_t mode);                              // 00h; bit 7 keeps memory
void bios_video_set_cursor_shape(uint8_t start, uint8_t end);        // 01h
void bios_video_set_cursor(uint8_t page, uint8_t row, uint8_t col);  // 02h
CursorInfo bios_video_get_cursor(uint8_t page);                      // 03h
// 06h (up) and 07h (down): lines 0, or more than the rectangle's height, blanks it.
void bios_video_scroll(bool down, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                       uint8_t bottom, uint8_t right);
// 09h and 0Eh. In mode 18 they write the whole 8 x 16 cell of the raster: the glyph's pixels in
// the colour (attr), the others in colour 0; with bit 7 set the glyph is XORed onto the cell and
// its other pixels stay.
void bios_video_write_cells(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
void bios_video_teletype(uint8_t ch, uint8_t colour);
struct VideoModeInfo {
    uint8_t mode, columns, page;
};
VideoModeInfo bios_video_get_mode();                      // 0Fh
void bios_video_set_palette(uint8_t reg, uint8_t value);  // 1000h

// A character of the graphics screen at its text cell (row 0-29, column 0-79).
struct ShownCharacter {
    uint8_t row, col, ch, colour;
    bool blank;  // a glyph with no pixels (a space): it only holds the characters around it apart
    bool operator==(const ShownCharacter&) const = default;
};
// The characters drawn on the graphics screen by 09h and 0Eh that still show there, row by row:
// every pixel of the glyph still in its colour, and not the whole cell. A pixel of the glyph
// drawn over forgets the character. Blanks are kept while nothing else replaced them.
std::vector<ShownCharacter> bios_video_drawn_text(const PcState& state);

// Byte offset of a cell of a text page in video memory.
inline int text_offset(int page, int row, int col) { return (row * 80 + col) * 2 + page * 4096; }

}  // namespace tambrix
