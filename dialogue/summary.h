#pragma once
// Summary statistics of the series, and the start-up observations of the fit.

namespace tambrix {

void finish_statistics();  // into win_main; ends the run for a series that cannot be fitted
void ask_startup_count();  // into win_fit

}  // namespace tambrix
