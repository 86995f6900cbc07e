/*
 * Fits an exponentially weighted moving average to a series by trying a grid of weights and
 * keeping the one with the smallest sum of squared residuals. A search first settles the start
 * value, then scores the grid's weights, one at a time when progress is shown and otherwise side
 * by side in vector lanes, and finally refits the winner so that the store holds its fitted
 * values. Both routes must do the same floating-point operations in the same order, or their
 * results part in the last bits. The lane kernel is one shared pointer, chosen on first use, while
 * a series held outside the store is searched without touching the store.
 */
#include "stats/ewma_fit.h"

#include <cstdarg>
#include <cstdio>

#include "stats/series_store.h"

namespace tambrix {

constinit FitProgressHooks fit_progress_hooks{};

void fit_progress_hooks_reset() { fit_progress_hooks = FitProgressHooks{}; }

// With no start-up values the start_value already in the store is kept, which also spares
// startup_mean a division by zero.
void begin_search() {
    SeriesStore& s = series_store;
    if (s.startup_count > 0) {
        s.start_value = startup_mean();
        for (int16_t i = 0; i < s.startup_count; ++i) s.fitted[i] = s.start_value;
    }
}

namespace {

// Weights are formed as index times step, not by repeated adding, so rounding errors do not pile
// up: 100 * 0.01 is exactly 1.0 and passes the upper bound of fit_args_valid.
constexpr double weight_step = 0.01;

// Both ends of both ranges count as valid, so weights 0 and 1 are tried and a start equal to the
// smallest or largest value is accepted.
bool fit_args_valid(double weight, double start, double smallest, double largest) {
    return !(weight < 0.0 || weight > 1.0 || start < smallest || start > largest);
}

// Texts are formatted here so that every byte is ours; 512 bytes hold "%9.4lf" of any double.
__attribute__((format(printf, 2, 3))) void progress_print(WindowRecord* window, const char* format,
                                                          ...) {
    if (fit_progress_hooks.print == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fit_progress_hooks.print(window, text);
}

// The weight indices a grid tries, in the order the search tries them.
int grid_indices(int16_t grid, int16_t* js) {
    // js needs room for weight_count entries. Grid 5 gives 0 to 10 by 1 and then 15, 20, ... 100,
    // which is 11 + 18 = 29 indices. They must stay in ascending order, because the searches
    // settle ties by position.
    int lanes = 0;
    int16_t step = 1;
    for (int16_t j = 0; j < weight_count; j += step) {
        if (j == 10 && grid == 5) step = 5;
        js[lanes++] = j;
    }
    return lanes;
}

// The search runs all weights' EWMA chains side by side: each chain waits on its own last
// step only, so the independent chains fill the pipeline. Each lane performs exactly the
// scalar operations of lack_of_fit (no contraction is compiled in), so the sums agree bit
// for bit.
constexpr int max_lanes = 104;  // 101 weights, padded to whole vectors of 2 and 4

using LanesFn = void (*)(const double* obs, int k, int n, double start, const double* w,
                         const double* c, int lanes, double* sums);

// V vectors of type Vec, that is V * sizeof(Vec) / 8 lanes, in one pass over the series.
template <class Vec, int V>
[[gnu::always_inline]] inline void lanes_chunk(const double* obs, int k, int n, double start,
                                               const double* w, const double* c, double* sums) {
    constexpr int width = sizeof(Vec) / sizeof(double);
    // The first forecast is the start value whatever the weight, so all lanes begin with the same
    // squared residual. obs[k] is read before any test, so k must be less than n.
    const double d = obs[k] - start;
    const double first = d * d;
    Vec f0 = {};
    Vec s0 = {};
    for (int l = 0; l < width; ++l) {
        f0[l] = start;
        s0[l] = first;
    }
    Vec f[V] = {f0};  // initialisers quieten a false maybe-uninitialized at -O3
    Vec s[V] = {s0};
    Vec wv[V];
    Vec cv[V];
    for (int v = 0; v < V; ++v) {
        f[v] = f0;
        s[v] = s0;
        // Copied rather than read through a Vec pointer, since the double arrays need not have the
        // alignment a vector load would assume.
        __builtin_memcpy(&wv[v], w + v * width, sizeof(Vec));
        __builtin_memcpy(&cv[v], c + v * width, sizeof(Vec));
    }
    for (int i = k + 1; i < n; ++i) {
        const double prev = obs[i - 1];
        const double cur = obs[i];
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            // The forecast for i uses only the observation before it. Keep this expression in step
            // with the one in lack_of_fit: regrouping the terms in one place alone could change
            // the rounding.
            f[v] = prev * wv[v] + f[v] * cv[v];
            const Vec r = cur - f[v];
            s[v] = s[v] + r * r;
        }
    }
    for (int v = 0; v < V; ++v) __builtin_memcpy(sums + v * width, &s[v], sizeof(Vec));
}

// As many passes of Chunk vectors as the lanes need, then one pass for the rest.
template <class Vec, int Chunk>
[[gnu::always_inline]] inline void lanes_body(const double* obs, int k, int n, double start,
                                              const double* w, const double* c, int lanes,
                                              double* sums) {
    constexpr int width = sizeof(Vec) / sizeof(double);
    // Rounded up to whole vectors, so w, c and sums must have room past `lanes`. For 101 lanes,
    // width 4 gives 26 vectors (three passes of 8, then 2) and width 2 gives 51 (twelve passes of
    // 4, then 3).
    const int vectors = (lanes + width - 1) / width;
    int v = 0;
    for (; vectors - v >= Chunk; v += Chunk) {
        lanes_chunk<Vec, Chunk>(obs, k, n, start, w + v * width, c + v * width, sums + v * width);
    }
    w += v * width;
    c += v * width;
    sums += v * width;
    // Fewer than Chunk vectors are left here, and the constexpr tests keep larger passes from
    // being instantiated. The cases end at 7, so a Chunk above 8 would need more of them, or the
    // last sums would stay unwritten.
    switch (vectors - v) {
        case 7:
            if constexpr (Chunk > 7) lanes_chunk<Vec, 7>(obs, k, n, start, w, c, sums);
            break;
        case 6:
            if constexpr (Chunk > 6) lanes_chunk<Vec, 6>(obs, k, n, start, w, c, sums);
            break;
        case 5:
            if constexpr (Chunk > 5) lanes_chunk<Vec, 5>(obs, k, n, start, w, c, sums);
            break;
        case 4:
            if constexpr (Chunk > 4) lanes_chunk<Vec, 4>(obs, k, n, start, w, c, sums);
            break;
        case 3:
            if constexpr (Chunk > 3) lanes_chunk<Vec, 3>(obs, k, n, start, w, c, sums);
            break;
        case 2:
            if constexpr (Chunk > 2) lanes_chunk<Vec, 2>(obs, k, n, start, w, c, sums);
            break;
        case 1:
            if constexpr (Chunk > 1) lanes_chunk<Vec, 1>(obs, k, n, start, w, c, sums);
            break;
        default: break;
    }
}

// SSE2, which every x86-64 has: 16 registers of 2 doubles.
using v2d = double __attribute__((vector_size(16)));
void lanes_portable(const double* obs, int k, int n, double start, const double* w, const double* c,
                    int lanes, double* sums) {
    lanes_body<v2d, 4>(obs, k, n, start, w, c, lanes, sums);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAMBRIX_AVX2_KERNEL 1
// AVX2: 16 registers of 4 doubles.
using v4d = double __attribute__((vector_size(32)));
// The target attribute allows AVX2 instructions in this function alone, and the inlined templates
// take it over. It may be called only after fit_kernel_available has confirmed the processor has
// them.
[[gnu::target("avx2")]] void lanes_avx2(const double* obs, int k, int n, double start,
                                        const double* w, const double* c, int lanes, double* sums) {
    lanes_body<v4d, 8>(obs, k, n, start, w, c, lanes, sums);
}
#endif

// Null until the first fit or an explicit selection. It is a plain pointer without
// synchronisation, so it must not be changed while other threads are fitting.
constinit LanesFn active_lanes = nullptr;

// Lack-of-fit of the weights j * 0.01 for the given indices, as lack_of_fit would give them,
// without writing fitted.
void lanes_lack_of_fit(const double* obs, int k, int n, double smallest, double largest,
                       const int16_t* js, int lanes, double start, double* out) {
    auto valid = [smallest, largest](double weight, double from) {
        return fit_args_valid(weight, from, smallest, largest);
    };
    double w[max_lanes];
    double c[max_lanes];
    double sums[max_lanes];
    bool any_valid = false;
    // The padding lanes get weight 0, so the kernel reads no uninitialised values when it rounds
    // up to whole vectors; their sums are not copied out.
    for (int l = 0; l < max_lanes; ++l) {
        w[l] = l < lanes ? js[l] * weight_step : 0.0;
        c[l] = 1.0 - w[l];
        if (l < lanes && valid(w[l], start)) any_valid = true;
    }
    // All lanes share the start, so one out of range rules out every weight and the series is not
    // read. sums is then left unset, which is harmless because the same test below picks
    // invalid_fit for each lane.
    if (any_valid) {
        LanesFn kernel = active_lanes;
        if (kernel == nullptr) {
            fit_kernel_reset();
            kernel = active_lanes;
        }
        kernel(obs, k, n, start, w, c, lanes, sums);
    }
    for (int l = 0; l < lanes; ++l) out[l] = valid(w[l], start) ? sums[l] : invalid_fit;
}

void lanes_lack_of_fit(const int16_t* js, int lanes, double start, double* out) {
    const SeriesStore& s = series_store;
    lanes_lack_of_fit(s.obs.data(), s.startup_count, s.count, s.smallest, s.largest, js, lanes,
                      start, out);
}

}  // namespace

// With observations 2, 4, 6, no start-up values, start 2 and weight 0.5, the fitted values are 2,
// 2, 3 and the result is 0 + 4 + 9 = 13.
double lack_of_fit(double weight, double start) {
    SeriesStore& s = series_store;
    if (!fit_args_valid(weight, start, s.smallest, s.largest)) return invalid_fit;
    const int16_t k = s.startup_count;
    const double c = 1.0 - weight;
    s.fitted[k] = start;
    const double d = s.obs[k] - start;
    double sum = d * d;
    for (int16_t i = k + 1; i < s.count; ++i) {
        s.fitted[i] = s.obs[i - 1] * weight + s.fitted[i - 1] * c;
        const double r = s.obs[i] - s.fitted[i];
        sum = sum + r * r;
    }
    return sum;
}

double startup_mean(const double* obs, int startup_count, double smallest, double largest) {
    double mean = 0.0;
    for (int i = 0; i < startup_count; ++i) mean += obs[i];
    mean /= startup_count;
    if (mean < smallest) mean = smallest;
    if (mean > largest) mean = largest;
    return mean;
}

double startup_mean() {
    const SeriesStore& s = series_store;
    return startup_mean(s.obs.data(), s.startup_count, s.smallest, s.largest);
}

double reference_search_best_weight(WindowRecord* window, int16_t grid) {
    if (grid != 1 && grid != 5) return invalid_grid;
    SeriesStore& s = series_store;
    const bool shown = s.interactive == 1;
    if (shown) {
        progress_print(window, "\n\n\tStarting Search for Least-Squared-Residuals EWMA Fit:");
        if (grid == 1) {
            progress_print(window,
                           "\n\n\tTrying 101 EWMA Weight values from 0.0 to 1.0 by 0.01...");
        } else {
            progress_print(window,
                           "\n\n\tTrying 29 EWMA Weights; .00 to .10 by .01 to 1.00 by .05");
        }
    }
    begin_search();

    double w = 0.0;
    s.best_weight = 0.0;
    // Weight 0 is fitted ahead of the loop to give best_lof a real value to compare with. max_lof
    // is only raised, not cleared, so a larger value from before the search survives it.
    s.lof[0] = lack_of_fit(0.0, s.start_value);
    s.best_lof = s.lof[0];
    if (s.lof[0] > s.max_lof) s.max_lof = s.lof[0];
    if (shown) {
        progress_print(window, "\n\n\t\tEWMA Weight = %4.2lf yields Lack-of-Fit = %9.4lf.  ", w,
                       s.lof[0]);
        // Remembers the row of this first result, so that each later one is printed over it
        // instead of on a new line.
        if (fit_progress_hooks.cursor_row != nullptr)
            s.fit_row = fit_progress_hooks.cursor_row(window);
    }

    int16_t step = 1;
    for (int16_t j = 1; j < weight_count; j += step) {
        w = j * weight_step;
        // The step changes while j is 10, so 10 itself is still fitted and 15 comes next.
        if (j == 10 && grid == 5) step = 5;
        s.lof[j] = lack_of_fit(w, s.start_value);
        if (s.lof[j] > s.max_lof) s.max_lof = s.lof[j];
        // On a tie the later, larger weight wins: equal sums at 0.20 and 0.30 give 0.30. With a
        // start out of range every sum is invalid_fit, so the ties carry the result to 1.00.
        if (s.lof[j] <= s.best_lof) {
            s.best_lof = s.lof[j];
            s.best_weight = w;
        }
        if (shown) {
            if (fit_progress_hooks.set_pos != nullptr) fit_progress_hooks.set_pos(s.fit_row, 0);
            progress_print(window, "\t\tEWMA Weight = %4.2lf yields Lack-of-Fit = %9.4lf.  ", w,
                           s.lof[j]);
        }
    }

    // Weight 1.00 is the loop's last fit, so only a smaller best weight needs fitting again.
    if (s.best_weight < 1.0) lack_of_fit(s.best_weight, s.start_value);

    if (shown) {
        progress_print(window, "\n\n\tThe \"best\" EWMA Weight value is %4.2lf.", s.best_weight);
        progress_print(window, "\n\tIt has minimum Least-Squared-Residuals of %9.4lf.", s.best_lof);
    }
    return s.best_weight;
}

double search_best_weight(WindowRecord* window, int16_t grid) {
    if (grid != 1 && grid != 5) return invalid_grid;
    SeriesStore& s = series_store;
    // Progress is reported weight by weight, which the lanes cannot do because their sums all come
    // out together at the end.
    if (s.interactive == 1) return reference_search_best_weight(window, grid);

    begin_search();
    int16_t js[weight_count];
    double lofs[weight_count];
    const int lanes = grid_indices(grid, js);
    // Must follow begin_search, which may replace the start_value passed here.
    lanes_lack_of_fit(js, lanes, s.start_value, lofs);

    s.best_weight = 0.0;
    s.lof[0] = lofs[0];
    s.best_lof = s.lof[0];
    if (s.lof[0] > s.max_lof) s.max_lof = s.lof[0];
    // Goes through the finished sums in grid order with the comparisons of the reference search,
    // so that ties and max_lof come out the same.
    for (int l = 1; l < lanes; ++l) {
        const int16_t j = js[l];
        s.lof[j] = lofs[l];
        if (s.lof[j] > s.max_lof) s.max_lof = s.lof[j];
        if (s.lof[j] <= s.best_lof) {
            s.best_lof = s.lof[j];
            s.best_weight = j * weight_step;
        }
    }
    // The lanes wrote no fitted values: fit the best weight, which for 1.00 is also what the
    // one-weight-at-a-time search leaves from its last fit. An invalid start writes nothing.
    lack_of_fit(s.best_weight, s.start_value);
    return s.best_weight;
}

// Uses only its arguments and local arrays, apart from the shared kernel pointer. For an invalid
// grid lof stays 0.0, which looks like a perfect fit, so callers must check weight first.
GridBest grid_best_weight(const double* obs, int count, int startup_count, double start,
                          double smallest, double largest, int16_t grid) {
    GridBest best;
    if (grid != 1 && grid != 5) {
        best.weight = invalid_grid;
        return best;
    }
    int16_t js[weight_count];
    double lofs[weight_count];
    const int lanes = grid_indices(grid, js);
    lanes_lack_of_fit(obs, startup_count, count, smallest, largest, js, lanes, start, lofs);
    best.lof = lofs[0];
    for (int l = 1; l < lanes; ++l) {
        if (lofs[l] <= best.lof) {
            best.lof = lofs[l];
            best.weight = js[l] * weight_step;
        }
    }
    return best;
}

bool fit_kernel_available(FitKernel kernel) {
    switch (kernel) {
        case FitKernel::Portable: return true;
        case FitKernel::Avx2:
#ifdef TAMBRIX_AVX2_KERNEL
            // Asked of the processor at run time, since a build that contains the AVX2 kernel may
            // run on a machine without it.
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

bool fit_kernel_select(FitKernel kernel) {
    if (!fit_kernel_available(kernel)) return false;
#ifdef TAMBRIX_AVX2_KERNEL
    active_lanes = kernel == FitKernel::Avx2 ? lanes_avx2 : lanes_portable;
#else
    active_lanes = lanes_portable;
#endif
    return true;
}

// A refused selection leaves the pointer alone and Portable is always available, so active_lanes
// is never null after this call.
void fit_kernel_reset() {
    if (!fit_kernel_select(FitKernel::Avx2)) fit_kernel_select(FitKernel::Portable);
}

}  // namespace tambrix
