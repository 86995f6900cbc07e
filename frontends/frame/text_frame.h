#pragma once
// The text screen as a VGA shows it: 80 x 25 cells of 9 x 16 dots, 720 x 400 in all, with the
// cursor and blinking text at the adapter's own rates.
#include <cstdint>
#include <optional>

#include "pc/pc.h"
#include "pc/raster_image.h"

namespace tambrix {

constexpr int cell_width_dots = 9;
constexpr int cell_height_lines = 16;
constexpr int text_frame_width = text_cols * cell_width_dots;     // 720
constexpr int text_frame_height = text_rows * cell_height_lines;  // 400

// The VGA counts frames at 70 a second: the cursor turns every 8 frames, blinking text every 16.
struct BlinkPhase {
    bool cursor_on = true;
    bool text_on = true;
    bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase vga_blink_phase(uint64_t ms);
// The first millisecond after `ms` at which the cursor's phase turns (cursor true), or the
// text's.
uint64_t next_blink_change_ms(uint64_t ms, bool cursor);

// Scan lines of a 16-line cell, top 0.
struct CursorLines {
    int first = 0;
    int last = 0;
};
// The cursor's lines from the BIOS cursor shape; none when the shape hides it (bit 4 or 5 of the
// start line, or a start below the end). Shapes within lines 0-7 are the colour adapter's 8-line
// cell, which the VGA BIOS stretches to 16: the underline (the bottom two lines) becomes lines
// 13-14, any other shape doubles.
std::optional<CursorLines> cursor_scan_lines(uint8_t start, uint8_t end);

struct TextFrameOptions {
    bool bright_background = false;  // attribute bit 7 brightens the background; nothing blinks
    BlinkPhase blink{};
};

// What of page 0 changes with the blink phases.
struct TextBlinkUse {
    bool text = false;    // some cell has the blink bit
    bool cursor = false;  // the cursor is shown on the screen
};
TextBlinkUse text_blink_use(const PcState& state, bool bright_background);

// Page 0 of text memory and the cursor as colour indices, the 9th dot of each line repeating the
// 8th for the line-drawing characters C0h-DFh. Pre: image is 720 x 400.
void compose_text_frame(const PcState& state, const TextFrameOptions& options, IndexedImage& image);

}  // namespace tambrix
