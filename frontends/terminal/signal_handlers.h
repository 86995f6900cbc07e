#pragma once
// The front end's signal handlers. Ctrl-C, resizes and continues only set a flag and write a
// byte to a self-pipe; the front end acts on them at its next keyboard call, in normal flow.
// Fatal signals restore the terminal on an alternate stack and die of the same signal.
#include <csignal>

namespace tambrix {

struct SignalFlags {
    volatile sig_atomic_t interrupt = 0;  // SIGINT
    volatile sig_atomic_t resize = 0;     // SIGWINCH
    volatile sig_atomic_t resume = 0;     // SIGCONT, after a stop
};

extern SignalFlags signal_flags;

// Installs the handlers. fatal_restore runs before a fatal signal is re-raised, stop_restore
// before the process stops on SIGTSTP; both must be async-signal-safe. Returns false if the
// self-pipe could not be made.
bool install_signal_handlers(void (*fatal_restore)(), void (*stop_restore)());
// Puts back the dispositions found at install time.
void remove_signal_handlers();
// The self-pipe's read end, for poll; -1 when not installed.
int signal_wake_fd();
void drain_signal_wake_fd();
// Whether SIGINT was handled (not ignored by whoever started the program).
bool interrupt_handled();
// Reads and clears a flag.
bool take_signal_flag(volatile sig_atomic_t& flag);

}  // namespace tambrix
