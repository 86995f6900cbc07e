#pragma once
// The plots' records at program start: the plot pause's word and key, the plot hold.

namespace tambrix {

void plots_reset();

}  // namespace tambrix
