/*
 * Holds the one shared record, zeroed by assigning a fresh one.
 */
#include "stats/series_store.h"

namespace tambrix {

constinit SeriesStore series_store{};

void series_store_reset() { series_store = SeriesStore{}; }

}  // namespace tambrix
