/*
 * Plays a queued script to the program, one key, interrupt or quiet poll for each read, and
 * records the screens and tones that result. Steps join at the back of the queue and deliver_next
 * takes them from the front; an interrupt waits in a flag until take_interrupt collects it. Call
 * headless_reset before queuing a script, since it discards the old one along with the records.
 */
#include "frontends/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/bios_keyboard.h"

namespace tambrix {

ScreenSnapshot pc_snapshot() {
    ScreenSnapshot s;
    std::memcpy(s.cells.data(), pc.text_memory.data(), s.cells.size());
    s.mode = pc.video.mode;
    s.cursor_row = pc.video.cursor_row[0];
    s.cursor_col = pc.video.cursor_col[0];
    s.cursor_visible =
        (pc.video.cursor_start & 0x10) == 0 && pc.video.cursor_start <= pc.video.cursor_end;
    return s;
}

void HeadlessFrontend::present(const PcState&) { ++presents; }

void HeadlessFrontend::read_keys(int wait_ms) {
    if (wait_ms != 0) {
        // Taken before any step is delivered, so it shows the screen as the program left it when
        // it asked.
        if (keep_waits) waits.push_back(pc_snapshot());
        // Nobody polls while the program blocks: quiet stretches pass unseen.
        while (!script_.empty() && script_.front().kind == Step::Kind::quiet) script_.pop_front();
        if (script_.empty()) {
            if (on_exhausted) {
                on_exhausted();
                // The callback may have queued steps or supplied input itself. Nothing is
                // delivered here; new steps wait for the next read.
                if (!script_.empty() || interrupt_pending_ || pc_key_waiting()) return;
            }
            std::fprintf(stderr,
                         "headless front end: the program waits for a key the script lacks\n");
            // _Exit runs no exit handlers or destructors and need not flush streams.
            std::fflush(stderr);
            std::_Exit(99);
        }
    }
    deliver_next();
}

void HeadlessFrontend::deliver_next() {
    while (!script_.empty() && script_.front().kind == Step::Kind::action) {
        // Moved out and popped before the call, so the action can queue further steps without
        // disturbing the one that is running.
        const std::function<void()> action = std::move(script_.front().action);
        script_.pop_front();
        action();
    }
    if (script_.empty()) return;
    Step& step = script_.front();
    switch (step.kind) {
        case Step::Kind::key: pc_push_key(step.key); break;
        case Step::Kind::interrupt: interrupt_pending_ = true; break;
        case Step::Kind::quiet:
            // The step stays in front until its count runs out: with 2 polls, the first leaves 1
            // and the second removes it, neither giving a key.
            if (--step.polls > 0) return;
            break;
        case Step::Kind::action: break;
    }
    script_.pop_front();
}

void HeadlessFrontend::sound(int frequency_hz) { tones_hz.push_back(frequency_hz); }

bool HeadlessFrontend::take_interrupt() {
    // Reading clears the flag, so presses delivered before one call count as a single interrupt.
    const bool pending = interrupt_pending_;
    interrupt_pending_ = false;
    return pending;
}

void HeadlessFrontend::type_key(uint16_t key) { script_.push_back({Step::Kind::key, key, 0, {}}); }

void HeadlessFrontend::type_keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) type_key(k);
}

void HeadlessFrontend::type_text(const char* text) {
    for (; *text; ++text) {
        const auto ch = static_cast<uint8_t>(*text);
        type_key(ch == '\n' ? key_enter : bios_key_for_char(ch));
    }
}

void HeadlessFrontend::press_ctrl_c() { script_.push_back({Step::Kind::interrupt, 0, 0, {}}); }

void HeadlessFrontend::quiet_polls(int polls) {
    // A count of zero is dropped here, as deliver_next would still spend one poll on it.
    if (polls > 0) script_.push_back({Step::Kind::quiet, 0, polls, {}});
}

void HeadlessFrontend::then(std::function<void()> action) {
    script_.push_back({Step::Kind::action, 0, 0, std::move(action)});
}

HeadlessFrontend& headless_frontend() {
    static HeadlessFrontend instance;
    return instance;
}

FakeClock& fake_clock() {
    static FakeClock instance;
    return instance;
}

void headless_reset() {
    // Assigned in place, so references to the front end and clock stay valid, while callbacks and
    // settings return to their defaults.
    headless_frontend() = HeadlessFrontend{};
    fake_clock() = FakeClock{};
    pc_attach(headless_frontend());
    pc_attach_clock(fake_clock());
}

}  // namespace tambrix
