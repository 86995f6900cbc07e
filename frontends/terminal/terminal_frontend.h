#pragma once
// The terminal front end: shows the emulated PC in the terminal the program was started from
// and turns the person's keys into BIOS key values.

namespace tambrix {

// Checks the terminal, saves and changes its modes, installs the handlers and attaches itself to
// the PC (pc_attach, pc_attach_clock(monotonic_clock())). Returns 0, or 2 after telling why on
// stderr.
int terminal_start();
// Puts the terminal back as it was and writes the held stdout/stderr text; safe to call twice.
void terminal_stop();

}  // namespace tambrix
