#pragma once
// The front end for tests: keys come from a script, the screen is read back from memory, time is
// stepped by hand.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "pc/frontend.h"

namespace tambrix {

struct ScreenSnapshot {
    std::array<uint8_t, text_rows * text_cols * 2> cells{};
    uint8_t mode = 0;
    uint8_t cursor_row = 0;
    uint8_t cursor_col = 0;
    bool cursor_visible = false;
};

ScreenSnapshot pc_snapshot();

class HeadlessFrontend : public Frontend {
public:
    void present(const PcState& state) override;
    void read_keys(int wait_ms) override;
    void sound(int frequency_hz) override;
    bool take_interrupt() override;
    bool interrupt_armed() override { return armed; }
    void invalidate() override { ++invalidations; }

    // The script, in order: keys, Ctrl-C presses, and runs of polls that find nothing.
    void type_key(uint16_t key);
    void type_keys(std::initializer_list<uint16_t> keys);
    void type_text(const char* text);  // printable ASCII and \r, \n, \t, \b, \x1b
    void press_ctrl_c();
    void quiet_polls(int polls);
    // Runs `action` when the script reaches it (the person does something between two keys).
    void then(std::function<void()> action);

    std::vector<ScreenSnapshot> waits;  // the screen at every blocking key read, in order
    bool keep_waits = true;             // false: no snapshots (a scripted run looks at none)
    std::vector<int> tones_hz;          // every change of the speaker
    int presents = 0;
    int invalidations = 0;
    bool armed = true;
    // Runs when the program blocks on a key and the script is used up. The default ends the
    // process with a message, so a test cannot hang.
    std::function<void()> on_exhausted;

private:
    struct Step {
        enum class Kind { key, interrupt, quiet, action } kind;
        uint16_t key;
        int polls;
        std::function<void()> action;
    };
    void deliver_next();
    std::deque<Step> script_;
    bool interrupt_pending_ = false;
};

class FakeClock : public TickClock {
public:
    uint64_t now_ms() override { return ms; }
    void sleep_ms(int n) override { ms += static_cast<uint64_t>(n > 0 ? n : 1); }
    uint64_t ms = 0;
};

HeadlessFrontend& headless_frontend();
FakeClock& fake_clock();
// A fresh script and clock at zero, both attached to the PC.
void headless_reset();

}  // namespace tambrix
