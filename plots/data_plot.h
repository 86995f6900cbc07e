#pragma once
// The data and EWMA plot: the observations and their fitted EWMA in time order.

namespace tambrix {

// Draws the observations, the fitted EWMA over them and the mean as a reference line, between
// the smallest and the largest observation. Pauses when the run is interactive or a key is
// waiting; otherwise the plot stays on the screen.
void plot_data_and_ewma();

}  // namespace tambrix
