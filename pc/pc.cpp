#include "pc/pc.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include "pc/console_output.h"
#include "pc/dos_services.h"
#include "pc/frontend.h"
#include "pc/printer_sink.h"

namespace tambrix {

constinit PcState pc{};

namespace {

Frontend* attached_frontend = nullptr;
TickClock* attached_clock = nullptr;
void (*interrupt_handler)() = nullptr;
bool in_interrupt_handler = false;
// Keys the person typed beyond what the BIOS buffer holds (a paste): they enter it in order as the
// program reads it, so nothing typed is lost however small the buffer.
std::deque<uint16_t> typed_ahead;
uint64_t last_present_ms = 0;
bool presented_once = false;
// How a front end with an input interval is polled: its input looked at once an interval at
// most, and the clock itself read less often while polls come faster than it ticks (a dump
// polls before every pixel, some fifty times a microsecond).
struct PollPace {
    uint64_t last_input_ms = 0;
    bool input_seen = false;  // since the front end was attached
    uint64_t last_clock_ms = 0;
    int clock_stride = 1;  // polls per clock reading
    int polls_to_clock = 0;
};
PollPace pace;
constexpr int max_clock_stride = 16;  // after a burst, 16 slower polls at most go by unclocked

// After a wait or a present the next poll reads the clock.
void pace_from_now() {
    pace.clock_stride = 1;
    pace.polls_to_clock = 0;
}

constexpr uint64_t poll_present_interval_ms = 16;  // about 60 presents a second while polling
constexpr uint32_t pit_hz = 1193180;

void service_interrupt() {
    Frontend& fe = pc_frontend();
    if (!fe.take_interrupt()) return;
    if (in_interrupt_handler) return;  // SIGINT is ignored while the handler runs
    if (interrupt_handler == nullptr) std::exit(130);
    in_interrupt_handler = true;
    interrupt_handler();
    in_interrupt_handler = false;
    fe.invalidate();
}

void present_now() {
    last_present_ms = pc_clock().now_ms();
    presented_once = true;
    pc_frontend().present(pc);
}

void present_if_due(uint64_t now_ms) {
    if (!presented_once || now_ms - last_present_ms >= poll_present_interval_ms) present_now();
}

void update_speaker() {
    SpeakerState& s = pc.speaker;
    const bool on = (s.port61 & 0x03) == 0x03 && s.divisor != 0;
    const int hz = on ? static_cast<int>(pit_hz / s.divisor) : 0;
    if (hz != s.sounding_hz) {
        s.sounding_hz = hz;
        pc_frontend().sound(hz);
    }
}

// Nothing attached: a PC with no screen and no keyboard. Its key waits find nothing, so
// whoever starts the program attaches a front end first.
class NoFrontend final : public Frontend {
public:
    void present(const PcState&) override {}
    void read_keys(int) override {}
    void sound(int) override {}
    bool take_interrupt() override { return false; }
    bool interrupt_armed() override { return false; }
};

NoFrontend no_frontend;

class SteadyClock : public TickClock {
public:
    uint64_t now_ms() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

TickClock& monotonic_clock() {
    static SteadyClock clock;
    return clock;
}

void pc_reset() {
    pc = PcState{};
    attached_frontend = nullptr;
    attached_clock = nullptr;
    interrupt_handler = nullptr;
    in_interrupt_handler = false;
    last_present_ms = 0;
    presented_once = false;
    pace = PollPace{};
    typed_ahead.clear();
    pc_detach_printer();
    dos_reset();
    console_reset();
}

void pc_attach(Frontend& frontend) {
    attached_frontend = &frontend;
    presented_once = false;
    pace = PollPace{};
}
void pc_attach_clock(TickClock& clock) { attached_clock = &clock; }
Frontend& pc_frontend() { return attached_frontend ? *attached_frontend : no_frontend; }
TickClock& pc_clock() { return attached_clock ? *attached_clock : monotonic_clock(); }

int pc_set_interrupt_handler(void (*handler)()) {
    if (!pc_frontend().interrupt_armed()) return -1;
    interrupt_handler = handler;
    return 0;
}

bool pc_push_key(uint16_t key) {
    KeyQueue& q = pc.keys;
    if (q.count == key_queue_size) return false;  // a full buffer drops the key
    q.keys[(q.head + q.count) % key_queue_size] = key;
    ++q.count;
    return true;
}

void pc_type_key(uint16_t key) {
    if (!typed_ahead.empty() || !pc_push_key(key)) typed_ahead.push_back(key);
}

std::size_t pc_keys_typed_ahead() { return typed_ahead.size(); }

void pc_forget_typed_keys() {
    pc_frontend().discard_input();
    pc.keys = KeyQueue{};
    typed_ahead.clear();
}

bool pc_key_waiting() { return pc.keys.count > 0; }
uint16_t pc_peek_key() { return pc.keys.count > 0 ? pc.keys.keys[pc.keys.head] : 0; }

uint16_t pc_pop_key() {
    KeyQueue& q = pc.keys;
    if (q.count == 0) return 0;
    const uint16_t key = q.keys[q.head];
    q.head = (q.head + 1) % key_queue_size;
    --q.count;
    if (!typed_ahead.empty()) {
        pc_push_key(typed_ahead.front());
        typed_ahead.pop_front();
    }
    return key;
}

uint16_t pc_wait_key() {
    for (;;) {
        service_interrupt();
        if (pc_key_waiting()) return pc_pop_key();
        present_now();
        pc_frontend().read_keys(-1);
        pace_from_now();
    }
}

namespace {

bool poll_key(bool paced) {
    service_interrupt();
    if (pc_key_waiting()) return true;
    Frontend& fe = pc_frontend();
    const int interval_ms = paced ? fe.input_check_interval_ms() : 0;
    if (interval_ms > 0 && --pace.polls_to_clock > 0) return false;
    const uint64_t now_ms = pc_clock().now_ms();
    if (interval_ms > 0) {
        // Polls that keep landing in one millisecond read the clock ever more rarely; the first
        // reading that finds time has passed reads it at every poll again.
        pace.clock_stride =
            now_ms == pace.last_clock_ms ? std::min(2 * pace.clock_stride, max_clock_stride) : 1;
        pace.last_clock_ms = now_ms;
        pace.polls_to_clock = pace.clock_stride;
    }
    present_if_due(now_ms);
    // Polls closer together than the front end's interval find the keys it already gave and
    // cost it no system call.
    if (interval_ms <= 0 || !pace.input_seen ||
        now_ms - pace.last_input_ms >= static_cast<uint64_t>(interval_ms)) {
        pace.last_input_ms = now_ms;
        pace.input_seen = true;
        fe.read_keys(0);
        service_interrupt();
    }
    return pc_key_waiting();
}

}  // namespace

bool pc_poll_key() { return poll_key(true); }
bool pc_poll_key_unpaced() { return poll_key(false); }

void pc_present() {
    service_interrupt();
    present_now();
    pace_from_now();
}

void pc_idle() {
    service_interrupt();
    present_if_due(pc_clock().now_ms());
    pc_clock().sleep_ms(1);
    pace_from_now();
}

void pc_sound(int frequency_hz) { pc_frontend().sound(frequency_hz); }

uint16_t pc_ticks() {
    // 1193180 / 65536 ticks a second, counted from the clock's origin.
    const uint64_t ms = pc_clock().now_ms();
    return static_cast<uint16_t>(ms * pit_hz / 65536000u);
}

void pc_port_out(uint16_t port, uint8_t value) {
    SpeakerState& s = pc.speaker;
    switch (port) {
        case 0x43:
            if ((value & 0xC0) == 0x80) s.low_byte_next = true;  // channel 2 programmed
            break;
        case 0x42:
            if (s.low_byte_next) {
                s.divisor = static_cast<uint16_t>((s.divisor & 0xFF00) | value);
            } else {
                s.divisor = static_cast<uint16_t>((s.divisor & 0x00FF) | (value << 8));
            }
            s.low_byte_next = !s.low_byte_next;
            break;
        case 0x61:
            s.port61 = value;
            update_speaker();
            break;
        default: break;
    }
}

uint8_t pc_port_in(uint16_t port) {
    if (port == 0x61) return pc.speaker.port61;
    return 0xFF;
}

uint8_t pc_bda_read8(uint16_t offset) {
    switch (offset) {
        case 0x10: return static_cast<uint8_t>(pc.equipment);
        case 0x11: return static_cast<uint8_t>(pc.equipment >> 8);
        case 0x49: return pc.video.mode;
        case 0x4A: return pc.video.columns;
        case 0x62: return pc.video.active_page;
        case 0x63: return 0xD4;
        case 0x64: return 0x03;
        case 0x6C: return static_cast<uint8_t>(pc_ticks());
        case 0x6D: return static_cast<uint8_t>(pc_ticks() >> 8);
        case 0x84: return text_rows - 1;
        case 0x87: return 0x60;  // a VGA is the active display: no snow to avoid
        default: return 0;
    }
}

uint16_t pc_bda_read16(uint16_t offset) {
    if (offset == 0x6C) return pc_ticks();
    return static_cast<uint16_t>(pc_bda_read8(offset) | (pc_bda_read8(offset + 1) << 8));
}

}  // namespace tambrix
