#pragma once
// The terminal front end's settings, from TERM, COLORTERM and the TAMBRIX_ environment variables.
#include <string>
#include <vector>

#include "frontends/terminal/graphics_probe.h"
#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/screen_diff.h"

namespace tambrix {

constexpr int max_esc_delay_ms = 2000;  // the longest wait TAMBRIX_ESC_DELAY_MS may ask for

struct TerminalOptions {
    DecoderOptions decoder{};
    RenderOptions render{};
    bool linux_console = false;
    bool in_tmux = false;  // TMUX is set
    // The terminal may be asked to grow its window to 80 x 25: not the Linux console or kitty,
    // which cannot, not inside tmux or screen (TMUX, STY, or a TERM of theirs), not with
    // TAMBRIX_RESIZE=0.
    bool resize_window = true;
    GraphicsMethod graphics = GraphicsMethod::none;  // TAMBRIX_GRAPHICS: the method, forced
    std::string keylog_path;            // TAMBRIX_KEYLOG: where to log input bytes and keys
    std::vector<std::string> warnings;  // settings that were ignored, and why
};

// env looks a variable up (getenv in the program, a table in tests); nullptr when unset.
TerminalOptions terminal_options(const char* (*env)(const char* name));

}  // namespace tambrix
