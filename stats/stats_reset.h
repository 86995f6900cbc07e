#pragma once
// The statistics' records at program start: the series store, the generator, the fit's progress
// hooks and its kernel.

namespace tambrix {

void stats_reset();

}  // namespace tambrix
