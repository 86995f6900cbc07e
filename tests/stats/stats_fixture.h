/*
 * Fills the global series store from a short list of values and compares two stores exactly, for
 * the statistics tests. A test typically loads or builds a series, runs the code on the global
 * store, and compares the result with a copy made by another route. The comparison gives a
 * GoogleTest result naming the first field that differs, so a failed assertion says where to look.
 */
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "tests/support/fresh_program.h"

namespace tambrix {

// Every test starts from program start (FreshStats): an empty store, an uninitialised
// generator, no progress hooks, the best lane kernel.

// Fills obs[0..] with the values as data entry would, bounds included; k = startup_count,
// start_value the mean, as the dialogue leaves them.
inline void load_series(std::initializer_list<double> values, int16_t k = 0) {
    SeriesStore& s = series_store;
    s.count = 0;
    s.mean = 0.0;
    for (double v : values) {
        // The first value sets both bounds. Starting from zero instead would give {3, 5} a
        // smallest value of 0.
        if (s.count == 0) s.largest = s.smallest = v;
        if (v > s.largest) s.largest = v;
        if (v < s.smallest) s.smallest = v;
        s.obs[s.count++] = v;
        s.mean += v;
    }
    // Needs at least one value, since an empty list would divide zero by zero and leave NaN as the
    // mean. More than max_obs values don't fit the array.
    s.mean /= s.count;
    s.startup_count = k;
    s.start_value = s.mean;
}

inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Field by field, bit for bit (NaN and signed zeros included; padding ignored).
inline ::testing::AssertionResult same_store(const SeriesStore& a, const SeriesStore& b) {
    auto arrays = [](const char* name, const double* x, const double* y,
                     int n) -> ::testing::AssertionResult {
        for (int i = 0; i < n; ++i) {
            if (bits(x[i]) != bits(y[i])) {
                return ::testing::AssertionFailure()
                       << name << "[" << i << "]: " << x[i] << " vs " << y[i];
            }
        }
        return ::testing::AssertionSuccess();
    };
    // The arrays are compared over their full length, not just up to count, so leftovers past the
    // end of the series have to match as well.
    for (auto r : {arrays("obs", a.obs.data(), b.obs.data(), max_obs),
                   arrays("fitted", a.fitted.data(), b.fitted.data(), max_obs),
                   arrays("lof", a.lof.data(), b.lof.data(), weight_count)}) {
        if (!r) return r;
    }
    // A field is compared only if it is listed here or in the integer table below, so a field
    // added to the store needs an entry.
    const struct {
        const char* name;
        double x, y;
    } reals[] = {{"mean", a.mean, b.mean},
                 {"n_real", a.n_real, b.n_real},
                 {"std_dev", a.std_dev, b.std_dev},
                 {"largest", a.largest, b.largest},
                 {"smallest", a.smallest, b.smallest},
                 {"start_value", a.start_value, b.start_value},
                 {"max_lof", a.max_lof, b.max_lof},
                 {"best_lof", a.best_lof, b.best_lof},
                 {"best_weight", a.best_weight, b.best_weight},
                 {"lof_scale", a.lof_scale, b.lof_scale}};
    for (const auto& r : reals) {
        if (bits(r.x) != bits(r.y)) {
            return ::testing::AssertionFailure() << r.name << ": " << r.x << " vs " << r.y;
        }
    }
    const struct {
        const char* name;
        int16_t x, y;
    } ints[] = {{"count", a.count, b.count},
                {"startup_count", a.startup_count, b.startup_count},
                {"interactive", a.interactive, b.interactive},
                {"fit_row", a.fit_row, b.fit_row},
                {"plot_xmin", a.plot_xmin, b.plot_xmin},
                {"plot_xmax", a.plot_xmax, b.plot_xmax},
                {"plot_ymin", a.plot_ymin, b.plot_ymin},
                {"plot_ymax", a.plot_ymax, b.plot_ymax},
                {"plot_x", a.plot_x, b.plot_x},
                {"plot_y", a.plot_y, b.plot_y}};
    for (const auto& r : ints) {
        if (r.x != r.y)
            return ::testing::AssertionFailure() << r.name << ": " << r.x << " vs " << r.y;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tambrix
