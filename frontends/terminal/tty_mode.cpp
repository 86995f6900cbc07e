#include "frontends/terminal/tty_mode.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/terminal/kitty_encoder.h"

namespace tambrix {
namespace {

// Everything the restore routine touches is fixed before a signal can reach it.
struct RestoreState {
    int fd = -1;
    termios saved{};
    termios raw{};
    char restore_bytes[tty_sequence_capacity]{};
    std::size_t restore_length = 0;
    char enter_bytes[tty_sequence_capacity]{};
    std::size_t enter_length = 0;
};

RestoreState restore_state;
volatile sig_atomic_t changed = 0;

void write_fully(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a hung-up terminal: nothing more to do
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// A sequence cut short would leave the terminal half restored: refuse loudly instead.
void copy_bytes(char* dest, std::size_t capacity, std::size_t& length, const std::string& s) {
    if (s.size() > capacity) {
        std::fputs("tambrix: internal error: a terminal sequence outgrew its buffer\n", stderr);
        std::abort();
    }
    length = s.size();
    std::memcpy(dest, s.data(), length);
}

}  // namespace

termios raw_termios(const termios& saved) {
    termios t = saved;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | INPCK | ISTRIP);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    t.c_lflag |= ISIG | NOFLSH;  // NOFLSH: Ctrl-C must not throw away keys already typed
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    return t;
}

std::string window_size_request(WindowSize size) {
    return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.cols) + "t";
}

std::string enter_sequence(bool linux_console, const TerminalChanges& changes) {
    // 1049: alternate screen; 1036: Alt sends ESC in xterm; 25: cursor hidden until a frame
    // shows it; 7: no autowrap, so a glyph drawn wide in the last column cannot scroll.
    if (linux_console) return "\x1b[?25l\x1b[?7l";
    std::string s = "\x1b[?1049h\x1b[?1036h\x1b[?25l\x1b[?7l";
    if (changes.window_grown.cols > 0) s += window_size_request(changes.window_grown);
    return s;
}

std::string restore_sequence(bool linux_console, const TerminalChanges& changes) {
    // CAN and ST first: they end any escape sequence or DCS string a signal cut in half.
    std::string s = "\x18\x1b\\\x1b[0m";
    s += linux_console ? "\x1b[?0c" : "\x1b[0 q";
    s += "\x1b[?25h\x1b[?7h";
    if (changes.kitty_images) s += kitty_delete();
    s += linux_console ? "\x1b[H\x1b[2J" : "\x1b[?1036l\x1b[?1049l";
    // The main screen is back before the window shrinks, so its lines are the ones kept.
    if (!linux_console && changes.window_before.cols > 0) {
        s += window_size_request(changes.window_before);
    }
    return s;
}

void tty_restore_arm(int fd, const termios& saved, bool linux_console,
                     const TerminalChanges& changes) {
    restore_state.fd = fd;
    restore_state.saved = saved;
    restore_state.raw = raw_termios(saved);
    copy_bytes(restore_state.restore_bytes, sizeof restore_state.restore_bytes,
               restore_state.restore_length, restore_sequence(linux_console, changes));
    copy_bytes(restore_state.enter_bytes, sizeof restore_state.enter_bytes,
               restore_state.enter_length, enter_sequence(linux_console, changes));
    changed = 1;
}

void tty_restore() {
    if (!changed) return;
    changed = 0;
    const int saved_errno = errno;
    write_fully(restore_state.fd, restore_state.restore_bytes, restore_state.restore_length);
    while (tcsetattr(restore_state.fd, TCSANOW, &restore_state.saved) < 0 && errno == EINTR) {}
    errno = saved_errno;
}

bool tty_reenter() {
    if (restore_state.fd < 0) return false;
    changed = 1;
    if (tcsetattr(restore_state.fd, TCSADRAIN, &restore_state.raw) < 0) return false;
    write_fully(restore_state.fd, restore_state.enter_bytes, restore_state.enter_length);
    return true;
}

bool tty_changed() { return changed != 0; }

}  // namespace tambrix
