#include "frontends/terminal/screen_diff.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "frontends/terminal/ansi_text.h"
#include "pc/cp437.h"

namespace tambrix {
namespace {

// clang-format off
// 'w' marks glyphs a terminal may draw wide: the IBM symbols for 01h-1Fh and 7Fh (emoji and
// fallback-font glyphs), and every glyph of East Asian width "ambiguous" (box drawing, shades,
// Greek, maths, most accented letters), which CJK-width terminals draw two cells wide.
constexpr std::array<std::string_view, 16> wide_glyphs = {
    ".wwwwwwwwwwwwwww",  // 00
    "wwwwwwwwwwwwwwww",  // 10
    "................",  // 20
    "................",  // 30
    "................",  // 40
    "................",  // 50
    "................",  // 60
    "...............w",  // 70
    ".ww..w..w.w..w..",  // 80
    ".ww..w.w........",  // 90
    "wwww..www..www..",  // A0
    ".wwwwwwwwwwwwwww",  // B0
    "wwwwwwwwwwwwwwww",  // C0
    "wwwwwwwwwwwwww.w",  // D0
    "wwwwww.wwwwwwwww",  // E0
    "wwww..www.wwwww.",  // F0
};

// clang-format on

constexpr std::string_view csi = "\x1b[";

std::string cup(int row, int col) {
    std::string s(csi);
    if (row != 0 || col != 0) append_int(s, row + 1);
    if (col != 0) {
        s += ';';
        append_int(s, col + 1);
    }
    s += 'H';
    return s;
}

// What an attribute asks of the terminal, after the bright-background choice.
struct Look {
    int fg = 0;  // PC colour 0-15
    int bg = 0;  // PC colour 0-7, or 0-15 with bright backgrounds
    bool blink = false;
};

Look look_of(uint8_t attr, bool bright_background) {
    Look l;
    l.fg = attr & 0x0F;
    l.bg = (attr >> 4) & 0x07;
    const bool bit7 = (attr & 0x80) != 0;
    if (bright_background) {
        l.bg |= bit7 ? 8 : 0;
    } else {
        l.blink = bit7;
    }
    return l;
}

void append_colour(std::string& out, int pc_colour, bool background, bool truecolor) {
    if (truecolor) {
        static const Palette ega = raster_palette(0);
        append_rgb(out, ega[pc_colour], background);
        return;
    }
    append_ansi_colour(out, pc_colour, background);
}

}  // namespace

bool cp437_glyph_may_be_wide(uint8_t byte) { return wide_glyphs[byte >> 4][byte & 0x0F] == 'w'; }

std::string too_small_message(int cols, int rows) {
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "The terminal is %dx%d; this program needs %dx%d. Enlarge it to %dx%d.", cols,
                  rows, text_cols, text_rows, std::max(cols, text_cols), std::max(rows, text_rows));
    return buf;
}

void ScreenDiff::forget_terminal_state() {
    sgr_ = sgr_unknown;
    row_ = col_ = -1;
    cursor_visible_ = -1;
    cursor_shape_ = -1;
}

void ScreenDiff::set_attribute(uint8_t attr, std::string& out) {
    if (sgr_ == attr) return;
    const Look want = look_of(attr, options_.bright_background);
    std::string params;
    auto add = [&params](auto&& append) {
        if (!params.empty()) params += ';';
        append();
    };
    if (sgr_ < 0) {
        if (sgr_ == sgr_unknown) params += '0';
        add([&] { append_colour(params, want.fg, false, options_.truecolor); });
        add([&] { append_colour(params, want.bg, true, options_.truecolor); });
        if (want.blink) add([&] { params += '5'; });
    } else {
        const Look have = look_of(static_cast<uint8_t>(sgr_), options_.bright_background);
        if (have.fg != want.fg)
            add([&] { append_colour(params, want.fg, false, options_.truecolor); });
        if (have.bg != want.bg)
            add([&] { append_colour(params, want.bg, true, options_.truecolor); });
        if (have.blink != want.blink) add([&] { params += want.blink ? "5" : "25"; });
    }
    sgr_ = attr;
    if (params.empty()) return;  // e.g. bit 7 changed while it means nothing
    out += csi;
    out += params;
    out += 'm';
}

void ScreenDiff::put_cell(Cell cell, std::string& out) {
    set_attribute(cell.attr, out);
    append_utf8(out, cp437_to_unicode[cell.ch]);
    if (cp437_glyph_may_be_wide(cell.ch) || col_ < 0) {
        col_ = -1;  // the next cell gets its own CUP
    } else {
        ++col_;
        // At the right margin the terminal holds the cursor (or a pending wrap): not a place.
        if (col_ >= text_cols) col_ = -1;
    }
}

// Gets the terminal's cursor to (row, col), rewriting a few unchanged cells instead when that
// costs fewer bytes than a CUP.
void ScreenDiff::move_to(int row, int col, const uint8_t* page, std::string& out) {
    if (row_ == row && col_ == col) return;
    const std::string jump = cup(row, col);
    if (row_ == row && col_ >= 0 && col_ < col && col - col_ <= 8) {
        std::string bridge;
        const int saved_sgr = sgr_;
        const int saved_col = col_;
        bool ok = true;
        for (int c = col_; c < col && ok; ++c) {
            const Cell cell{page[(row * text_cols + c) * 2], page[(row * text_cols + c) * 2 + 1]};
            if (cp437_glyph_may_be_wide(cell.ch)) ok = false;
            put_cell(cell, bridge);
        }
        if (ok && bridge.size() <= jump.size()) {
            out += bridge;
            return;
        }
        sgr_ = saved_sgr;
        col_ = saved_col;
    }
    out += jump;
    row_ = row;
    col_ = col;
}

void ScreenDiff::render_text(const PcState& state, std::string& out) {
    const uint8_t* page = state.text_memory.data();  // page 0
    const bool full = !shadow_valid_;
    if (full) {
        // SGR 0 first, so the area outside 80x25 is cleared to the terminal's own background.
        out += "\x1b[0m\x1b[2J";
        sgr_ = sgr_reset;
    }
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < text_cols; ++col) {
            const int i = row * text_cols + col;
            const Cell cell{page[i * 2], page[i * 2 + 1]};
            if (!full && shadow_[i] == cell) continue;
            move_to(row, col, page, out);
            put_cell(cell, out);
            shadow_[i] = cell;
        }
    }
    shadow_valid_ = true;
    place_cursor(state, out);
}

void ScreenDiff::place_cursor(const PcState& state, std::string& out) {
    const VideoState& v = state.video;
    // Bit 4 of the start line hides the cursor, and so does a start below the end.
    const bool visible = (v.cursor_start & 0x10) == 0 && v.cursor_start <= v.cursor_end;
    if (!visible) {
        if (cursor_visible_ != 0) out += "\x1b[?25l";
        cursor_visible_ = 0;
        return;
    }
    const int row = v.cursor_row[0] < text_rows ? v.cursor_row[0] : text_rows - 1;
    const int col = v.cursor_col[0] < text_cols ? v.cursor_col[0] : text_cols - 1;
    if (row_ != row || col_ != col) {
        out += cup(row, col);
        row_ = row;
        col_ = col;
    }
    // Scan lines are counted in an 8-line cell, or a 16-line one past line 7. A cursor taller
    // than a quarter of the cell is the block (insert) cursor.
    const int height = v.cursor_end - v.cursor_start + 1;
    const int cell_lines = v.cursor_end > 7 ? 16 : 8;
    const bool tall = height * 4 > cell_lines;
    const int shape = tall ? 2 : 4;  // DECSCUSR: steady block, steady underline
    if (shape != cursor_shape_) {
        out += csi;
        if (options_.linux_console) {
            out += tall ? "?6c" : "?2c";  // the console's full-block and underline cursors
        } else {
            append_int(out, shape);
            out += " q";
        }
        cursor_shape_ = shape;
    }
    if (cursor_visible_ != 1) out += "\x1b[?25h";
    cursor_visible_ = 1;
}

void ScreenDiff::render_too_small(int cols, int rows, std::string& out) {
    out += "\x1b[0m\x1b[?25l\x1b[2J";
    sgr_ = sgr_reset;
    cursor_visible_ = 0;
    shadow_valid_ = false;
    // One line where it fits; word-wrapped on a terminal narrower than the notice.
    const std::string message = too_small_message(cols, rows);
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find(' ', start);
        if (end == std::string::npos) end = message.size();
        const std::string word = message.substr(start, end - start);
        std::string& line = lines.back();
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) {
            lines.push_back(word);
        } else {
            if (!line.empty()) line += ' ';
            line += word;
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += cup(static_cast<int>(i), 0);
        out += lines[i];
    }
    row_ = col_ = -1;
}

}  // namespace tambrix
