#pragma once
// The lack-of-fit plot: the residual sum of squares against the EWMA weight.
#include <cstdint>

namespace tambrix {

// Draws lof over grid 1 (every weight 0.00..1.00) or grid 5 (0.00..0.10 by 0.01, then by 0.05),
// scaled by the largest lack-of-fit seen, with the least value and its weight marked. With
// compute >= 1 it runs the weight search itself, silently, as it draws. Pauses when the run is
// interactive or a key is waiting; otherwise the plot stays on the screen.
void plot_lack_of_fit(int16_t grid, int16_t compute);

}  // namespace tambrix
