#include "host/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/numbered_file.h"
#include "host/print_log.h"
#include "pc/frontend.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

// A screen print is some 40 kB: it goes out in one or two writes, not a system call a byte.
constexpr std::size_t buffer_bytes = 64 * 1024;
// How long a command may take to end after its print before the run goes on without it.
constexpr int command_grace_ms = 1000;
// How long the run's end waits for the commands still running.
constexpr int closing_wait_ms = 3000;
constexpr uint8_t key_esc = 27;

std::string error_text(int error) { return std::strerror(error); }

// Writes what the destination takes now. SIGPIPE is held back while it writes, so a command
// that stops reading fails the print (EPIPE) instead of killing the program; the signal this
// raised is taken off again. The count written, or -1 with *error (EAGAIN: nothing taken now).
ssize_t write_some(int fd, const uint8_t* data, std::size_t length, int* error) {
    sigset_t pipe_only, previous, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_only, &previous);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t n;
    while ((n = ::write(fd, data, length)) < 0 && errno == EINTR) {}
    if (n < 0) {
        *error = errno == EWOULDBLOCK ? EAGAIN : errno;
        if (*error == EPIPE && !was_pending) {
            const timespec no_wait{};
            while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {}
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return n;
}

struct RunningCommand {
    pid_t pid;
    std::size_t record;
    unsigned log_generation;
    bool broken_pipe;
};
std::vector<RunningCommand> running_commands;

// Why a command's print failed, from how it ended; "" when it exited with 0.
std::string ending_problem(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "the command exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "the command was ended by signal " + std::to_string(WTERMSIG(status));
    return "";
}

// The print that waits on its destination, while it does.
HostPrinter* delivering_printer = nullptr;

// The run ends: a print it left waiting gets its line, then the commands are reaped.
void before_closing_list() {
    if (delivering_printer != nullptr) delivering_printer->end_print(PrintEnd::cut_short);
    reap_print_commands(closing_wait_ms);
}

// The host's monotonic clock, read directly: prints are finished from exit handlers, after the
// program's static objects (the PC's clock among them) are gone.
uint64_t real_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

}  // namespace

PrinterSetting printer_setting(const char* value) {
    if (value == nullptr || *value == 0) return {};
    if (*value == '|') return {PrinterSetting::Kind::command, value + 1};
    return {PrinterSetting::Kind::path, value};
}

void reap_print_commands(int most_ms) {
    const uint64_t until = real_ms() + static_cast<uint64_t>(most_ms > 0 ? most_ms : 0);
    for (;;) {
        for (std::size_t i = 0; i < running_commands.size();) {
            const RunningCommand c = running_commands[i];
            int status = 0;
            pid_t r;
            while ((r = waitpid(c.pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
            if (r == 0) {
                ++i;
                continue;
            }
            std::string why = r < 0 ? "cannot learn how the command ended: " + error_text(errno)
                                    : ending_problem(status);
            if (why.empty() && c.broken_pipe) why = "the command stopped reading its input";
            if (!why.empty() && c.log_generation == print_log_generation())
                print_log_set_problem(c.record, "failed: " + why);
            running_commands.erase(running_commands.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (running_commands.empty() || real_ms() >= until) break;
        poll(nullptr, 0, 10);
    }
    if (most_ms <= 0) return;
    for (const RunningCommand& c : running_commands) {
        if (c.log_generation == print_log_generation()) {
            print_log_set_problem(c.record, "still running (process " + std::to_string(c.pid) +
                                                ") when the run ended");
        }
    }
    running_commands.clear();
}

HostPrinter::HostPrinter(PrinterSetting setting)
    : setting_(std::move(setting)), configured_(true) {}

HostPrinter::~HostPrinter() {
    if (in_print_) end_print(PrintEnd::cut_short);
}

void HostPrinter::begin_print(const char* what) {
    if (in_print_) end_print(PrintEnd::done);
    print_log_arm();
    print_log_before_list = before_closing_list;
    reap_print_commands(0);
    if (!configured_) {
        // Read now, not at start-up: whatever set it before the first print counts.
        setting_ = printer_setting(std::getenv("TAMBRIX_PRINTER"));
        configured_ = true;
    }
    in_print_ = true;
    opened_ = false;
    failed_ = false;
    broken_pipe_ = false;
    given_up_ = false;
    created_file_ = false;
    what_ = what;
    destination_.clear();
    problem_.clear();
    fd_ = -1;
    child_ = -1;
    written_ = 0;
    buffer_.clear();
    sent_ = 0;
    buffer_.reserve(buffer_bytes);
}

bool HostPrinter::put(uint8_t byte) {
    if (!in_print_) begin_print("printer output");
    if (failed_) return false;
    if (!opened_ && !open_destination()) return false;
    buffer_.push_back(byte);
    // What the destination does not take now waits in memory: the dump goes on meanwhile.
    if (buffer_.size() - sent_ >= buffer_bytes) return flush(false);
    return true;
}

void HostPrinter::fail(const std::string& why) {
    if (failed_) return;  // the first cause is the one to tell
    failed_ = true;
    problem_ = why;
}

bool HostPrinter::open_destination() {
    opened_ = true;
    switch (setting_.kind) {
        case PrinterSetting::Kind::numbered_files: {
            NumberedFile file = create_numbered_file("tambrix-print", ".prn");
            destination_ = file.name;
            if (file.fd < 0) {
                fail("cannot create " + file.name + ": " + error_text(file.error));
                return false;
            }
            fd_ = file.fd;
            created_file_ = true;
            return true;
        }
        case PrinterSetting::Kind::path: {
            destination_ = setting_.target + " (appended)";
            // Never O_TRUNC: a file or device named by the person only ever grows. O_NONBLOCK:
            // a FIFO nobody reads is refused at once, and a busy device is waited on with the
            // keyboard still read.
            fd_ = open(setting_.target.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
            if (fd_ < 0) {
                struct stat st {};
                const int error = errno;
                if (error == ENXIO && stat(setting_.target.c_str(), &st) == 0 &&
                    S_ISFIFO(st.st_mode)) {
                    fail("cannot open " + setting_.target + ": nobody reads the FIFO");
                } else {
                    fail("cannot open " + setting_.target + ": " + error_text(error));
                }
                return false;
            }
            return true;
        }
        case PrinterSetting::Kind::command: return start_command();
    }
    return false;
}

bool HostPrinter::start_command() {
    destination_ = "|" + setting_.target;
    if (setting_.target.find_first_not_of(" \t") == std::string::npos) {
        fail("TAMBRIX_PRINTER names no command after the |");
        return false;
    }
#ifdef __EMSCRIPTEN__
    // A browser starts no programs: its prints go to files.
    fail("the web edition cannot pipe prints to a command; unset TAMBRIX_PRINTER for files");
    return false;
#else
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) < 0) {
        fail("cannot make a pipe: " + error_text(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    // The command starts with no signal blocked and SIGPIPE at its default, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string command = setting_.target;
    char sh[] = "sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, command.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[0]);
    if (rc != 0) {
        close(pipe_fds[1]);
        fail("cannot start /bin/sh: " + error_text(rc));
        return false;
    }
    // Our end only: the command's input blocks as it likes.
    fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    fd_ = pipe_fds[1];
    child_ = pid;
    return true;
#endif
}

// While the run waits on the destination: the keyboard is read (the screen kept up, Ctrl-C
// served). True when Esc was pressed: the run waits no longer.
bool HostPrinter::keys_say_stop() {
    bool esc = false;
    while (pc_poll_key()) {
        if ((pc_pop_key() & 0xFF) == key_esc) esc = true;
    }
    return esc;
}

bool HostPrinter::flush(bool wait) {
    if (failed_ || fd_ < 0) return !failed_;
    while (sent_ < buffer_.size()) {
        int error = 0;
        const ssize_t n = write_some(fd_, buffer_.data() + sent_, buffer_.size() - sent_, &error);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            written_ += static_cast<uint64_t>(n);
            continue;
        }
        if (n < 0 && error != EAGAIN) {
            broken_pipe_ = error == EPIPE;
            fail(broken_pipe_ ? std::string("the command stopped reading its input")
                              : "cannot write: " + error_text(error));
            return false;
        }
        if (!wait) return true;
        if (keys_say_stop()) {
            given_up_ = true;
            break;
        }
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 10);
    }
    buffer_.clear();
    sent_ = 0;
    return true;
}

// The command is given a moment to end, with the keyboard read meanwhile; one that takes longer
// (or that Esc leaves) is reaped later, and its line in the closing list follows then.
void HostPrinter::finish_command(std::size_t record, bool wait) {
    const uint64_t until = real_ms() + (wait ? command_grace_ms : 0);
    int status = 0;
    pid_t r;
    for (;;) {
        while ((r = waitpid(child_, &status, WNOHANG)) < 0 && errno == EINTR) {}
        if (r != 0 || real_ms() >= until || !wait || keys_say_stop()) break;
        poll(nullptr, 0, 5);
    }
    const pid_t pid = child_;
    child_ = -1;
    if (r == 0) {
        running_commands.push_back({pid, record, print_log_generation(), broken_pipe_});
        return;
    }
    // The exit status says more than a broken pipe does, so it replaces that cause.
    const std::string why =
        r < 0 ? "cannot learn how the command ended: " + error_text(errno) : ending_problem(status);
    if (why.empty()) return;
    if (broken_pipe_) {
        problem_ = why;
    } else {
        fail(why);
    }
}

bool HostPrinter::end_print(PrintEnd how) {
    // The run ends (Esc at the Ctrl-C prompt) while the print waits on its destination.
    if (delivering_printer == this) {
        delivering_printer = nullptr;
        print_log_add({destination_, what_, written_, "cut short by the end of the run"});
        return false;
    }
    if (!in_print_) return true;
    in_print_ = false;
    if (!opened_) return true;  // nothing was sent: nothing made, nothing to list
    // The run's end waits for nothing: what the destination does not take at once is dropped.
    const bool wait = how != PrintEnd::cut_short;
    delivering_printer = this;
    flush(wait);
    if (fd_ >= 0) {
        if (close(fd_) < 0 && errno != EINTR) fail("cannot write: " + error_text(errno));
        fd_ = -1;
    }
    const std::size_t record = print_log().size();
    if (child_ > 0) finish_command(record, wait);
    delivering_printer = nullptr;
    std::string outcome;
    if (failed_) {
        outcome = "failed: " + problem_;
        // A print that did not get through is of no use in a file of our own making.
        if (created_file_ && unlink(destination_.c_str()) == 0) outcome += " (file removed)";
    } else if (how == PrintEnd::aborted || given_up_) {
        outcome = "aborted with Esc";
    } else if (how == PrintEnd::cut_short) {
        outcome = "cut short by the end of the run";
    }
    print_log_add({destination_, what_, written_, outcome});
    buffer_.clear();
    buffer_.shrink_to_fit();
    sent_ = 0;
    return !failed_;
}

HostPrinter& host_printer() {
    static HostPrinter instance;
    return instance;
}

}  // namespace tambrix
