#include "host/host_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/numbered_file.h"
#include "host/print_log.h"

namespace tambrix {
namespace {

// A screen print is some 40 kB: it goes out in one or two writes, not a system call a byte.
constexpr std::size_t buffer_bytes = 64 * 1024;

std::string error_text(int error) { return std::strerror(error); }

// Writes everything. SIGPIPE is held back while it writes, so a command that stops reading
// fails the print (EPIPE) instead of killing the program; the signal this raised is taken
// off again.
bool write_all(int fd, const uint8_t* data, std::size_t length, int* error) {
    sigset_t pipe_only, previous, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_only, &previous);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            ok = false;
            break;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    if (!ok && *error == EPIPE && !was_pending) {
        const timespec no_wait{};
        while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {}
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

}  // namespace

PrinterSetting printer_setting(const char* value) {
    if (value == nullptr || *value == 0) return {};
    if (*value == '|') return {PrinterSetting::Kind::command, value + 1};
    return {PrinterSetting::Kind::path, value};
}

HostPrinter::HostPrinter(PrinterSetting setting)
    : setting_(std::move(setting)), configured_(true) {}

HostPrinter::~HostPrinter() {
    if (in_print_) end_print(PrintEnd::cut_short);
}

void HostPrinter::begin_print(const char* what) {
    if (in_print_) end_print(PrintEnd::done);
    print_log_arm();
    if (!configured_) {
        // Read now, not at start-up: whatever set it before the first print counts.
        setting_ = printer_setting(std::getenv("TAMBRIX_PRINTER"));
        configured_ = true;
    }
    in_print_ = true;
    opened_ = false;
    failed_ = false;
    broken_pipe_ = false;
    created_file_ = false;
    what_ = what;
    destination_.clear();
    problem_.clear();
    fd_ = -1;
    child_ = -1;
    written_ = 0;
    buffer_.clear();
    buffer_.reserve(buffer_bytes);
}

bool HostPrinter::put(uint8_t byte) {
    if (!in_print_) begin_print("printer output");
    if (failed_) return false;
    if (!opened_ && !open_destination()) return false;
    buffer_.push_back(byte);
    if (buffer_.size() >= buffer_bytes) return flush();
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
        case PrinterSetting::Kind::path:
            destination_ = setting_.target + " (appended)";
            // Never O_TRUNC: a file or device named by the person only ever grows.
            fd_ = open(setting_.target.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ < 0) {
                fail("cannot open " + setting_.target + ": " + error_text(errno));
                return false;
            }
            return true;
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
    fd_ = pipe_fds[1];
    child_ = pid;
    return true;
#endif
}

bool HostPrinter::flush() {
    if (buffer_.empty() || failed_ || fd_ < 0) return !failed_;
    int error = 0;
    if (!write_all(fd_, buffer_.data(), buffer_.size(), &error)) {
        broken_pipe_ = error == EPIPE;
        fail(broken_pipe_ ? std::string("the command stopped reading its input")
                          : "cannot write: " + error_text(error));
        return false;
    }
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

void HostPrinter::finish_command() {
    int status = 0;
    pid_t r;
    while ((r = waitpid(child_, &status, 0)) < 0 && errno == EINTR) {}
    child_ = -1;
    // The exit status says more than a broken pipe does, so it replaces that cause.
    std::string why;
    if (r < 0) {
        why = "cannot learn how the command ended: " + error_text(errno);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        why = "the command exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        why = "the command was ended by signal " + std::to_string(WTERMSIG(status));
    }
    if (why.empty()) return;
    if (broken_pipe_) {
        problem_ = why;
    } else {
        fail(why);
    }
}

bool HostPrinter::end_print(PrintEnd how) {
    if (!in_print_) return true;
    in_print_ = false;
    if (!opened_) return true;  // nothing was sent: nothing made, nothing to list
    flush();
    if (fd_ >= 0) {
        if (close(fd_) < 0 && errno != EINTR) fail("cannot write: " + error_text(errno));
        fd_ = -1;
    }
    if (child_ > 0) finish_command();
    std::string outcome;
    if (failed_) {
        outcome = "failed: " + problem_;
        // A print that did not get through is of no use in a file of our own making.
        if (created_file_ && unlink(destination_.c_str()) == 0) outcome += " (file removed)";
    } else if (how == PrintEnd::aborted) {
        outcome = "aborted with Esc";
    } else if (how == PrintEnd::cut_short) {
        outcome = "cut short by the end of the run";
    }
    print_log_add({destination_, what_, written_, outcome});
    buffer_.clear();
    buffer_.shrink_to_fit();
    return !failed_;
}

HostPrinter& host_printer() {
    static HostPrinter instance;
    return instance;
}

}  // namespace tambrix
