#pragma once
// The PC speaker as the timer drives it: a square wave at the programmed frequency. A tone that
// is stopped at once still sounds for a short while, as the BIOS's beep does, so a bell written
// to the screen is heard.
#include <cstdint>

namespace tambrix {

class SquareWave {
public:
    static constexpr int amplitude = 6000;  // of 32767: a speaker, not an alarm
    static constexpr int shortest_tone_ms = 60;

    explicit SquareWave(int sample_rate_hz) : rate_hz_(sample_rate_hz) {}

    // A new frequency starts at once; 0 silences, once the tone has sounded its shortest time.
    void set_frequency(int frequency_hz);
    void fill(int16_t* samples, int count);
    bool silent() const { return hz_ == 0; }

private:
    int rate_hz_;
    int hz_ = 0;
    int wanted_hz_ = 0;
    uint32_t phase_ = 0;
    uint32_t step_ = 0;
    int64_t sounded_samples_ = 0;
};

}  // namespace tambrix
