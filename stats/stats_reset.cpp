/*
 * Returns the statistics to program start by resetting four records in turn.
 */
#include "stats/stats_reset.h"

#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"

namespace tambrix {

void stats_reset() {
    series_store_reset();
    ran1_reset();
    fit_progress_hooks_reset();
    fit_kernel_reset();
}

}  // namespace tambrix
