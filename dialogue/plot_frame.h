#pragma once
// The dialogue's excursions from the text screen, and the Ctrl-C handler.

namespace tambrix {

// Makes on_interrupt the program's Ctrl-C handler; ends the run with exit code 1 if it cannot.
void install_interrupt_handler();
void on_interrupt();

}  // namespace tambrix
