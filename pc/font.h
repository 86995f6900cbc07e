#pragma once
// The VGA's 8 x 16 character glyphs for code page 437, generated at build time from Debian
// console fonts. A glyph is 16 rows from the top; the leftmost pixel of a row is its top bit.
#include <array>
#include <cstdint>

namespace tambrix {

using Glyph = std::array<uint8_t, 16>;

const std::array<Glyph, 256>& font_8x16();

}  // namespace tambrix
