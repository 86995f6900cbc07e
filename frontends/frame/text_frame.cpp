/*
 * Turns text memory and the cursor into a picture of colour indices, and tells when its blinking
 * parts next change. Milliseconds become frame numbers and those become on or off phases, which
 * the caller hands to the composer in its options. The cursor shape goes through one function for
 * both the composer and the test of what blinks, so the two agree on whether it shows.
 */
#include "frontends/frame/text_frame.h"

#include <array>
#include <cstring>

#include "pc/font.h"

namespace tambrix {
namespace {

// 25.175 MHz over 800 x 449 dots: 70.087 frames a second in the 720 x 400 text mode.
constexpr uint64_t frames_per_1000_s = 70087;
constexpr int cursor_half_period_frames = 8;
constexpr int text_half_period_frames = 16;

uint64_t frames_at(uint64_t ms) { return ms * frames_per_1000_s / 1000000; }

// The first millisecond at which `frame` has begun.
uint64_t ms_of_frame(uint64_t frame) {
    // Rounds up, so that frames_at gives `frame` back: frame 8 begins at 115 ms, as at 114 ms only
    // 7 have passed.
    return (frame * 1000000 + frames_per_1000_s - 1) / frames_per_1000_s;
}

// A glyph line's eight bits as eight bytes of FFh or 00h, the top bit first in memory.
struct DotMasks {
    std::array<uint64_t, 256> of{};
    DotMasks() {
        for (int v = 0; v < 256; ++v) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = ((v >> (7 - i)) & 1) ? 0xFF : 0x00;
            // Copied as bytes, so the leftmost dot comes first in memory whatever the machine's
            // byte order.
            std::memcpy(&of[v], bytes, 8);
        }
    }
};

constexpr uint64_t every_byte = 0x0101010101010101ull;

}  // namespace

BlinkPhase vga_blink_phase(uint64_t ms) {
    const uint64_t frame = frames_at(ms);
    return {(frame / cursor_half_period_frames) % 2 == 0,
            (frame / text_half_period_frames) % 2 == 0};
}

uint64_t next_blink_change_ms(uint64_t ms, bool cursor) {
    const uint64_t half = cursor ? cursor_half_period_frames : text_half_period_frames;
    // The end of the current half period, so later than `ms`: at 115 ms the cursor is in half
    // period 1 and turns at frame 16, 229 ms.
    return ms_of_frame((frames_at(ms) / half + 1) * half);
}

std::optional<CursorLines> cursor_scan_lines(uint8_t start, uint8_t end) {
    if ((start & 0x30) != 0) return std::nullopt;  // a start past the cell, or the disable bit
    if (start > end) return std::nullopt;
    if (end <= 7) {
        if (end == 7 && start >= 6) return CursorLines{13, 14};
        // Each 8-line row becomes two: 4 to 5 gives 8 to 11.
        return CursorLines{start * 2, end * 2 + 1};
    }
    // An end below the cell is cut to its last line: 13 to 31 gives 13 to 15.
    const int last = end < cell_height_lines ? end : cell_height_lines - 1;
    return CursorLines{start, last};
}

TextBlinkUse text_blink_use(const PcState& state, bool bright_background) {
    TextBlinkUse use;
    const VideoState& v = state.video;
    use.cursor = cursor_scan_lines(v.cursor_start, v.cursor_end).has_value() &&
                 v.cursor_row[0] < text_rows && v.cursor_col[0] < text_cols;
    if (!bright_background) {
        // Attributes are the odd bytes; one with bit 7 set settles it.
        for (int i = 1; i < text_rows * text_cols * 2; i += 2) {
            if (state.text_memory[i] & 0x80) {
                use.text = true;
                break;
            }
        }
    }
    return use;
}

void compose_text_frame(const PcState& state, const TextFrameOptions& options,
                        IndexedImage& image) {
    static const DotMasks masks;
    const std::array<Glyph, 256>& font = font_8x16();
    const VideoState& v = state.video;
    const std::optional<CursorLines> cursor = cursor_scan_lines(v.cursor_start, v.cursor_end);
    // Row -1 matches no cell, so a hidden cursor needs no test of its own below.
    const int cursor_row = cursor && options.blink.cursor_on ? v.cursor_row[0] : -1;
    const int cursor_col = v.cursor_col[0];

    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < text_cols; ++col) {
            const int offset = (row * text_cols + col) * 2;
            const uint8_t ch = state.text_memory[offset];
            const uint8_t attr = state.text_memory[offset + 1];
            uint8_t fg = attr & 0x0F;
            uint8_t bg = attr >> 4;
            // Taken before blinking changes fg, so the cursor stays visible over a character that
            // is blinked off.
            const uint8_t cursor_colour = fg;
            if (!options.bright_background) {
                // Ink in the paper's colour hides the character: attribute 9Eh has both at 1 in
                // the off phase.
                if ((bg & 0x08) && !options.blink.text_on) fg = bg & 0x07;
                bg &= 0x07;
            }
            const bool ninth = ch >= 0xC0 && ch <= 0xDF;
            const uint64_t fg8 = fg * every_byte;
            const uint64_t bg8 = bg * every_byte;
            const bool has_cursor = row == cursor_row && col == cursor_col;
            const Glyph& glyph = font[ch];
            uint8_t* out = image.pixels.data() +
                           static_cast<std::size_t>(row) * cell_height_lines * text_frame_width +
                           col * cell_width_dots;
            for (int line = 0; line < cell_height_lines; ++line, out += text_frame_width) {
                if (has_cursor && line >= cursor->first && line <= cursor->last) {
                    std::memset(out, cursor_colour, cell_width_dots);
                    continue;
                }
                const uint8_t bits = glyph[line];
                const uint64_t mask = masks.of[bits];
                // Eight dots at once: ink where the mask byte is FFh, paper where it is 00h.
                const uint64_t dots = (fg8 & mask) | (bg8 & ~mask);
                std::memcpy(out, &dots, 8);
                out[8] = (ninth && (bits & 1)) ? fg : bg;
            }
        }
    }
}

}  // namespace tambrix
