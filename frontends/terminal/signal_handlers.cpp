#include "frontends/terminal/signal_handlers.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tambrix {

SignalFlags signal_flags;

namespace {

// Signals whose default action ends the process, and so would leave the terminal raw.
constexpr std::array<int, 17> fatal_signals = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,  SIGTRAP,
    SIGSYS,  SIGXCPU, SIGXFSZ, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM};
constexpr std::size_t other_signals = 4;  // SIGINT, SIGWINCH, SIGCONT, SIGTSTP

struct Installed {
    int signal = 0;
    struct sigaction previous {};
};

std::array<Installed, fatal_signals.size() + other_signals> installed{};
std::size_t installed_count = 0;
int wake_pipe[2] = {-1, -1};
void (*fatal_hook)() = nullptr;
void (*stop_hook)() = nullptr;
bool sigint_handled = false;
bool have_alt_stack = false;
stack_t previous_alt_stack{};
// Big enough for a restore running on a sanitizer build after a stack overflow.
alignas(16) char alt_stack[256 * 1024];

void wake() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);  // full pipe: already awake
}

void on_flag_signal(int sig) {
    const int saved_errno = errno;
    switch (sig) {
        case SIGINT: signal_flags.interrupt = 1; break;
        case SIGWINCH: signal_flags.resize = 1; break;
        case SIGCONT: signal_flags.resume = 1; break;
        default: break;
    }
    wake();
    errno = saved_errno;
}

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    if (stop_hook) stop_hook();
    // Stop for real, with the default action; SIGCONT resumes here.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    sigaction(sig, &dfl, &mine);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    sigaction(sig, &mine, nullptr);
    signal_flags.resume = 1;
    wake();
    errno = saved_errno;
}

void on_fatal_signal(int sig) {
    if (fatal_hook) fatal_hook();
    // SA_RESETHAND made the action the default again: the signal, pending until this handler
    // returns, ends the process with status 128 + sig (or re-faults, for a crash).
    raise(sig);
}

// A signal ignored by whoever started us stays ignored, unless `always`.
bool install(int sig, void (*handler)(int), int flags, bool always = false) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) < 0) return false;
    if (previous.sa_handler == SIG_IGN && !always) return false;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);  // no handler of ours runs inside another
    if (sigaction(sig, &action, nullptr) < 0) return false;
    installed[installed_count++] = {sig, previous};
    return true;
}

}  // namespace

bool install_signal_handlers(void (*fatal_restore)(), void (*stop_restore)()) {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) < 0) return false;
    fatal_hook = fatal_restore;
    stop_hook = stop_restore;
    installed_count = 0;
    signal_flags = SignalFlags{};

    stack_t stack{};
    stack.ss_sp = alt_stack;
    stack.ss_size = sizeof alt_stack;
    have_alt_stack = sigaltstack(&stack, &previous_alt_stack) == 0;

    for (int sig : fatal_signals) install(sig, on_fatal_signal, SA_RESETHAND | SA_ONSTACK);
    // Poll wakes on the pipe; SA_RESTART only spares the other calls an EINTR. Ctrl-C is the
    // program's own key, so its handler goes in even where the shell had SIGINT ignored (a job
    // started with `trap '' INT`, or in the background).
    sigint_handled = install(SIGINT, on_flag_signal, SA_RESTART, true);
    install(SIGWINCH, on_flag_signal, SA_RESTART);
    install(SIGCONT, on_flag_signal, SA_RESTART);
    install(SIGTSTP, on_stop_signal, SA_RESTART);
    return true;
}

void remove_signal_handlers() {
    for (std::size_t i = 0; i < installed_count; ++i)
        sigaction(installed[i].signal, &installed[i].previous, nullptr);
    installed_count = 0;
    sigint_handled = false;
    if (have_alt_stack) sigaltstack(&previous_alt_stack, nullptr);
    have_alt_stack = false;
    fatal_hook = nullptr;
    stop_hook = nullptr;
}

int signal_wake_fd() { return wake_pipe[0]; }

void drain_signal_wake_fd() {
    char buf[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buf, sizeof buf) > 0) {}
}

bool interrupt_handled() { return sigint_handled; }

bool take_signal_flag(volatile sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

}  // namespace tambrix
