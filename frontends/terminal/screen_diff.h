#pragma once
// Page 0 of text memory to ANSI bytes. Keeps a shadow of what the terminal shows and sends only
// the cells that differ, so a keystroke costs tens of bytes. Writes into a string: no terminal.
#include <array>
#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace tambrix {

struct RenderOptions {
    bool bright_background = false;  // attribute bit 7 brightens the background instead of blinking
    bool truecolor = false;          // exact EGA colours through 38;2 / 48;2
    bool linux_console = false;      // the Linux console's own cursor-shape sequence
};

// Whether a terminal may draw the CP437 byte's glyph wider than one cell (East Asian ambiguous
// width, emoji presentation, or symbols fonts supply from elsewhere), so the cursor after it
// cannot be trusted.
bool cp437_glyph_may_be_wide(uint8_t byte);

// The too-small notice with the size to set, keeping what is already large enough, e.g.
// "The terminal is 70x20; this program needs 80x25. Enlarge it to 80x25."
std::string too_small_message(int cols, int rows);

class ScreenDiff {
public:
    explicit ScreenDiff(RenderOptions options = {}) : options_(options) {}

    // The next frame clears the whole terminal and sends every cell.
    void invalidate() { shadow_valid_ = false; }
    // Something else touched the terminal: colours, cursor place, visibility and shape unknown.
    void forget_terminal_state();
    // Appends what turns the terminal into page 0 of the state's text memory, with its cursor.
    // Appends nothing when the terminal already shows it.
    void render_text(const PcState& state, std::string& out);
    // Appends the too-small notice on a cleared terminal, with the cursor hidden.
    void render_too_small(int cols, int rows, std::string& out);

    const RenderOptions& options() const { return options_; }

private:
    struct Cell {
        uint8_t ch = 0;
        uint8_t attr = 0;
        bool operator==(const Cell&) const = default;
    };
    static constexpr int sgr_unknown = -1;  // the terminal may have any attributes
    static constexpr int sgr_reset = -2;    // SGR 0 was the last attribute change

    void move_to(int row, int col, const uint8_t* page, std::string& out);
    void put_cell(Cell cell, std::string& out);
    void set_attribute(uint8_t attr, std::string& out);
    void place_cursor(const PcState& state, std::string& out);

    RenderOptions options_;
    std::array<Cell, text_rows * text_cols> shadow_{};
    bool shadow_valid_ = false;
    int sgr_ = sgr_unknown;
    int row_ = -1;  // where the terminal's cursor is; -1 when unknown
    int col_ = -1;
    int cursor_visible_ = -1;  // -1 unknown, else 0 / 1
    int cursor_shape_ = -1;    // the last DECSCUSR value sent, -1 unknown
};

}  // namespace tambrix
