// The fast search, sort and permutation against their straightforward versions: the store
// must come out bit for bit the same, over many random series, seeds and awkward inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/stats/stats_fixture.h"

namespace tambrix {
namespace {

// Draws the random inputs for the tests below. Those that work on the store share one pattern:
// copy the starting store, run the reference version and keep its result, put the copy back, run
// the fast version and compare.
class FastPath : public FreshStats {
protected:
    // The seed is fixed and GoogleTest builds the fixture anew for each test, so a test's draws
    // don't depend on which tests ran before it. An extra draw shifts all the later ones in that
    // test.
    std::mt19937_64 rng{20240611};

    double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); }

    // A series of one of several shapes, bounds and mean as data entry leaves them; the fit
    // fields hold leftovers of earlier work.
    void random_series(int n) {
        // Needs n from 1 to max_obs, because the bounds start from obs[0] and the mean divides by
        // n. Entries past n keep what an earlier round left there, and both versions start from
        // the same leftovers.
        SeriesStore& s = series_store;
        const int shape = pick(0, 4);
        // Near 1e6 a double resolves about 1e-10, so differences within a spread of 1e-3 keep only
        // about seven significant digits and rounding shows up readily.
        const double offset = shape == 3 ? 1e6 : 0.0;
        s.count = 0;
        for (int i = 0; i < n; ++i) {
            double v;
            switch (shape) {
                case 0: v = uniform(-5.0, 5.0); break;
                case 1: v = pick(0, 3); break;                            // many equal values
                case 2: v = pick(0, 9) * 0.1; break;                      // inexact decimals
                case 3: v = offset + uniform(0.0, 1e-3); break;           // large, barely varying
                default: v = i < n / 2 ? 0.8 : uniform(0.0, 0.8); break;  // equal run at the top
            }
            s.obs[s.count++] = v;
        }
        s.smallest = s.largest = s.obs[0];
        s.mean = 0.0;
        for (int i = 0; i < n; ++i) {
            s.smallest = std::min(s.smallest, s.obs[i]);
            s.largest = std::max(s.largest, s.obs[i]);
            s.mean += s.obs[i];
        }
        s.mean /= n;
        // Zero comes up at least one time in four, because the altered start values below are
        // tried only then. Otherwise the count goes up to half the series.
        s.startup_count = static_cast<int16_t>(pick(0, 3) == 0 ? 0 : pick(0, n / 2));
        s.start_value = s.mean;
        if (s.startup_count == 0) {
            switch (pick(0, 5)) {
                case 0: s.start_value = s.largest + 1.0; break;  // voids every weight
                case 1: s.start_value = s.smallest; break;
                case 2: s.start_value = s.largest; break;
                default: break;
            }
        }
        // Random leftovers expose a version that reads a fit field before writing it, or that
        // leaves alone a field the reference overwrites.
        for (double& f : s.fitted) f = uniform(-1.0, 1.0);
        for (double& l : s.lof) l = uniform(0.0, 10.0);
        s.max_lof = pick(0, 1) ? 0.0 : uniform(0.0, 1e4);
        s.best_lof = uniform(0.0, 1.0);
        s.best_weight = uniform(0.0, 1.0);
    }

    // Kernels the machine can't run are left out, so there the search is compared on fewer kernels
    // instead of failing.
    std::vector<FitKernel> kernels() const {
        std::vector<FitKernel> out;
        for (FitKernel k : {FitKernel::Portable, FitKernel::Avx2}) {
            if (fit_kernel_available(k)) out.push_back(k);
        }
        return out;
    }
};

TEST_F(FastPath, SearchMatchesTheWeightByWeightSearch) {
    const int sizes[] = {2, 3, 4, 5, 7, 16, 50, 257, 499, 500};
    for (int round = 0; round < 300; ++round) {
        // The first thirty rounds go through the ten listed sizes three times, so the smallest and
        // largest lengths are tested whatever the generator draws.
        const int n = round < 30 ? sizes[round % 10] : pick(2, max_obs);
        random_series(n);
        const SeriesStore start = series_store;
        for (int16_t grid : {1, 5}) {
            series_store = start;
            // The reference result depends only on the start and the grid, so one run serves all
            // the kernels. The store has to be put back before each fast run, since a search
            // writes its results into it.
            reference_search_best_weight(nullptr, grid);
            const SeriesStore expected = series_store;
            for (FitKernel kernel : kernels()) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << " n " << n << " k " << start.startup_count
                             << " grid " << grid << " kernel " << static_cast<int>(kernel));
                ASSERT_TRUE(fit_kernel_select(kernel));
                series_store = start;
                EXPECT_EQ(search_best_weight(nullptr, grid), expected.best_weight);
                ASSERT_TRUE(same_store(series_store, expected));
            }
        }
    }
}

TEST_F(FastPath, Sort2MatchesTheHeapSortOnAwkwardKeys) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < 2000; ++round) {
        // Every fiftieth round takes a length from 501 to 700, given straight to the sort in
        // vectors of its own rather than through the store.
        const int n = round % 50 == 0 ? pick(501, 700) : pick(2, max_obs);
        std::vector<double> keys(n), values(n);
        const int shape = round % 8;
        for (int i = 0; i < n; ++i) {
            switch (shape) {
                case 0: keys[i] = uniform(0.0, 1.0); break;
                case 1: keys[i] = pick(0, n / 4); break;                     // ties
                case 2: keys[i] = i == 0 ? 1.0 : uniform(0.0, 1e-9); break;  // clustered
                case 3: keys[i] = uniform(-1.0, 1.0) * 1e-310; break;        // subnormal
                case 4: keys[i] = pick(0, 1) ? 0.0 : -0.0; break;            // signed zeros
                // A NaN compares false with everything, so where the keys end up depends on the
                // exact comparisons made. The fast sort has to reproduce the heap sort's order
                // even here.
                case 5: keys[i] = i % 97 == 3 ? nan : uniform(0.0, 1.0); break;
                case 6:
                    keys[i] = i % 89 == 5 ? (pick(0, 1) ? inf : -inf) : uniform(-1.0, 1.0);
                    break;
                default: keys[i] = uniform(0.0, 1.0) > 0.01 ? uniform(-1e300, 1e300) : 0.5; break;
            }
            // The value records the key's original position. Among equal keys it shows which one
            // went where, which the keys alone can't.
            values[i] = i;
        }
        std::vector<double> ref_keys = keys, ref_values = values;
        reference_sort2(static_cast<int16_t>(n), ref_keys.data(), ref_values.data());
        sort2(static_cast<int16_t>(n), keys.data(), values.data());
        SCOPED_TRACE(testing::Message() << "round " << round << " n " << n << " shape " << shape);
        for (int i = 0; i < n; ++i) {
            // Comparing bits tells 0.0 from -0.0 and lets a NaN match itself; plain equality would
            // do neither.
            ASSERT_EQ(bits(keys[i]), bits(ref_keys[i])) << i;
            ASSERT_EQ(bits(values[i]), bits(ref_values[i])) << i;
        }
    }
}

TEST_F(FastPath, PermutationsMatchOverManySeeds) {
    for (int round = 0; round < 150; ++round) {
        // The first ten rounds cover lengths 2 to 11, one each.
        const int n = round < 10 ? 2 + round : pick(2, max_obs);
        random_series(n);
        if (round % 3 == 0) {  // repeated values as keys' partners
            for (int i = 0; i < n; ++i) series_store.obs[i] = i % 4;
        }
        const SeriesStore start = series_store;
        // Rounds 0 to 99 use seeds -1 to -100, and later ones any negative 16-bit value. A
        // negative seed restarts the generator, so the seed and the starting order settle the
        // whole result.
        const auto seed0 = static_cast<int16_t>(round < 100 ? -1 - round : pick(-32768, -1));
        std::vector<SeriesStore> expected;
        int16_t seed = seed0;
        // The steps build on each other: each permutes the order left by the last and goes on with
        // the same deviates, so a slip in one carries into the next.
        for (int step = 0; step < 4; ++step) {
            reference_permute_series(&seed);
            expected.push_back(series_store);
        }
        // One more deviate after the four steps shows where the generator stands. If the fast
        // version drew more or fewer numbers than the reference, this value would differ even with
        // matching stores.
        const double next = ran1(&seed);

        ran1_reset();
        series_store = start;
        seed = seed0;
        SCOPED_TRACE(testing::Message() << "n " << n << " seed " << seed0);
        for (int step = 0; step < 4; ++step) {
            permute_series(&seed);
            ASSERT_TRUE(same_store(series_store, expected[step])) << "step " << step;
        }
        EXPECT_EQ(bits(ran1(&seed)), bits(next));
        ran1_reset();
    }
}

TEST_F(FastPath, SimulationStepsMatch) {
    for (int n : {50, 500, 137}) {
        random_series(n);
        // Sets both fields again because random_series may have moved the start value away from
        // the mean. Length 137 runs without start-up values, the other two with five.
        series_store.startup_count = static_cast<int16_t>(n == 137 ? 0 : 5);
        series_store.start_value = series_store.mean;
        // A search on grid 1 comes first, so the hundred steps start from a fitted store, as its
        // results are part of the copy taken next.
        search_best_weight(nullptr, 1);
        const SeriesStore start = series_store;

        std::vector<SeriesStore> expected;
        int16_t seed = -77;
        for (int step = 0; step < 100; ++step) {
            reference_permute_series(&seed);
            reference_search_best_weight(nullptr, 5);
            expected.push_back(series_store);
        }
        ran1_reset();
        series_store = start;
        seed = -77;
        SCOPED_TRACE(n);
        for (int step = 0; step < 100; ++step) {
            permute_series(&seed);
            search_best_weight(nullptr, 5);
            ASSERT_TRUE(same_store(series_store, expected[step])) << "step " << step;
        }
        ran1_reset();
    }
}

}  // namespace
}  // namespace tambrix
