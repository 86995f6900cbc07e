/*
 * Returns the pause and the hold to their starting values.
 */
#include "plots/plots_reset.h"

#include "plots/plot_hold.h"
#include "plots/plot_pause.h"

namespace tambrix {

void plots_reset() {
    plot_pause_reset();
    plot_hold_reset();
}

}  // namespace tambrix
