#pragma once
// The series the plot and simulation benchmarks share: 500 values wandering round 50, loaded
// into the series store as data entry leaves it (bounds and mean; start at the mean).
#include <random>

#include "stats/series_store.h"

namespace tambrix {

inline void load_wandering_series() {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0.0, 10.0);
    SeriesStore& s = series_store;
    double level = 50.0, sum = 0.0;
    for (int i = 0; i < 500; ++i) {
        level += 0.3 * noise(rng);
        const double v = level + noise(rng);
        if (i == 0) s.largest = s.smallest = v;
        s.largest = v > s.largest ? v : s.largest;
        s.smallest = v < s.smallest ? v : s.smallest;
        s.obs[s.count++] = v;
        sum += v;
    }
    s.mean = sum / 500.0;
    s.start_value = s.mean;
}

}  // namespace tambrix
