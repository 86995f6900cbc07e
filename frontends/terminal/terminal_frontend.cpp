#include "frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/graphics_output.h"
#include "frontends/terminal/graphics_probe.h"
#include "frontends/terminal/held_output.h"
#include "frontends/terminal/input_decoder.h"
#include "frontends/terminal/screen_diff.h"
#include "frontends/terminal/signal_handlers.h"
#include "frontends/terminal/terminal_options.h"
#include "frontends/terminal/tty_mode.h"
#include "pc/frontend.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

constexpr uint16_t key_ctrl_l = 0x260C;
constexpr int bell_interval_ms = 200;     // a run of short tones rings once, not as a buzz
constexpr int idle_read_ms = 100;         // read_keys after stop: no terminal, just let time pass
constexpr int window_grow_wait_ms = 500;  // how long a window asked to grow is given to do it
constexpr int paste_quiet_ms = 100;       // bytes closer together than this are one paste

// Arms the restore routine with no handler able to run half-way through.
void arm_restore(int fd, const termios& saved, bool linux_console, const TerminalChanges& changes) {
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    tty_restore_arm(fd, saved, linux_console, changes);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

WindowSize window_size(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
}

// Waits up to timeout_ms for the window to reach `want`; a SIGWINCH wakes the wait early.
bool wait_for_window(int fd, WindowSize want, int timeout_ms) {
    const uint64_t deadline = monotonic_clock().now_ms() + static_cast<uint64_t>(timeout_ms);
    for (;;) {
        const WindowSize now = window_size(fd);
        if (now.cols >= want.cols && now.rows >= want.rows) return true;
        const uint64_t t = monotonic_clock().now_ms();
        if (t >= deadline) return false;
        pollfd p{signal_wake_fd(), POLLIN, 0};
        // The signal may come before the poll: look again every few tens of milliseconds.
        if (poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - t, 50))) > 0) {
            drain_signal_wake_fd();
        }
    }
}

class TerminalFrontend final : public Frontend {
public:
    TerminalFrontend(int fd, const TerminalOptions& options, FILE* keylog, GraphicsMethod method,
                     const ProbeOutcome& probe, const termios& saved,
                     const TerminalChanges& changes)
        : fd_(fd),
          saved_(saved),
          linux_console_(options.linux_console),
          changes_(changes),
          decoder_(options.decoder),
          diff_(options.render),
          graphics_(method, options.render,
                    {probe.replies.sixel_max_width, probe.replies.sixel_max_height}),
          replies_(probe.replies),
          keylog_(keylog) {
        start_ms_ = decoder_time_ms_ = now();
        update_size();
        log_graphics();
        if (changes_.window_grown.cols > 0 && keylog_) {
            std::fprintf(keylog_, "%6llu window grown from %dx%d to %dx%d\n",
                         static_cast<unsigned long long>(now() - start_ms_),
                         changes_.window_before.cols, changes_.window_before.rows,
                         changes_.window_grown.cols, changes_.window_grown.rows);
        }
        // Keys typed while the terminal was being asked what it can do.
        if (!probe.input.empty()) deliver(decoder_.feed(probe.input));
    }

    void present(const PcState& state) override {
        if (!active_) return;
        last_state_ = &state;
        service_signals();
        draw(state, false);
    }

    void read_keys(int wait_ms) override;

    void sound(int frequency_hz) override {
        if (!active_ || frequency_hz <= 0) return;
        const uint64_t t = now();
        if (rang_ && t - last_bell_ms_ < bell_interval_ms) return;
        rang_ = true;
        last_bell_ms_ = t;
        write_all("\a");
    }

    bool take_interrupt() override {
        if (!take_signal_flag(signal_flags.interrupt)) return false;
        log("interrupt\n");
        invalidate();  // whatever the handler draws, the whole screen goes out again
        return true;
    }

    bool interrupt_armed() override { return interrupt_handled(); }
    // A dump polls before every pixel; the terminal is asked about once a millisecond, which
    // still answers Esc at once.
    int input_check_interval_ms() override { return 1; }
    void discard_input() override;
    void invalidate() override {
        diff_.invalidate();
        graphics_.invalidate();
    }

    // The terminal is no longer ours: everything after this is a no-op.
    void stop() {
        active_ = false;
        if (keylog_) std::fclose(keylog_);
        keylog_ = nullptr;
    }

private:
    static uint64_t now() { return monotonic_clock().now_ms(); }
    bool too_small() const { return cols_ < text_cols || rows_ < text_rows; }

    void update_size() {
        winsize ws{};
        if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            cols_ = ws.ws_col;
            rows_ = ws.ws_row;
            area_ = {ws.ws_xpixel, ws.ws_ypixel};
        } else {
            cols_ = text_cols;  // a terminal that will not say is taken to be big enough
            rows_ = text_rows;
            area_ = {};
        }
    }

    // The text area in pixels: as the kernel has it, else the terminal's sixel geometry, else
    // its cell size times the cells.
    TerminalSize terminal_size() const {
        TerminalSize size{cols_, rows_, area_};
        if (size.area.width <= 0 || size.area.height <= 0) {
            if (replies_.sixel_max_width > 0) {
                size.area = {replies_.sixel_max_width, replies_.sixel_max_height};
            } else if (replies_.cell_width > 0) {
                size.area = {replies_.cell_width * cols_, replies_.cell_height * rows_};
            } else {
                size.area = {};
            }
        }
        return size;
    }

    // Acts on what the signal handlers flagged; Ctrl-C is left for take_interrupt.
    void service_signals() {
        if (take_signal_flag(signal_flags.resume)) {
            log("continued\n");
            tty_reenter();
            diff_.forget_terminal_state();
            resized();
        }
        if (take_signal_flag(signal_flags.resize)) resized();
    }

    void resized() {
        update_size();
        log_size();
        // A size the program did not ask for is the person's choice: the way out keeps it.
        const WindowSize now{cols_, rows_};
        if (changes_.window_grown.cols > 0 && now != changes_.window_grown &&
            now != changes_.window_before) {
            changes_.window_before = changes_.window_grown = {};
            arm_restore(fd_, saved_, linux_console_, changes_);
            log("window size is the person's now\n");
        }
        invalidate();
        notice_shown_ = false;
        redraw_due_ = true;
    }

    // before_wait: the program is about to block for a key, so a changed raster goes out now.
    void draw(const PcState& state, bool before_wait) {
        redraw_due_ = false;
        std::string out;
        if (too_small()) {
            if (!notice_shown_) {
                graphics_.leave(out);
                diff_.render_too_small(cols_, rows_, out);
            }
            notice_shown_ = true;
        } else {
            if (notice_shown_) invalidate();
            notice_shown_ = false;
            if (state.video.mode == video_mode_vga) {
                if (!in_graphics_) graphics_.invalidate();
                in_graphics_ = true;
                graphics_.present(state, terminal_size(), now(), before_wait, out);
                // The text that shows next goes out whole, on a terminal in an unknown state.
                diff_.invalidate();
                diff_.forget_terminal_state();
            } else {
                if (in_graphics_) graphics_.leave(out);
                in_graphics_ = false;
                diff_.render_text(state, out);
            }
        }
        write_all(out);
    }

    // Pushes decoded keys, unless the screen cannot be shown: then the person cannot see what
    // the keys would answer, and they are dropped. True if any key was pushed.
    bool deliver(const std::vector<uint16_t>& keys) {
        if (decoder_.take_interrupts() > 0) signal_flags.interrupt = 1;
        if (const uint64_t t = now(); !keys.empty() && t < discard_until_ms_) {
            // Still the paste whose rest was thrown away.
            discard_until_ms_ = t + paste_quiet_ms;
            for (uint16_t key : keys) log_key("dropped", key);
            return false;
        }
        bool pushed = false;
        for (uint16_t key : keys) {
            if (too_small()) {
                log_key("dropped", key);
                continue;
            }
            log_key("key", key);
            if (key == key_ctrl_l) invalidate();
            pc_type_key(key);
            pushed = true;
        }
        return pushed;
    }

    // Lets the decoder see the time passed since it last heard from us.
    bool catch_up_time() {
        const uint64_t t = now();
        const int passed = static_cast<int>(t - decoder_time_ms_);
        decoder_time_ms_ = t;
        if (decoder_.pending_timeout_ms() < 0) return false;
        return deliver(decoder_.elapse(passed));
    }

    // The terminal went away: that is a hangup, whatever the line says.
    [[noreturn]] void hang_up() {
        log("input closed\n");
        raise(SIGHUP);
        // SIGHUP is ignored: the program still cannot get another key.
        terminal_stop();
        std::exit(128 + SIGHUP);
    }

    void write_all(const std::string& out) {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void log(const char* what) {
        if (keylog_)
            std::fprintf(keylog_, "%6llu %s", static_cast<unsigned long long>(now() - start_ms_),
                         what);
    }
    void log_key(const char* what, uint16_t key) {
        if (keylog_) {
            std::fprintf(keylog_, "%6llu %s %04X\n",
                         static_cast<unsigned long long>(now() - start_ms_), what, key);
        }
    }
    void log_read(const char* bytes, ssize_t n) {
        if (!keylog_) return;
        std::fprintf(keylog_, "%6llu read %zd:", static_cast<unsigned long long>(now() - start_ms_),
                     n);
        for (ssize_t i = 0; i < n; ++i)
            std::fprintf(keylog_, " %02x", static_cast<unsigned char>(bytes[i]));
        std::fputc('\n', keylog_);
    }
    void log_graphics() {
        if (!keylog_) return;
        std::fprintf(keylog_, "%6llu graphics %s (DA1 %s, version \"%s\", kitty %s)\n",
                     static_cast<unsigned long long>(now() - start_ms_),
                     graphics_method_name(graphics_.method()),
                     replies_.da1 ? "answered" : "unanswered", replies_.version.c_str(),
                     replies_.kitty_ok ? "OK" : "no");
    }
    void log_size() {
        if (keylog_) {
            std::fprintf(keylog_, "%6llu size %dx%d\n",
                         static_cast<unsigned long long>(now() - start_ms_), cols_, rows_);
        }
    }

    int fd_;
    termios saved_;
    bool linux_console_;
    TerminalChanges changes_;
    InputDecoder decoder_;
    ScreenDiff diff_;
    GraphicsOutput graphics_;
    GraphicsReplies replies_;
    FILE* keylog_;
    bool active_ = true;
    bool in_graphics_ = false;
    int cols_ = text_cols;
    int rows_ = text_rows;
    PixelSize area_{};
    bool notice_shown_ = false;
    bool redraw_due_ = false;
    const PcState* last_state_ = nullptr;
    uint64_t start_ms_ = 0;
    uint64_t decoder_time_ms_ = 0;
    uint64_t last_bell_ms_ = 0;
    bool rang_ = false;
    uint64_t discard_until_ms_ = 0;  // keys before this are the rest of a paste thrown away
};

void TerminalFrontend::read_keys(int wait_ms) {
    if (!active_) {
        if (wait_ms != 0) monotonic_clock().sleep_ms(wait_ms > 0 ? wait_ms : idle_read_ms);
        return;
    }
    const uint64_t start = now();
    for (;;) {
        service_signals();
        // A resize or continue while the program waits must show at once, not at its next frame;
        // a graphics frame held back by the frame rate goes out before a wait, or when due.
        if (last_state_ && (redraw_due_ || (in_graphics_ && graphics_.pending(*last_state_)))) {
            draw(*last_state_, wait_ms != 0);
        }
        bool pushed = catch_up_time();
        if (wait_ms != 0 && (pushed || signal_flags.interrupt)) return;

        int timeout_ms = 0;
        if (wait_ms != 0) {
            timeout_ms = decoder_.pending_timeout_ms();  // -1: nothing waits, block
            if (wait_ms > 0) {
                const int left = wait_ms - static_cast<int>(now() - start);
                if (left <= 0) return;
                timeout_ms = timeout_ms < 0 ? left : std::min(timeout_ms, left);
            }
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
        const int ready = poll(fds, 2, timeout_ms);
        if (ready < 0 && errno != EINTR) hang_up();
        if (ready > 0 && fds[1].revents) drain_signal_wake_fd();
        if (ready > 0 && fds[0].revents) {
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                log_read(buf, n);
                decoder_time_ms_ = now();
                pushed =
                    deliver(decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)))) ||
                    pushed;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                hang_up();
            }
        }
        if (wait_ms == 0) {
            service_signals();
            return;
        }
        if (pushed) return;
    }
}

void TerminalFrontend::discard_input() {
    if (!active_) return;
    // Whatever has arrived by now, and (in deliver) what follows it without a pause; a terminal
    // that never stops sending is read a while at most.
    constexpr int most_reads = 4096;
    for (int i = 0; i < most_reads; ++i) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;  // the next read sees a hang-up as such
        log_read(buf, n);
        for (uint16_t key : decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
            log_key("dropped", key);
        }
        if (decoder_.take_interrupts() > 0) signal_flags.interrupt = 1;
    }
    decoder_time_ms_ = now();
    discard_until_ms_ = decoder_time_ms_ + paste_quiet_ms;
}

struct Session {
    int fd = -1;
    std::optional<TerminalFrontend> frontend;
    bool started = false;
    bool exit_hooks = false;
};

Session session;

const char* env_lookup(const char* name) { return std::getenv(name); }

// Fatal signal: the terminal back, the held text out, then the signal kills.
void fatal_restore() {
    tty_restore();
    release_output();
}

// Stop (SIGTSTP): the shell gets a sane terminal; held text stays held until the end.
void stop_restore() { tty_restore(); }

// The key log is a regular file: a FIFO nobody reads would hold the start for good, and a
// device is not ours to fill. Opened without blocking, so that the check comes first.
FILE* open_keylog(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        why = "not a regular file";
        return nullptr;
    }
    if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
        why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOLBF, 0);  // whole lines survive a crash
    return file;
}

int refuse(const char* why) {
    std::fprintf(stderr, "tambrix: %s\n", why);
    return 2;
}

}  // namespace

int terminal_start() {
    if (session.started) return 0;
    if (!isatty(STDIN_FILENO))
        return refuse("standard input is not a terminal; start TAMBRIX in a terminal window");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0)
        return refuse("TERM is not set, so the kind of terminal is unknown");
    if (std::strcmp(term, "dumb") == 0)
        return refuse("a dumb terminal (TERM=dumb) cannot show the screen");
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse("there is no controlling terminal to draw on");
    termios saved{};
    if (!isatty(fd) || tcgetattr(fd, &saved) < 0) {
        close(fd);
        return refuse("the controlling terminal does not answer as a terminal");
    }

    TerminalOptions options = terminal_options(env_lookup);
    for (const std::string& w : options.warnings) std::fprintf(stderr, "tambrix: %s\n", w.c_str());
    options.decoder.erase_byte = saved.c_cc[VERASE];
    FILE* keylog = nullptr;
    if (!options.keylog_path.empty()) {
        std::string why;
        keylog = open_keylog(options.keylog_path, why);
        if (keylog == nullptr) {
            std::fprintf(stderr, "tambrix: TAMBRIX_KEYLOG: cannot write %s: %s\n",
                         options.keylog_path.c_str(), why.c_str());
        }
    }

    // stdout keeps the line buffering a terminal gives it, though it points at a file for now.
    if (is_controlling_terminal(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::fflush(stdout);
    std::fflush(stderr);
    hold_output();
    tty_restore_arm(fd, saved, options.linux_console);
    if (!install_signal_handlers(fatal_restore, stop_restore)) {
        tty_restore();
        release_output();
        if (keylog) std::fclose(keylog);
        close(fd);
        return refuse("cannot set up signal handling");
    }
    const termios raw = raw_termios(saved);
    while (tcsetattr(fd, TCSADRAIN, &raw) < 0 && errno == EINTR) {}
    const std::string enter = enter_sequence(options.linux_console);
    [[maybe_unused]] const ssize_t n = ::write(fd, enter.data(), enter.size());

    const GraphicsEnvironment graphics_env{options.linux_console, options.in_tmux,
                                           options.graphics};
    ProbeOutcome probe;
    if (graphics_query_wanted(graphics_env)) probe = graphics_probe(fd);
    const GraphicsMethod method = choose_graphics_method(graphics_env, probe.replies);
    TerminalChanges changes;
    if (method == GraphicsMethod::kitty) {
        changes.kitty_images = true;  // every way out now deletes the image as well
        arm_restore(fd, saved, options.linux_console, changes);
    }
    // Most terminals open one row short: where the terminal may be asked, it grows once, and
    // every way out puts the old size back.
    const WindowSize before = window_size(fd);
    const std::string& version = probe.replies.version;
    if (options.resize_window && version.rfind("tmux", 0) != 0 && version.rfind("kitty", 0) != 0 &&
        before.cols > 0 && (before.cols < text_cols || before.rows < text_rows)) {
        changes.window_before = before;
        changes.window_grown = {std::max(before.cols, text_cols), std::max(before.rows, text_rows)};
        arm_restore(fd, saved, options.linux_console, changes);
        const std::string ask = window_size_request(changes.window_grown);
        [[maybe_unused]] const ssize_t w = ::write(fd, ask.data(), ask.size());
        if (!wait_for_window(fd, changes.window_grown, window_grow_wait_ms)) {
            // Refused or ignored: nothing to put back.
            changes.window_before = changes.window_grown = {};
            arm_restore(fd, saved, options.linux_console, changes);
        }
    }

    session.fd = fd;
    session.frontend.emplace(fd, options, keylog, method, probe, saved, changes);
    session.started = true;
    pc_attach(*session.frontend);
    pc_attach_clock(monotonic_clock());
    if (!session.exit_hooks) {
        std::atexit(terminal_stop);
        std::at_quick_exit(terminal_stop);
        session.exit_hooks = true;
    }
    return 0;
}

void terminal_stop() {
    if (!session.started) return;
    session.started = false;
    std::fflush(stdout);
    std::fflush(stderr);
    // No handler may run half-way through: the restore is one step.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    tty_restore();
    release_output();
    remove_signal_handlers();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (session.frontend) session.frontend->stop();
    close(session.fd);
    session.fd = -1;
}

}  // namespace tambrix
