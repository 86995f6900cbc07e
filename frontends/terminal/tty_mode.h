#pragma once
// The terminal modes the front end runs in, and the one routine that puts them back.
#include <termios.h>

#include <cstddef>
#include <string>

namespace tambrix {

// Room the restore routine keeps for each of the two sequences, fixed before any signal.
constexpr std::size_t tty_sequence_capacity = 256;

// Raw input with signals kept: no line editing, echo, flow control or CR translation, no output
// processing; Ctrl-C still raises SIGINT, Ctrl-\ and Ctrl-Z arrive as keys.
termios raw_termios(const termios& saved);

struct WindowSize {
    int cols = 0;
    int rows = 0;  // 0 x 0: none
    bool operator==(const WindowSize&) const = default;
};

// What the front end did to the terminal beyond its modes, for the way out to undo.
struct TerminalChanges {
    bool kitty_images = false;  // the graphics screen's kitty image is deleted
    // The window was asked to grow from `window_before` to `window_grown`: the way out asks for
    // the size before again, the way back in after a stop for the grown size.
    WindowSize window_before{};
    WindowSize window_grown{};
};

// The request that a window take a size in cells: CSI 8 ; rows ; cols t.
std::string window_size_request(WindowSize size);

// Bytes that take the terminal into the front end's screen, and back out. The Linux console has
// no alternate screen: it is cleared on the way out instead.
std::string enter_sequence(bool linux_console, const TerminalChanges& changes = {});
std::string restore_sequence(bool linux_console, const TerminalChanges& changes = {});

// Arms the restore routine for the terminal on fd, and marks the terminal as changed.
// Pre: called in the normal flow, with signals that restore blocked or not yet handled.
void tty_restore_arm(int fd, const termios& saved, bool linux_console,
                     const TerminalChanges& changes = {});
// Puts the terminal back (restore bytes, then the saved termios) once per arming. Uses only
// write(2) and tcsetattr, so signal handlers may call it.
void tty_restore();
// After a stop: raw mode and the front end's screen again, and the restore armed again.
bool tty_reenter();
bool tty_changed();

}  // namespace tambrix
