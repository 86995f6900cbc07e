#pragma once
// The window front end: shows the emulated PC in a desktop window of its own, exactly as a VGA
// showed it, turns the person's keys into BIOS key values and sounds the speaker through the
// desktop's audio (SDL).
#include <cstdint>
#include <string>
#include <vector>

#include "pc/frontend.h"

namespace tambrix {

struct WindowOptions {
    int scale = 0;  // the window's first size in whole multiples; 0: the largest the screen holds
    TickClock* clock = nullptr;  // the front end's time (blink, frame rate); null: the host's
};

// Opens the window, takes SIGINT (Ctrl-C in the terminal it was started from: the interrupt),
// SIGTERM and SIGHUP (ending the run as closing the window does), and attaches itself to the PC
// (pc_attach, pc_attach_clock(monotonic_clock())). Returns 0, or 2 after telling why on stderr.
int window_start(const WindowOptions& options = {});
// Closes the window and gives the signals back; safe to call twice. The PC keeps the front end,
// which shows nothing from then on.
// Before it does, a window whose program has no terminal for its standard output shows the run's
// closing lines (console_written) until a key.
void window_stop();
// Shows the text on a text screen of its own until a key, or until the window is closed.
void window_show_closing_lines(const std::string& text);

// The window's pixels as the last frame shows them, 0x00RRGGBB row by row; false without a
// window.
bool window_read_pixels(std::vector<uint32_t>& pixels, int& width, int& height);
// How many frames the window has drawn since it opened (a frame is drawn only when the picture
// changed).
long window_frames_drawn();

}  // namespace tambrix
