/*
 * Reads the screen back as lines of UTF-8, from text memory in text mode and from the record of
 * drawn characters in graphics mode.
 */
#include "frontends/web/web_screen_text.h"

#include "pc/cp437.h"

namespace tambrix {

std::string web_screen_text(const PcState& state) {
    std::string out;
    const bool graphics = state.video.mode == video_mode_vga;
    const int rows = graphics ? graphics_text_rows : text_rows;
    // Three bytes is the most a code page 437 character takes in UTF-8.
    out.reserve(static_cast<size_t>(rows) * (text_cols + 1) * 3);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < text_cols; ++c) {
            uint8_t ch = 0;
            if (graphics) {
                const DrawnCharacter& d = state.drawn_text[static_cast<size_t>(r) * text_cols + c];
                ch = d.drawn ? d.ch : 0;
            } else {
                // A cell is two bytes, the character first: row 1, column 2 is at 164.
                ch = state.text_memory[static_cast<size_t>(r * text_cols + c) * 2];
            }
            append_utf8(out, cp437_to_unicode[ch]);
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace tambrix
