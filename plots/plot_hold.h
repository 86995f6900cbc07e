#pragma once
// How a plot drawn without pausing stays in sight. A plot takes well under a millisecond to
// draw, so in a simulation that shows every graphics screen without pausing each one would
// flash past unseen; instead it is shown and held a moment before the run goes on.
#include <cstdint>

namespace tambrix {

constexpr int plot_hold_default_ms = 100;
constexpr int plot_hold_most_ms = 5000;

extern int plot_hold_ms;  // 0 .. plot_hold_most_ms
void plot_hold_reset();   // program start: plot_hold_default_ms

// The end of every plot that may run without pausing: the plot pause when the run is
// interactive or a key is waiting. Otherwise the plot is shown at once and held for
// plot_hold_ms while the keys are polled; a key pressed meanwhile ends the hold and is taken by
// the pause, as a key waiting at the end of the plot always is.
void end_of_plot();

}  // namespace tambrix
