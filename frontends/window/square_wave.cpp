#include "frontends/window/square_wave.h"

namespace tambrix {

void SquareWave::set_frequency(int frequency_hz) {
    wanted_hz_ = frequency_hz > 0 ? frequency_hz : 0;
    if (wanted_hz_ == 0 || wanted_hz_ == hz_) return;
    if (hz_ == 0) {
        phase_ = 0;
        sounded_samples_ = 0;
    }
    hz_ = wanted_hz_;
    // The phase is a 32-bit fraction of a period; the top bit is the wave's half.
    step_ =
        static_cast<uint32_t>((static_cast<uint64_t>(hz_) << 32) / static_cast<uint64_t>(rate_hz_));
}

void SquareWave::fill(int16_t* samples, int count) {
    const int64_t shortest = static_cast<int64_t>(rate_hz_) * shortest_tone_ms / 1000;
    for (int i = 0; i < count; ++i) {
        if (hz_ != 0 && wanted_hz_ == 0 && sounded_samples_ >= shortest) hz_ = 0;
        if (hz_ == 0) {
            samples[i] = 0;
            continue;
        }
        // Above half the sample rate the wave cannot be played: it is out of hearing anyway.
        const int level = 2 * hz_ > rate_hz_ ? 0 : amplitude;
        samples[i] = static_cast<int16_t>((phase_ & 0x80000000u) ? -level : level);
        phase_ += step_;
        ++sounded_samples_;
    }
}

}  // namespace tambrix
