#pragma once
// The small pieces of ANSI output that every renderer of the terminal front end writes.
#include <array>
#include <charconv>
#include <string>

#include "frontends/terminal/raster_scaler.h"

namespace tambrix {

// PC colour order (blue is 1) to ANSI order (red is 1).
inline constexpr std::array<int, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

inline void append_int(std::string& out, int v) {
    char buf[12];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Cursor to a 0-based cell.
inline void append_cup(std::string& out, int row, int col) {
    out += "\x1b[";
    append_int(out, row + 1);
    out += ';';
    append_int(out, col + 1);
    out += 'H';
}

// The SGR parameter of one of the 16 colours in the terminal's own palette: 30-37 or 90-97, or
// 40-47 or 100-107 for the background. Bright foregrounds are 90-97, never bold: bold would
// change the font, not the colour.
inline void append_ansi_colour(std::string& out, int ega_colour, bool background) {
    const int ansi = pc_to_ansi[ega_colour & 7];
    const bool bright = (ega_colour & 8) != 0;
    append_int(out, (background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + ansi);
}

// The SGR parameters of an exact colour: 38;2;r;g;b, or 48;... for the background.
inline void append_rgb(std::string& out, Rgb rgb, bool background) {
    out += background ? "48;2;" : "38;2;";
    append_int(out, rgb.r);
    out += ';';
    append_int(out, rgb.g);
    out += ';';
    append_int(out, rgb.b);
}

}  // namespace tambrix
