#pragma once
// Summary statistics of the series, and the start-up observations of the fit.

namespace tambrix {

// Into win_main; false, with the run ended, for a series that cannot be fitted.
bool finish_statistics();
void ask_startup_count();  // into win_fit

}  // namespace tambrix
