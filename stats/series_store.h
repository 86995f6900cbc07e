#pragma once

#include <array>
#include <cstdint>

namespace tambrix {

inline constexpr int16_t max_obs = 500;       // capacity of the series
inline constexpr int16_t weight_count = 101;  // weight indices 0..100, weight j * 0.01
// The index of a weight of the grid, as the tally counts it (a weight read back at two decimals
// lands on its own index).
inline int weight_index(double weight) { return static_cast<int>(100 * weight + 0.4); }

// The one record of the series and its fit, shared directly by every subsystem.
// Its default member initialisers are the program-start state: all zero.
struct SeriesStore {
    // Series and summary statistics
    std::array<double, max_obs> obs{};
    int16_t count = 0;
    double mean = 0.0;  // running sum during entry, then the mean
    double n_real = 0.0;
    double std_dev = 0.0;  // sum of squared deviations, then the standard deviation
    double largest = 0.0;
    double smallest = 0.0;

    // EWMA fit
    int16_t startup_count = 0;
    double start_value = 0.0;
    std::array<double, max_obs> fitted{};
    std::array<double, weight_count> lof{};
    double max_lof = 0.0;  // only grows until a new series is begun
    double best_lof = 0.0;
    double best_weight = 0.0;

    // Run flag and progress line
    int16_t interactive = 0;
    int16_t fit_row = 0;

    // Plot working values
    int16_t plot_xmin = 0;
    int16_t plot_xmax = 0;
    int16_t plot_ymin = 0;
    int16_t plot_ymax = 0;
    double lof_scale = 0.0;
    int16_t plot_x = 0;
    int16_t plot_y = 0;
};

extern SeriesStore series_store;

// Back to the program-start state (tests, and nothing else needs it).
void series_store_reset();

}  // namespace tambrix
