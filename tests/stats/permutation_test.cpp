/*
 * Tests the random generator, the seed taken from the clock, the paired sort and the shuffling of
 * a series, against known numbers and against properties that must hold for any correct result.
 * The shuffle builds on the other parts: deviates from the generator serve as sort keys, the
 * observations travel with them, and the sorted keys stay in the fitted array. The generator keeps
 * state beyond the seed word the caller passes, so a test that needs a first call has to reset it,
 * while a negative seed restarts it at any time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/stats/stats_fixture.h"

namespace tambrix {
namespace {

class Ran1 : public FreshStats {};
class ClockSeed : public FreshStats {};
class Sort2 : public FreshStats {};
class PermuteSeries : public FreshStats {};

// Passes the caller's seed word on to each call, so a negative seed starts a sequence on the first
// draw and the rest continue it. A second call with the same word carries on from there.
std::vector<double> deviates(int16_t* seed, int count) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(ran1(seed));
    return out;
}

TEST_F(Ran1, FirstDeviatesOfKnownSeeds) {
    const struct {
        int16_t seed;
        std::vector<double> first;
    } cases[] = {
        {-1, {0.3900425101203423, 0.17114841363267583, 0.6423839040900616}},
        {-7, {0.509894385885428, 0.9660169021514772, 0.5117233816324419}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        ran1_reset();
        int16_t seed = c.seed;
        // Exact equality is meant: the literals carry enough digits to name one double each, so a
        // change in the last bit fails.
        EXPECT_EQ(deviates(&seed, 3), c.first);
    }
}

TEST_F(Ran1, InitialisingSetsTheSeedWordToOneAndLaterCallsContinue) {
    int16_t seed = -7;
    const std::vector<double> run = deviates(&seed, 50);
    ran1_reset();
    seed = -7;
    ran1(&seed);
    EXPECT_EQ(seed, 1);
    const std::vector<double> rest = deviates(&seed, 49);
    EXPECT_EQ(seed, 1);
    // The 50 deviates are drawn again as 1 and then 49, so the second part must equal the first
    // run from its second element on.
    EXPECT_EQ(rest, std::vector<double>(run.begin() + 1, run.end()));
    for (double d : run) {
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

TEST_F(Ran1, FirstCallWithANonNegativeSeedStillInitialises) {
    int16_t seed = 5;
    EXPECT_EQ(deviates(&seed, 3),
              (std::vector<double>{0.216090242180516, 0.3461915955559284, 0.8009812091965741}));
    EXPECT_EQ(seed, 1);

    // Once initialised, a non-negative seed continues instead of starting afresh.
    ran1_reset();
    seed = -1;
    ran1(&seed);
    seed = 5;
    // This is the second deviate of seed -1 in the table above, so the 5 was ignored as a seed. It
    // is also left in place, since only initialising writes the seed word.
    EXPECT_EQ(ran1(&seed), 0.17114841363267583);
    EXPECT_EQ(seed, 5);
}

TEST_F(Ran1, SameNegativeSeedRestartsTheSameSequence) {
    int16_t seed = -300;
    const std::vector<double> first = deviates(&seed, 200);
    int16_t other = -12;
    // Moves the generator well into another sequence without a reset, so the restart has to clear
    // that state by itself.
    deviates(&other, 77);
    seed = -300;
    EXPECT_EQ(deviates(&seed, 200), first);
}

// The low sixteen bits are read as a signed number and negated if positive: 0x10005 gives 5 and so
// -5, while 0x1ABCD gives 0xABCD, already -0x5433. Zero has no negative form and becomes -13.
// 0x8000 is already -32768 and stays.
TEST_F(ClockSeed, NegativeFromTheLowSixteenBits) {
    const struct {
        std::time_t seconds;
        int16_t expected;
    } cases[] = {
        {0, -13},         {65536, -13},       {1, -1},
        {0x7FFF, -32767}, {0x8000, -32768},   {0xFFFF, -1},
        {0x10005, -5},    {0x1ABCD, -0x5433}, {1700000000, -0x0F00},
        {-1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(clock_seed_from(c.seconds), c.expected);
    }
    // The real clock varies, so only the sign can be checked.
    EXPECT_LT(clock_seed(), 0);
}

TEST_F(Sort2, SortsKeysAndCarriesValues) {
    const struct {
        std::vector<double> keys, values, sorted_keys, sorted_values;
    } cases[] = {
        {{1.0, 2.0, 3.0, 4.0}, {10, 20, 30, 40}, {1, 2, 3, 4}, {10, 20, 30, 40}},
        {{0.9, 0.1}, {1, 2}, {0.1, 0.9}, {2, 1}},
        {{0.5, -3.0, 2.5, 0.0, -1.0}, {1, 2, 3, 4, 5}, {-3, -1, 0, 0.5, 2.5}, {2, 5, 4, 1, 3}},
        {{7.0}, {1.0}, {7.0}, {1.0}},  // fewer than two: nothing to do
    };
    // Copies each case because the sort works in place and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.keys.size());
        const auto n = static_cast<int16_t>(c.keys.size());
        sort2(n, c.keys.data(), c.values.data());
        EXPECT_EQ(c.keys, c.sorted_keys);
        EXPECT_EQ(c.values, c.sorted_values);
    }
    sort2(0, nullptr, nullptr);
}

TEST_F(Sort2, EqualKeysKeepTheirValuesPaired) {
    std::vector<double> keys = {0.3, 0.1, 0.3, 0.2, 0.1, 0.3};
    std::vector<double> values = {1, 2, 3, 4, 5, 6};
    sort2(6, keys.data(), values.data());
    EXPECT_EQ(keys, (std::vector<double>{0.1, 0.1, 0.2, 0.3, 0.3, 0.3}));
    // The order of values within a group of equal keys isn't part of the contract, so each group
    // is sorted before comparing: 2 and 5 belong to 0.1, and 1, 3 and 6 to 0.3. The 4 of key 0.2
    // stays at index 2.
    std::sort(values.begin(), values.begin() + 2);
    std::sort(values.begin() + 3, values.end());
    EXPECT_EQ(values, (std::vector<double>{2, 5, 4, 1, 3, 6}));
}

TEST_F(PermuteSeries, KeepsEveryValueOnceAndTheSummary) {
    std::vector<double> values;
    for (int i = 0; i < max_obs; ++i) values.push_back((i * 37) % 101 * 0.5);  // repeats too
    SeriesStore& s = series_store;
    for (double v : values) s.obs[s.count++] = v;
    // Deliberately not the mean of these values, so a permutation that recomputed it would be
    // noticed.
    s.mean = 12.5;
    s.smallest = 0.0;
    s.largest = 50.0;
    int16_t seed = -21;
    for (int run = 0; run < 3; ++run) {
        const std::vector<double> before(s.obs.begin(), s.obs.begin() + s.count);
        permute_series(&seed);
        // Takes the whole array, which is right only because the store was filled to max_obs.
        std::vector<double> after(s.obs.begin(), s.obs.end());
        EXPECT_NE(after, before);
        std::sort(after.begin(), after.end());
        std::vector<double> expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
        EXPECT_EQ(s.count, max_obs);
        EXPECT_EQ(s.mean, 12.5);
        EXPECT_EQ(s.smallest, 0.0);
        EXPECT_EQ(s.largest, 50.0);
        EXPECT_TRUE(std::is_sorted(s.fitted.begin(), s.fitted.end()));  // the keys, sorted
        EXPECT_GE(s.fitted.front(), 0.0);
        EXPECT_LT(s.fitted.back(), 1.0);
    }
}

TEST_F(PermuteSeries, SameNegativeSeedGivesTheSameReorderings) {
    // Reloads the series for each run, since a permutation starts from the order it finds. The
    // generator isn't reset, so the negative seed alone must make two runs agree.
    auto run = [](int16_t start_seed) {
        load_series({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        std::vector<std::array<double, max_obs>> orders;
        int16_t seed = start_seed;
        for (int i = 0; i < 5; ++i) {
            permute_series(&seed);
            orders.push_back(series_store.obs);
        }
        return orders;
    };
    const auto first = run(-9);
    int16_t other = -4;
    for (int i = 0; i < 33; ++i) ran1(&other);
    EXPECT_EQ(run(-9), first);
    EXPECT_NE(run(-10), first);
    EXPECT_NE(first[0], first[1]);  // each permutation continues from the previous order
}

}  // namespace
}  // namespace tambrix
