/*
 * Turns an indexed image into a sixel string in bands of six rows. The encoder writes the size and
 * palette once, then for each band gathers one row of column masks per colour, picks a base colour
 * and emits the passes as run-length text. The mask and count buffers are shared by the bands, so
 * they are cleared at the start of each.
 */
#include "frontends/terminal/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "frontends/terminal/ansi_text.h"

namespace tambrix {
namespace {

// A run of one sixel character; "!n" pays from four repeats on.
void append_run(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        append_int(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

}  // namespace

// Adding 127 before the division rounds to the nearest percent: 128 gives 12927 / 255 = 50.
int sixel_percent(uint8_t level) { return (level * 100 + 127) / 255; }

void sixel_encode(const IndexedImage& image, const Palette& palette, std::string& out) {
    const int w = image.width, h = image.height;
    // P2 = 1: pixels a pass leaves out keep their colour; "1;1: square pixels, then the size.
    out += "\x1bP0;1;0q\"1;1;";
    append_int(out, w);
    out += ';';
    append_int(out, h);
    for (int c = 0; c < 16; ++c) {
        out += '#';
        append_int(out, c);
        out += ";2;";
        append_int(out, sixel_percent(palette[c].r));
        out += ';';
        append_int(out, sixel_percent(palette[c].g));
        out += ';';
        append_int(out, sixel_percent(palette[c].b));
    }

    // Per band: each colour's six-bit column masks, and the last column it reaches.
    std::vector<uint8_t> bits(static_cast<std::size_t>(16) * w);
    std::array<int, 16> last{};
    std::array<int, 16> count{};
    for (int top = 0; top < h; top += 6) {
        std::memset(bits.data(), 0, bits.size());
        last.fill(-1);
        count.fill(0);
        const int band_rows = h - top < 6 ? h - top : 6;
        for (int r = 0; r < band_rows; ++r) {
            const uint8_t* row = &image.pixels[static_cast<std::size_t>(top + r) * w];
            const auto bit = static_cast<uint8_t>(1 << r);
            for (int x = 0; x < w; ++x) {
                // Bit 0 is the band's top row. Masking with 15 keeps the index inside the 16
                // colour rows of bits.
                bits[static_cast<std::size_t>(row[x] & 15) * w + x] |= bit;
                ++count[row[x] & 15];
            }
        }
        for (int c = 0; c < 16; ++c) {
            if (count[c] == 0) continue;
            const uint8_t* m = &bits[static_cast<std::size_t>(c) * w];
            for (int x = w - 1; x >= 0; --x) {
                if (m[x]) {
                    last[c] = x;
                    break;
                }
            }
        }
        // The band's commonest colour paints the whole band in one run; the others paint over it.
        const int base =
            static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
        out += '#';
        append_int(out, base);
        // Only rows inside the image are set: a last band of two rows gives 63 + 3, 'B', where a
        // full one gives '~'. This pass must come first, since it also covers the other colours'
        // pixels.
        append_run(out, static_cast<char>(63 + (1 << band_rows) - 1), w);
        for (int c = 0; c < 16; ++c) {
            if (last[c] < 0 || c == base) continue;
            // '$' returns to the band's left edge, so this colour overlays the same six rows.
            out += "$#";
            append_int(out, c);
            const uint8_t* m = &bits[static_cast<std::size_t>(c) * w];
            char run_char = static_cast<char>(63 + m[0]);
            int run = 1;
            // Stopping at the last used column saves sending trailing blanks. Masks 0 0 0 0 0 1
            // become "!5?@".
            for (int x = 1; x <= last[c]; ++x) {
                const char s = static_cast<char>(63 + m[x]);
                if (s == run_char) {
                    ++run;
                } else {
                    append_run(out, run_char, run);
                    run_char = s;
                    run = 1;
                }
            }
            // The loop writes a run only when the character changes, so the final one is still
            // owed.
            append_run(out, run_char, run);
        }
        // '-' moves down to the next band; the last band has none to move to.
        if (top + 6 < h) out += '-';
    }
    out += "\x1b\\";
}

}  // namespace tambrix
