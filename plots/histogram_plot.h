#pragma once
// The histogram of the simulated least-squares weights.
#include <array>
#include <cstdint>
#include <span>

#include "stats/series_store.h"

namespace tambrix {

// Draws one bar per weight index 0..100 whose count is not 0, `max_count` (the largest count)
// 454 units high, and the observed weight as a labelled line; the weight's text is formatted
// into `label_buf`. The tallies belong to the dialogue, which hands them in. Ends in the plot
// pause, always.
void plot_weight_histogram(const std::array<int16_t, weight_count>& tally, double max_count,
                           double observed_best, std::span<char> label_buf);

}  // namespace tambrix
