/*
 * Gives the store's fields nonzero values, resets it and checks that each is back to zero, bit for
 * bit.
 */
#include <gtest/gtest.h>

#include "tests/stats/stats_fixture.h"

namespace tambrix {
namespace {

class SeriesStoreReset : public FreshStats {};

TEST_F(SeriesStoreReset, EveryFieldReturnsToZero) {
    SeriesStore& s = series_store;
    // A field left at zero here would pass even if the reset skipped it, so a new field needs a
    // value too.
    s.obs.fill(1.5);
    s.fitted.fill(2.5);
    s.lof.fill(3.5);
    s.count = 500;
    s.mean = s.n_real = s.std_dev = s.largest = s.smallest = 4.0;
    s.startup_count = 9;
    s.start_value = s.max_lof = s.best_lof = s.best_weight = s.lof_scale = 5.0;
    s.interactive = s.fit_row = 1;
    s.plot_xmin = s.plot_xmax = s.plot_ymin = s.plot_ymax = s.plot_x = s.plot_y = -10;
    series_store_reset();

    SeriesStore zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);  // all bits zero, as at program start
    EXPECT_TRUE(same_store(series_store, zero));
}

}  // namespace
}  // namespace tambrix
