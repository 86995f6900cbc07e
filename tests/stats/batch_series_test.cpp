// The batch series: the same permutations and fits as the fixed store, any length, any number
// of threads.
#include "stats/batch_series.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tests/stats/stats_fixture.h"

namespace tambrix {
namespace {

class BatchSeriesTest : public FreshStats {};

std::vector<double> wandering(int n, unsigned seed) {
    std::vector<double> v;
    double level = 20.0;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        level = 0.7 * level + 6.0 + static_cast<double>((seed >> 16) % 1000) / 250.0;
        v.push_back(level);
    }
    return v;
}

BatchSeries batch_of(const std::vector<double>& values, int startup) {
    BatchSeries s;
    for (double v : values) batch_add(s, v);
    batch_summary(s);
    batch_fit_observed(s, startup);
    return s;
}

// Every thread asked for takes part, however short the run; with `stage_bytes` small the
// permutations go in stages of a few each.
std::vector<PermutedFit> permuted(const BatchSeries& s, int16_t seed, int count, int threads,
                                  std::size_t stage_bytes = BatchTuning{}.stage_bytes) {
    ran1_reset();
    std::vector<PermutedFit> fits;
    batch_permutations(s, &seed, count, threads,
                       [&fits](int perm, const PermutedFit& f) {
                           EXPECT_EQ(perm, static_cast<int>(fits.size()) + 1);
                           fits.push_back(f);
                       },
                       {1.0, stage_bytes});
    return fits;
}

void expect_same_bits(const std::vector<PermutedFit>& a, const std::vector<PermutedFit>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint64_t>(a[i].weight), std::bit_cast<uint64_t>(b[i].weight)) << i;
        EXPECT_EQ(std::bit_cast<uint64_t>(a[i].lof), std::bit_cast<uint64_t>(b[i].lof)) << i;
    }
}

// Equal keys land where the heap sort puts them; distinct ones in their one order.
TEST_F(BatchSeriesTest, TheSortOrderIsTheHeapSortsEvenForEqualKeys) {
    std::vector<std::vector<double>> cases = {
        {0.5},
        {0.7, 0.2},
        {0.3, 0.3, 0.3, 0.3},
        {0.9, 0.1, 0.5, 0.1, 0.9, 0.5, 0.1},
        {2.5, -1.0, 0.3, 1.0, 0.0},       // keys no generator draws
        {2.5, -1.0, 0.3, 2.5, 1.0, 0.3},  // and equal ones of them
    };
    std::vector<double> ties, distinct;
    for (int i = 0; i < 5000; ++i) {
        ties.push_back(((i * 7919) % 100) / 100.0);
        distinct.push_back(((i * 7919) % 5003) / 5003.0);
    }
    cases.push_back(ties);
    cases.push_back(distinct);
    // Long enough to go by slices first: the generator's keys, ties across and within slices,
    // and one key no generator draws.
    ran1_reset();
    int16_t seed = -5;
    std::vector<double> drawn(70000);
    ran1_fill(&seed, drawn.data(), static_cast<int>(drawn.size()));
    cases.push_back(drawn);
    std::vector<double> long_ties = drawn;
    for (std::size_t i = 0; i < long_ties.size(); i += 7) long_ties[i] = long_ties[i / 2];
    cases.push_back(long_ties);
    std::vector<double> outside = drawn;
    outside[12345] = 1.5;
    cases.push_back(outside);
    for (const std::vector<double>& keys : cases) {
        SCOPED_TRACE(keys.size());
        const int n = static_cast<int>(keys.size());
        std::vector<double> sorted = keys, index(keys.size());
        for (int i = 0; i < n; ++i) index[i] = i;
        heap_sort2(n, sorted.data(), index.data());
        std::vector<int> order(keys.size());
        sort2_order(keys.data(), n, order.data());
        for (int i = 0; i < n; ++i) ASSERT_EQ(order[i], static_cast<int>(index[i])) << i;
    }
}

// A series the store can hold: the batch permutations are the dialogue's loop, bit for bit.
TEST_F(BatchSeriesTest, PermutationsAreTheStoresLoopOnEveryThreadCount) {
    for (const int startup : {0, 4}) {
        SCOPED_TRACE(startup);
        const std::vector<double> values = wandering(300, 11);
        const BatchSeries batch = batch_of(values, startup);

        // The dialogue's loop on the store.
        series_store_reset();
        ran1_reset();
        SeriesStore& st = series_store;
        for (double v : values) {
            if (st.count == 0) st.smallest = st.largest = v;
            if (v > st.largest) st.largest = v;
            if (v < st.smallest) st.smallest = v;
            st.obs[st.count++] = v;
        }
        st.startup_count = static_cast<int16_t>(startup);
        st.start_value = batch.mean;
        st.interactive = 0;
        int16_t seed = -29;
        std::vector<PermutedFit> store;
        for (int p = 0; p < 60; ++p) {
            permute_series(&seed);
            search_best_weight(nullptr, 5);
            store.push_back({st.best_weight, st.best_lof});
        }
        for (const int threads : {1, 2, 5, 64}) {
            SCOPED_TRACE(threads);
            expect_same_bits(permuted(batch, -29, 60, threads), store);
            // Room for the threads and 7 permutations a stage: below 60 threads, 9 stages, the
            // last of 4.
            const std::size_t room = 300 * 64 * std::min(threads, 60) + 7 * 300 * sizeof(int);
            expect_same_bits(permuted(batch, -29, 60, threads, room), store);
        }
    }
}

// Beyond the store: against a plain serial loop of the heap sort and one weight at a time.
TEST_F(BatchSeriesTest, ALongSeriesGivesTheSerialLoopsFitsOnEveryThreadCount) {
    const std::vector<double> values = wandering(3000, 5);
    const BatchSeries batch = batch_of(values, 3);
    ASSERT_EQ(batch.startup_count, 3);

    ran1_reset();
    int16_t seed = -4321;
    std::vector<double> series = values, keys(values.size());
    const int n = static_cast<int>(values.size());
    std::vector<PermutedFit> serial;
    for (int p = 0; p < 12; ++p) {
        ran1_fill(&seed, keys.data(), n);
        heap_sort2(n, keys.data(), series.data());
        const double start =
            std::clamp((series[0] + series[1] + series[2]) / 3, batch.smallest, batch.largest);
        PermutedFit best;
        for (int j = 0; j <= 100; j += j < 10 ? 1 : 5) {
            const double w = j * 0.01;
            double fit = start;
            double sum = (series[3] - start) * (series[3] - start);
            for (int i = 4; i < n; ++i) {
                fit = series[i - 1] * w + fit * (1.0 - w);
                sum = sum + (series[i] - fit) * (series[i] - fit);
            }
            if (j == 0 || sum <= best.lof) best = {w, sum};
        }
        serial.push_back(best);
    }
    for (const int threads : {1, 3, 16}) {
        SCOPED_TRACE(threads);
        expect_same_bits(permuted(batch, -4321, 12, threads), serial);
    }
}

// The observed fit of a long series: its start, its best weight and the fitted values of it.
TEST_F(BatchSeriesTest, TheObservedFitOfALongSeriesIsItsLeastSquaresWeight) {
    const std::vector<double> values = wandering(2000, 9);
    const BatchSeries s = batch_of(values, 0);
    double best_lof = 0.0, best_weight = 0.0;
    for (int j = 0; j <= 100; ++j) {
        const double w = j * 0.01;
        double fit = s.mean, sum = 0.0;
        for (int i = 0; i < 2000; ++i) {
            if (i > 0) fit = values[i - 1] * w + fit * (1.0 - w);
            sum = sum + (values[i] - fit) * (values[i] - fit);
        }
        if (j == 0 || sum <= best_lof) {
            best_lof = sum;
            best_weight = w;
        }
    }
    EXPECT_EQ(s.best_weight, best_weight);
    EXPECT_EQ(s.best_lof, best_lof);
    ASSERT_EQ(s.fitted.size(), values.size());
    EXPECT_EQ(s.fitted[0], s.mean);
    EXPECT_EQ(s.fitted[1999], values[1998] * best_weight + s.fitted[1998] * (1.0 - best_weight));
    EXPECT_GT(best_weight, 0.0);
    EXPECT_LT(best_weight, 1.0);
}

// Drawn from points far into the run, the deviates are the one generator's, in its order, and
// the generator resumed at a point goes on as drawing every deviate one by one leaves it. The
// first point is taken before the first draw (which initialises), and again after it.
TEST_F(BatchSeriesTest, DrawingFromPointsGivesTheGeneratorsOwnSequence) {
    const long count = 700001;
    for (const bool drawn_first : {false, true}) {
        SCOPED_TRACE(drawn_first);
        ran1_reset();
        int16_t seed = -977;
        std::vector<double> serial(count + 3);
        ran1_fill(&seed, serial.data(), static_cast<int>(count));
        ran1_fill(&seed, serial.data() + count, 3);

        ran1_reset();
        int16_t again = -977;
        const long skip = drawn_first ? 5 : 0;
        std::vector<double> drawn(count + 3);
        if (drawn_first) ran1_fill(&again, drawn.data(), static_cast<int>(skip));
        const Ran1Point start = ran1_point(&again);
        EXPECT_EQ(again, 1);
        // Parts of every size, a short first one and one across the generator's periods.
        const long cuts[] = {skip, skip + 1, skip + 97, skip + 600, 250000, 500000, count};
        for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
            Ran1Point at = ran1_after(start, static_cast<uint64_t>(cuts[c] - skip));
            ran1_draw(at, drawn.data() + cuts[c], cuts[c + 1] - cuts[c]);
        }
        ran1_resume(ran1_after(start, static_cast<uint64_t>(count - skip)));
        ran1_fill(&again, drawn.data() + count, 3);
        EXPECT_EQ(again, seed);
        for (long i = 0; i < count + 3; ++i) {
            ASSERT_EQ(std::bit_cast<uint64_t>(drawn[i]), std::bit_cast<uint64_t>(serial[i])) << i;
        }
    }
}

}  // namespace
}  // namespace tambrix
