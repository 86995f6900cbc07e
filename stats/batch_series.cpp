#include "stats/batch_series.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

#include "stats/ewma_fit.h"
#include "stats/permutation.h"

namespace tambrix {

void batch_add(BatchSeries& s, double value) {
    if (s.obs.empty()) s.smallest = s.largest = value;
    s.obs.push_back(value);
    s.sum = s.sum + value;
    if (value > s.largest) s.largest = value;
    if (value < s.smallest) s.smallest = value;
}

void batch_summary(BatchSeries& s) {
    const double n = static_cast<double>(s.obs.size());
    s.mean = s.sum / n;
    double squares = 0.0;
    for (double x : s.obs) {
        const double d = x - s.mean;
        squares = squares + d * d;
    }
    s.std_dev = std::sqrt(squares / (n - 1.0));
}

namespace {

// The start of the fit of a series in this order, as begin_search finds it.
double start_of(const double* obs, const BatchSeries& s) {
    if (s.startup_count == 0) return s.start_value;
    double mean = 0.0;
    for (int i = 0; i < s.startup_count; ++i) mean += obs[i];
    mean /= s.startup_count;
    if (mean < s.smallest) mean = s.smallest;
    if (mean > s.largest) mean = s.largest;
    return mean;
}

// Keys in [0, 1) by bucket, the buckets in key order, then an insertion pass that moves no key
// across a bucket's border: about n steps for the generator's even keys. False, with `pairs`
// in no particular order, when a key lies outside [0, 1).
bool bucket_sort(const double* keys, int n, std::vector<std::pair<double, int>>& pairs,
                 std::vector<uint32_t>& starts) {
    uint32_t buckets = 2;
    while (buckets < static_cast<uint32_t>(n)) buckets *= 2;
    starts.assign(buckets + 1, 0);
    for (int i = 0; i < n; ++i) {
        if (!(keys[i] >= 0.0 && keys[i] < 1.0)) return false;
        ++starts[static_cast<uint32_t>(keys[i] * buckets) + 1];
    }
    for (uint32_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    for (int i = 0; i < n; ++i) {
        pairs[starts[static_cast<uint32_t>(keys[i] * buckets)]++] = {keys[i], i};
    }
    for (int i = 1; i < n; ++i) {
        const std::pair<double, int> p = pairs[i];
        int j = i;
        while (j > 0 && pairs[j - 1].first > p.first) {
            pairs[j] = pairs[j - 1];
            --j;
        }
        pairs[j] = p;
    }
    return true;
}

// The order the heap sort puts the keys in: order[i] is the index of the key that lands at i.
// Distinct keys have one sorted order, which any sort finds; equal ones need the heap sort's.
void sorted_order(const double* keys, int n, std::vector<std::pair<double, int>>& pairs,
                  std::vector<uint32_t>& starts, int* order) {
    pairs.resize(static_cast<std::size_t>(n));
    if (!bucket_sort(keys, n, pairs, starts)) {
        for (int i = 0; i < n; ++i) pairs[i] = {keys[i], i};
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    bool distinct = true;
    for (int i = 1; i < n && distinct; ++i) distinct = pairs[i - 1].first < pairs[i].first;
    if (distinct) {
        for (int i = 0; i < n; ++i) order[i] = pairs[i].second;
        return;
    }
    std::vector<std::pair<double, int>>().swap(pairs);  // its room for the heap sort's
    std::vector<double> sorted(keys, keys + n);
    std::vector<double> index(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) index[i] = i;
    heap_sort2(n, sorted.data(), index.data());
    for (int i = 0; i < n; ++i) order[i] = static_cast<int>(index[i]);
}

// What one step of permutations may hold at once, beyond the series itself.
constexpr std::size_t step_bytes = 24u << 20;

}  // namespace

void sort2_order(const double* keys, int n, int* order) {
    std::vector<std::pair<double, int>> pairs;
    std::vector<uint32_t> starts;
    sorted_order(keys, n, pairs, starts, order);
}

void batch_fit_observed(BatchSeries& s, int startup) {
    const int n = static_cast<int>(s.obs.size());
    s.startup_count = std::min(startup, n / 2);
    s.start_value = s.mean;
    if (s.startup_count > 0) s.start_value = start_of(s.obs.data(), s);
    const GridBest best =
        grid_best_weight(s.obs.data(), n, s.startup_count, s.start_value, s.smallest, s.largest, 1);
    s.best_weight = best.weight;
    s.best_lof = best.lof;
    // The fitted values of the best weight, as lack_of_fit leaves them.
    s.fitted.assign(static_cast<std::size_t>(n), s.start_value);
    const double w = s.best_weight;
    const double c = 1.0 - w;
    for (int i = s.startup_count + 1; i < n; ++i)
        s.fitted[i] = s.obs[i - 1] * w + s.fitted[i - 1] * c;
}

void batch_permutations(const BatchSeries& s, int16_t* seed, int count, int threads,
                        const std::function<void(int, const PermutedFit&)>& take,
                        double steps_per_thread) {
    const int n = static_cast<int>(s.obs.size());
    const double steps = static_cast<double>(n) * count;
    threads = std::clamp(static_cast<int>(steps / steps_per_thread), 1, std::max(1, threads));
    // Enough permutations at a time to keep every thread busy, within step_bytes.
    const auto per_step = static_cast<std::size_t>(n) * (2 * sizeof(double) + sizeof(int));
    const std::size_t most =
        std::max<std::size_t>(1, step_bytes / std::max<std::size_t>(per_step, 1));
    const int step = static_cast<int>(
        std::clamp<std::size_t>(std::min<std::size_t>(most, static_cast<std::size_t>(threads) * 16),
                                1, static_cast<std::size_t>(count)));
    const int stages = (count + step - 1) / step;
    const auto un = static_cast<std::size_t>(n);
    auto size_of = [&](int stage) { return std::min(step, count - stage * step); };

    // Two of each, for this stage and the next: while the threads sort the keys of one stage
    // and fit the series of the one before, this thread re-orders the series of the stage
    // between (each series is the one before it re-ordered) and draws the keys of the stage
    // after, in the generator's order.
    std::vector<double> keys[2], series[2];
    std::vector<int> orders[2];
    std::vector<PermutedFit> fits[2];
    for (int i = 0; i < 2; ++i) {
        keys[i].resize(un * step);
        series[i].resize(un * step);
        orders[i].resize(un * step);
        fits[i].resize(static_cast<std::size_t>(step));
    }
    std::vector<double> current = s.obs;
    std::vector<std::vector<std::pair<double, int>>> pairs(static_cast<std::size_t>(threads));
    std::vector<std::vector<uint32_t>> starts(static_cast<std::size_t>(threads));

    // The keys of a stage's permutations follow each other in the generator's sequence.
    auto draw = [&](int stage) {
        ran1_fill_parallel(seed, keys[stage & 1].data(), static_cast<long>(size_of(stage)) * n,
                           threads);
    };
    auto reorder = [&](int stage) {
        std::vector<double>& to = series[stage & 1];
        const std::vector<int>& order = orders[stage & 1];
        for (int b = 0; b < size_of(stage); ++b) {
            const double* from = b == 0 ? current.data() : to.data() + un * (b - 1);
            double* into = to.data() + un * b;
            const int* by = order.data() + un * b;
            for (int i = 0; i < n; ++i) into[i] = from[by[i]];
        }
        std::copy_n(to.data() + un * (size_of(stage) - 1), n, current.data());
    };
    auto sort = [&](int stage, int t, int workers) {
        for (int b = t; b < size_of(stage); b += workers) {
            sorted_order(keys[stage & 1].data() + un * b, n, pairs[t], starts[t],
                         orders[stage & 1].data() + un * b);
        }
    };
    auto fit = [&](int stage, int t, int workers) {
        for (int b = t; b < size_of(stage); b += workers) {
            const double* obs = series[stage & 1].data() + un * b;
            const GridBest best = grid_best_weight(obs, n, s.startup_count, start_of(obs, s),
                                                   s.smallest, s.largest, 5);
            fits[stage & 1][b] = {best.weight, best.lof};
        }
    };

    draw(0);
    if (stages > 1) draw(1);
    sort(0, 0, 1);
    for (int stage = 0; stage <= stages; ++stage) {
        auto work = [&](int t, int workers) {
            if (stage + 1 < stages) sort(stage + 1, t, workers);
            if (stage > 0) fit(stage - 1, t, workers);
        };
        auto side = [&] {
            if (stage < stages) reorder(stage);
            if (stage + 2 < stages) draw(stage + 2);
        };
        const int workers = std::min(threads, step);
        if (workers == 1) {
            work(0, 1);
            side();
        } else {
            std::vector<std::thread> pool;
            pool.reserve(static_cast<std::size_t>(workers));
            for (int t = 0; t < workers; ++t) pool.emplace_back(work, t, workers);
            side();
            for (std::thread& th : pool) th.join();
        }
        if (stage > 0) {
            for (int b = 0; b < size_of(stage - 1); ++b) {
                take((stage - 1) * step + b + 1, fits[(stage - 1) & 1][b]);
            }
        }
    }
}

}  // namespace tambrix
