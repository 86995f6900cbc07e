/*
 * Reads 80-column text memory back as strings, two bytes a cell with the character first and the
 * attribute second. One walker goes over the rows and columns for the glyph and colour pictures
 * alike, and each passes it a function that appends one cell. The live screen is snapshotted first
 * and then takes the same path as a stored snapshot.
 */
#include "tests/support/screen_text.h"

#include <algorithm>

#include "pc/cp437.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

// The callback appends by itself because one glyph may need several UTF-8 bytes.
template <typename Cell>
std::string picture(int top, int left, int rows, int cols, Cell cell) {
    std::string out;
    for (int r = top; r < top + rows; ++r) {
        if (r != top) out.push_back('\n');
        for (int c = left; c < left + cols; ++c) cell(out, r, c);
    }
    return out;
}

}  // namespace

std::string screen_text(const ScreenSnapshot& snap, int top, int left, int rows, int cols) {
    return picture(top, left, rows, cols, [&](std::string& out, int r, int c) {
        append_utf8(out, cp437_to_unicode[snap.cells[(r * 80 + c) * 2]]);
    });
}

std::string screen_text(int top, int left, int rows, int cols) {
    return screen_text(pc_snapshot(), top, left, rows, cols);
}

std::string screen_row(int row) { return screen_text(row, 0, 1, 80); }

ScreenCells screen_cells() {
    ScreenCells cells{};
    std::copy_n(pc.text_memory.begin(), cells.size(), cells.begin());
    return cells;
}

void fill_desk() {
    for (int i = 0; i < text_rows * text_cols; ++i) {
        // Characters repeat every 90 cells and attributes every 127, so a pair recurs only after
        // 11430 cells.
        pc.text_memory[i * 2] = static_cast<uint8_t>('!' + i % 90);
        pc.text_memory[i * 2 + 1] = static_cast<uint8_t>(i % 127 + 1);
    }
}

uint8_t attr_at(int row, int col) { return pc.text_memory[(row * 80 + col) * 2 + 1]; }
uint8_t char_at(int row, int col) { return pc.text_memory[(row * 80 + col) * 2]; }

std::string fg_picture(int top, int left, int rows, int cols) {
    return picture(top, left, rows, cols, [](std::string& out, int r, int c) {
        out.push_back("0123456789ABCDEF"[attr_at(r, c) & 0x0F]);
    });
}

std::string bg_picture(int top, int left, int rows, int cols) {
    return picture(top, left, rows, cols, [](std::string& out, int r, int c) {
        out.push_back("0123456789ABCDEF"[attr_at(r, c) >> 4]);
    });
}

}  // namespace tambrix
