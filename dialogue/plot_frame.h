#pragma once
// The dialogue's excursions from the text screen, and the Ctrl-C handler.

namespace tambrix {

// Makes on_interrupt the program's Ctrl-C handler; false, with the run ended with exit code 1,
// if it cannot.
bool install_interrupt_handler();
// The Ctrl-C prompt on either screen: ESC ends the run with exit code 1 in text mode, any other
// key puts back what the prompt covered and the run goes on where it was.
void on_interrupt();

// Shows one plot from a text phase (the plot returns to text mode in its pause) and puts the
// text screen back exactly as it was.
void plot_frame(void (*plot)());
// The same for a plot that may leave the graphics screen up: this frame returns to text mode.
void plot_frame_to_text(void (*plot)());

// After the observed fit: makes the graphics library ready and offers the two plots.
void offer_fit_plots();
// Back to text mode after the last graphics screen of a generating run.
void leave_graphics();
// A replay's graphics: the data plot, then the histogram when the file held a usable table;
// without one the run ends here with exit code 1 (false).
bool replay_plots();
// The histogram of the run's tallies; ends in the plot pause.
void draw_weight_histogram();

}  // namespace tambrix
