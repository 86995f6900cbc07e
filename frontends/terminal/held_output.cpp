/*
 * Points fds 1 and 2 at one memory file and later replays what gathered there. hold_output keeps a
 * copy of each terminal fd in the file-wide held, then swaps in the memory file; release_output
 * swaps the fds back, copies the text out and closes the copies and the file. The holding flag
 * pairs the two, so repeating either call changes nothing.
 */
#include "frontends/terminal/held_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace tambrix {
namespace {

struct Held {
    int memory_fd = -1;
    int saved_fd[3] = {-1, -1, -1};  // indexed by the fd it stands in for: 1 and 2
};

Held held;
volatile sig_atomic_t holding = 0;

void write_fully(int fd, const char* data, ssize_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(length));
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= n;
    }
}

}  // namespace

bool is_controlling_terminal(int fd) {
    // /dev/tty is a device of its own, so compare sessions, not device numbers: only the
    // controlling terminal answers tcgetsid.
    return isatty(fd) && tcgetsid(fd) != -1 && tcgetsid(fd) == getsid(0);
}

bool hold_output() {
    if (holding) return true;
    const bool out = is_controlling_terminal(1);
    const bool err = is_controlling_terminal(2);
    if (!out && !err) return false;
    const int memory_fd = memfd_create("tambrix-held-output", MFD_CLOEXEC);
    if (memory_fd < 0) return false;
    held = Held{};
    held.memory_fd = memory_fd;
    for (int fd : {1, 2}) {
        if (!(fd == 1 ? out : err)) continue;
        // Numbered 3 or above, so the copy cannot land on a standard fd that happens to be closed.
        held.saved_fd[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (held.saved_fd[fd] < 0 || dup2(memory_fd, fd) < 0) {
            // Set on failure too, because release_output does nothing without it; it then undoes
            // whichever fd was already switched.
            holding = 1;
            release_output();
            return false;
        }
    }
    holding = 1;
    return true;
}

void release_output() {
    if (!holding) return;
    // Cleared first, so a signal handler that interrupts this call returns at once instead of
    // replaying the text again.
    holding = 0;
    const int saved_errno = errno;
    int terminal = -1;
    for (int fd : {1, 2}) {
        if (held.saved_fd[fd] < 0) continue;
        dup2(held.saved_fd[fd], fd);
        if (terminal < 0) terminal = fd;
        close(held.saved_fd[fd]);
        held.saved_fd[fd] = -1;
    }
    // Both fds shared one file offset, which the writes left at the end of the text.
    if (terminal >= 0 && lseek(held.memory_fd, 0, SEEK_SET) == 0) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(held.memory_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            write_fully(terminal, buf, n);
        }
    }
    close(held.memory_fd);
    held.memory_fd = -1;
    errno = saved_errno;
}

}  // namespace tambrix
