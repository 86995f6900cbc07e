/*
 * Checks the samples SquareWave produces at 8000 a second, a rate that keeps the periods whole
 * numbers. The wave carries its position and tone from one fill to the next, so within a test the
 * order of calls and the sample counts matter.
 */
#include "frontends/window/square_wave.h"

#include <gtest/gtest.h>

#include <vector>

namespace tambrix {
namespace {

constexpr int a = SquareWave::amplitude;

TEST(SquareWave, HalfPeriodsHighThenLow) {
    SquareWave wave(8000);
    EXPECT_TRUE(wave.silent());
    // Starting from 1 shows that silence is really written as zeros.
    std::vector<int16_t> out(16, 1);
    wave.fill(out.data(), 16);
    EXPECT_EQ(out, std::vector<int16_t>(16, 0));
    wave.set_frequency(1000);  // 8 samples a period
    wave.fill(out.data(), 16);
    EXPECT_EQ(out, (std::vector<int16_t>{a, a, a, a, -a, -a, -a, -a, a, a, a, a, -a, -a, -a, -a}));
    wave.set_frequency(2000);  // a new frequency goes on from where the wave is
    wave.fill(out.data(), 8);
    // The 16 samples before were two whole periods, so this starts on a rise, now with 4 samples a
    // period.
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 8),
              (std::vector<int16_t>{a, a, -a, -a, a, a, -a, -a}));
}

TEST(SquareWave, AToneStoppedAtOnceStillSoundsItsShortestTime) {
    SquareWave wave(8000);  // 60 ms are 480 samples
    wave.set_frequency(1000);
    wave.set_frequency(0);
    EXPECT_FALSE(wave.silent());
    std::vector<int16_t> out(1000, 1);
    wave.fill(out.data(), 1000);
    EXPECT_EQ(out[0], a);
    // 480 samples are 60 whole periods, so the last one is low.
    EXPECT_EQ(out[479], -a);
    EXPECT_EQ(out[480], 0);
    EXPECT_EQ(out[999], 0);
    EXPECT_TRUE(wave.silent());
    // A tone that has sounded long enough stops at once, and the next starts afresh.
    wave.set_frequency(1000);
    wave.fill(out.data(), 600);
    wave.set_frequency(0);
    wave.fill(out.data(), 1);
    EXPECT_EQ(out[0], 0);
    wave.set_frequency(1000);
    wave.fill(out.data(), 5);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 5),
              (std::vector<int16_t>{a, a, a, a, -a}));
}

TEST(SquareWave, BeyondHalfTheSampleRateItIsInaudible) {
    SquareWave wave(8000);
    wave.set_frequency(5000);
    std::vector<int16_t> out(8, 1);
    wave.fill(out.data(), 8);
    EXPECT_EQ(out, std::vector<int16_t>(8, 0));
    // The tone is still on though every sample is 0: silent() does not go by the output.
    EXPECT_FALSE(wave.silent());
}

}  // namespace
}  // namespace tambrix
