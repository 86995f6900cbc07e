#include "plots/plot_pause.h"

namespace tambrix {

int16_t last_scan = 0;

void plots_reset() { last_scan = 0; }

}  // namespace tambrix
