#include "frontends/terminal/terminal_options.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/setting_switch.h"

namespace tambrix {
namespace {

bool read_switch(const char* (*env)(const char*), const char* name, bool fallback,
                 TerminalOptions& o) {
    const char* value = env(name);
    if (value == nullptr || *value == 0) return fallback;
    const std::optional<bool> s = parse_switch(value);
    if (!s) o.warnings.push_back(std::string(name) + "=" + value + " ignored: expected 1 or 0");
    return s.value_or(fallback);
}

}  // namespace

TerminalOptions terminal_options(const char* (*env)(const char* name)) {
    TerminalOptions o;
    const char* term = env("TERM");
    const std::string_view term_name = term ? term : "";
    o.linux_console = term_name == "linux";
    o.render.linux_console = o.linux_console;

    if (const char* delay = env("TAMBRIX_ESC_DELAY_MS"); delay && *delay) {
        char* end = nullptr;
        const long ms = std::strtol(delay, &end, 10);
        if (*end != 0 || ms < 0 || ms > max_esc_delay_ms) {
            o.warnings.push_back(std::string("TAMBRIX_ESC_DELAY_MS=") + delay +
                                 " ignored: expected 0 to " + std::to_string(max_esc_delay_ms) +
                                 " (milliseconds)");
        } else {
            o.decoder.esc_delay_ms = static_cast<int>(ms);
        }
    }

    // Kitty does not blink, so there bit 7 brightens the background unless told otherwise.
    const bool kitty = term_name == "xterm-kitty";
    o.render.bright_background = read_switch(env, "TAMBRIX_BRIGHT_BACKGROUND", kitty, o);

    // The PC's own colours wherever the terminal says it can show them; =1 insists (COLORTERM
    // does not survive ssh or sudo), =0 keeps the terminal's palette.
    const char* ct = env("COLORTERM");
    const std::string_view colorterm = ct ? ct : "";
    o.render.truecolor =
        read_switch(env, "TAMBRIX_TRUECOLOR", colorterm == "truecolor" || colorterm == "24bit", o);

    if (const char* tmux = env("TMUX"); tmux && *tmux) o.in_tmux = true;
    const char* screen = env("STY");
    const bool multiplexer = o.in_tmux || (screen && *screen) || term_name.starts_with("tmux") ||
                             term_name.starts_with("screen");
    // kitty (0.26) logs "Escape codes to resize text area are not supported" and stays as it is.
    o.resize_window =
        read_switch(env, "TAMBRIX_RESIZE", true, o) && !multiplexer && !o.linux_console && !kitty;
    if (const char* method = env("TAMBRIX_GRAPHICS"); method && *method) {
        if (const auto m = parse_graphics_method(method)) {
            o.graphics = *m;
        } else {
            o.warnings.push_back(std::string("TAMBRIX_GRAPHICS=") + method + " ignored: expected " +
                                 graphics_method_names(" or "));
        }
    }

    if (const char* log = env("TAMBRIX_KEYLOG"); log && *log) o.keylog_path = log;
    return o;
}

}  // namespace tambrix
