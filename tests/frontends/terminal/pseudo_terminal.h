#pragma once
// A pseudo-terminal pair for tests that play the terminal's part: the test holds the master,
// the code under test the slave.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tambrix {

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_name_ = ptsname(master_);
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0 && !slave_name_.empty(); }
    int master() const { return master_; }
    const std::string& slave_name() const { return slave_name_; }
    // Opens the slave in this process, in raw mode.
    int open_slave() {
        slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        return slave_;
    }
    void set_size(int cols, int rows, int width_px, int height_px) {
        winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols),
                   static_cast<unsigned short>(width_px), static_cast<unsigned short>(height_px)};
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    // What the terminal's person types, or what the terminal answers.
    void type(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Reads what the slave side wrote, appending to `seen`, until `until` appears in it after
    // `from` or timeout_ms pass. True when it appeared.
    bool read_until(std::string& seen, std::string_view until, int timeout_ms,
                    std::size_t from = 0) const {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (seen.find(until, from) != std::string::npos) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now())
                    .count();
            if (left <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                return seen.find(until, from) != std::string::npos;  // the slave side closed
            seen.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
};

}  // namespace tambrix
