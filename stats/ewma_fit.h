#pragma once

#include <cstdint>

namespace tambrix {

struct WindowRecord;  // a text window; opaque to the statistics engine

inline constexpr double invalid_fit = 999999999.9;  // lack-of-fit of a weight or start out of range
inline constexpr double invalid_grid = -1.0;  // search result for a grid code other than 1 or 5

// How the weight search reaches the window library without linking it. The dialogue fills
// these in; while an entry is null its effect is skipped (nothing printed, fit_row kept).
struct FitProgressHooks {
    int (*print)(WindowRecord* window,
                 const char* text) = nullptr;                     // win_printf(window, "%s", text)
    void (*set_pos)(int16_t row, int16_t col) = nullptr;          // win_set_pos on the top window
    int16_t (*cursor_row)(const WindowRecord* window) = nullptr;  // the window's text cursor row
};
extern FitProgressHooks fit_progress_hooks;
void fit_progress_hooks_reset();  // program start: no hooks, nothing printed

// Sum of squared one-step-ahead residuals of the EWMA of `weight` started at `start`, over
// observations startup_count..count-1 of series_store; leaves the fit in fitted[k..n-1].
// invalid_fit, with the store untouched, when weight is outside [0, 1] or start outside
// [smallest, largest].
double lack_of_fit(double weight, double start);

// Mean of obs[0..startup_count-1], summed in order, kept within [smallest, largest]: rounding
// alone can put the mean of equal values just outside them, which would void every weight.
// Pre: startup_count > 0.
double startup_mean();
// The same of obs[0..startup_count-1], a series held outside the store.
double startup_mean(const double* obs, int startup_count, double smallest, double largest);

// What every search begins with: with startup_count > 0, start_value = startup_mean() and the
// first startup_count fitted values set to it; nothing otherwise.
void begin_search();

// Least-squares weight on grid 1 (0.00..1.00 by 0.01) or grid 5 (0.00..0.09 by 0.01, then
// 0.10..1.00 by 0.05). Writes lof (the grid's indices only), max_lof, best_lof, best_weight,
// fitted, and start_value when startup_count > 0; with interactive == 1 it reports its
// progress into `window`. Returns best_weight, or invalid_grid for any other grid code.
double search_best_weight(WindowRecord* window, int16_t grid);

// The same search done one weight after another, exactly as written: the yardstick for the
// fast path, which must leave the store bit for bit as this does.
double reference_search_best_weight(WindowRecord* window, int16_t grid);

// The best weight of a grid and its lack-of-fit.
struct GridBest {
    double weight = 0.0;
    double lof = 0.0;
};

// The search of search_best_weight on a series held outside the store: obs[0..count-1] fitted
// over startup_count..count-1 from `start`, which must lie within [smallest, largest]. The
// same sums bit for bit; writes nothing and may run on several threads at once once the store's
// search has run (it picks the kernel). weight is invalid_grid for a grid other than 1 or 5.
GridBest grid_best_weight(const double* obs, int count, int startup_count, double start,
                          double smallest, double largest, int16_t grid);

// The lane kernels the fast search can run on. The best one the processor offers is chosen
// at start; tests pin each in turn.
enum class FitKernel { Portable, Avx2 };
bool fit_kernel_available(FitKernel kernel);
bool fit_kernel_select(FitKernel kernel);  // false, and no change, when not available
void fit_kernel_reset();                   // back to the best available

}  // namespace tambrix
