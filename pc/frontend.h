#pragma once
// The seam between the emulated PC and whatever shows it to a person.
#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

namespace tambrix {

class Frontend {
public:
    virtual ~Frontend() = default;
    // Shows page 0 of text memory in text mode, or the raster in mode 18.
    virtual void present(const PcState& state) = 0;
    // Gives the person's keys with pc_type_key. wait_ms 0 only polls; -1 blocks until a key
    // arrives or an interrupt is pending.
    virtual void read_keys(int wait_ms) = 0;
    // Starts a tone of the frequency, or silences the speaker for 0.
    virtual void sound(int frequency_hz) = 0;
    // True once for every Ctrl-C seen since the last call.
    virtual bool take_interrupt() = 0;
    // Whether Ctrl-C reaches the program (the host's SIGINT handler is in place).
    virtual bool interrupt_armed() { return true; }
    // The next present redraws everything.
    virtual void invalidate() {}
    // Polls (read_keys(0)) closer together than this many milliseconds are not passed on: the
    // PC answers them from its key queue. 0 passes every poll on.
    virtual int input_check_interval_ms() { return 0; }
    // Throws away what the person typed that this front end has not given yet (the rest of a
    // paste still on its way); Ctrl-C is kept.
    virtual void discard_input() {}
};

class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint64_t now_ms() = 0;  // monotonic
    virtual void sleep_ms(int ms) = 0;
};

// The host's monotonic clock, for a real front end.
TickClock& monotonic_clock();

// Before any attach, and after pc_reset, no front end (no screen, no keys) and the host's
// monotonic clock: whoever starts the program attaches its front end.
void pc_attach(Frontend& frontend);
void pc_attach_clock(TickClock& clock);
Frontend& pc_frontend();
TickClock& pc_clock();

// The program's Ctrl-C handler, run in the normal flow at the next key wait, poll, present or
// idle after the person pressed Ctrl-C. Returns -1 when Ctrl-C cannot reach the program.
// Without a handler, Ctrl-C ends the run with exit code 130.
int pc_set_interrupt_handler(void (*handler)());

// A key the person typed. Unlike pc_push_key, none is lost: what the BIOS buffer has no room
// for waits, in order, and enters it as the program reads keys. Only memory bounds a paste.
void pc_type_key(uint16_t key);
// How many typed keys wait for room in the BIOS buffer.
std::size_t pc_keys_typed_ahead();
// Forgets every key typed so far: the BIOS buffer, the keys waiting for room in it, and those
// the front end has not given yet.
void pc_forget_typed_keys();

// The points at which the PC meets the person.
uint16_t pc_wait_key();      // blocks until a key; presents first
bool pc_poll_key();          // true when a key is waiting; presents at most about 60 times a second
bool pc_poll_key_unpaced();  // the same, but asks the front end even right after another poll
void pc_present();           // presents now
void pc_idle();              // a busy-wait step (tone waits): presents when due, lets time pass
void pc_sound(int frequency_hz);

// BIOS tick count (18.2 per second), the low word of the dword at 40h:6Ch.
uint16_t pc_ticks();

}  // namespace tambrix
