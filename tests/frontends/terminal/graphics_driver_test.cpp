// The driver program on a pseudo-terminal, with this test as an xterm started with -ti vt340:
// it answers the query burst, sees the plot arrive as sixel, decodes that with sixel2png and
// compares it with the raster, then checks that the text screen comes back cell for cell.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "frontends/terminal/graphics_probe.h"
#include "frontends/terminal/sixel_encoder.h"
#include "graphics/graphics_screen.h"
#include "tests/frontends/terminal/pseudo_terminal.h"
#include "tests/frontends/terminal/sixel_oracle.h"
#include "tests/frontends/terminal/vterm_oracle.h"
#include "tests/support/machine_reset.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

const std::string xterm_vt340_replies =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;800;500S\x1b[?63;1;2;4;6;9;15;16;22;28c";

struct ShownCell {
    char32_t ch;
    int fg, bg;
    bool blink;
    bool operator==(const ShownCell&) const = default;
};

std::vector<ShownCell> text_screen(const VtermOracle& vt) {
    std::vector<ShownCell> cells;
    for (int r = 0; r < text_rows; ++r) {
        for (int c = 0; c < text_cols; ++c) {
            const VTermScreenCell cell = vt.cell(r, c);
            cells.push_back({vt.codepoint(r, c),
                             VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1,
                             VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1,
                             cell.attrs.blink != 0});
        }
    }
    return cells;
}

class DriverOnPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty_.ok()); }
    // Starts the driver on a terminal of that size; the default is xterm -fs 12 with DejaVu Sans
    // Mono: 10 x 20 cells.
    void start(int cols = 80, int rows = 25) {
        pty_.set_size(cols, rows, cols * 10 + 4, rows * 20 + 4);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            const int fd =
                open(pty_.slave_name().c_str(), O_RDWR);  // becomes the controlling terminal
            if (fd < 0) _exit(126);
            for (int i = 0; i < 3; ++i) dup2(fd, i);
            if (fd > 2) close(fd);
            setenv("TERM", "xterm-256color", 1);
            for (const char* name : {"TMUX", "STY", "COLORTERM", "TAMBRIX_GRAPHICS",
                                     "TAMBRIX_KEYLOG", "TAMBRIX_TRUECOLOR", "TAMBRIX_RESIZE"}) {
                unsetenv(name);
            }
            execl(TAMBRIX_FRONTEND_DRIVER, TAMBRIX_FRONTEND_DRIVER, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void TearDown() override {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads the driver's output into the oracle until `done` holds or timeout_ms pass.
    bool read_until(const std::function<bool()>& done, int timeout_ms = 5000) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now())
                    .count();
            if (left <= 0) return false;
            pollfd p{pty_.master(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(pty_.master(), buf, sizeof buf);
            if (n <= 0) return done();
            output_.append(buf, static_cast<std::size_t>(n));
            vt_.write(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        return true;
    }
    bool seen_after(std::size_t from, const std::string& what) const {
        return output_.find(what, from) != std::string::npos;
    }
    // Answers the query burst as xterm -ti vt340 does and waits for the text screen.
    void answer_as_xterm() {
        answer_the_burst();
        ASSERT_TRUE(read_until(
            [&] { return vt_.row_text(4).find("last key: none") != std::string::npos; }));
        ASSERT_TRUE(read_until([&] { return seen_after(0, "\x1b[?25h"); }));
    }
    void answer_the_burst() {
        // Nothing is drawn until the burst is answered.
        ASSERT_TRUE(read_until([&] { return seen_after(0, graphics_query()); }));
        pty_.type(xterm_vt340_replies);
    }
    // The sixel strings sent since `from`, whole.
    std::vector<std::string> sixels_since(std::size_t from) const {
        std::vector<std::string> found;
        for (std::size_t at = output_.find("\x1bP0;1;0q", from); at != std::string::npos;
             at = output_.find("\x1bP0;1;0q", at + 1)) {
            const std::size_t end = output_.find("\x1b\\", at);
            if (end == std::string::npos) break;
            found.push_back(output_.substr(at, end + 2 - at));
        }
        return found;
    }
    // The exit status, or -1 when the driver is still running after five seconds.
    int wait_exit() {
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // What it wrote just before it ended may not have been read yet.
                read_until([] { return false; }, 50);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            read_until([] { return false; },
                       10);  // keeps the pty drained, so the restore is written
            usleep(10000);
        }
        return -1;
    }

    PseudoTerminal pty_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string output_;
    VtermOracle vt_;
};

TEST_F(DriverOnPty, PlotGoesOutAsSixelAndTheTextScreenComesBack) {
    start();
    ASSERT_NO_FATAL_FAILURE(answer_as_xterm());
    const std::vector<ShownCell> before = text_screen(vt_);

    const std::size_t plot_from = output_.size();
    pty_.type("G");
    ASSERT_TRUE(read_until([&] {
        const std::size_t start = output_.find("\x1bP0;1;0q", plot_from);
        return start != std::string::npos && seen_after(start, "\x1b\\");
    }));
    const std::size_t start = output_.find("\x1bP0;1;0q", plot_from);
    const std::string sixel = output_.substr(start, output_.find("\x1b\\", start) + 2 - start);
    const std::string lead_in = output_.substr(plot_from, start - plot_from);
    EXPECT_NE(lead_in.find("\x1b[2J"), std::string::npos) << "the text is cleared first";
    EXPECT_NE(lead_in.find("\x1b[?25l"), std::string::npos) << "no cursor over the picture";
    EXPECT_EQ(lead_in.substr(lead_in.size() - 6), "\x1b[1;1H") << "where the text screen is";
    EXPECT_NE(sixel.find("\"1;1;640;480"), std::string::npos) << "1:1 in 10 x 20 cells";
    EXPECT_LE(sixel.size(), 40u * 1024);

    reset_machine();
    graphics_state_reset();
    draw_typical_plot();
    if (*sixel2png_path() != 0) {
        TempDir dir;
        const auto decoded = decode_sixel(sixel, dir.path().string());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(pixels_off_by_more_than_one(*decoded, raster_image(pc),
                                              raster_palette(pc.video.palette0)),
                  0);
    } else {
        std::cout
            << "sixel2png not installed (libsixel-bin): the decoded picture is not compared\n";
    }

    pty_.type("x");  // ends the plot
    EXPECT_TRUE(read_until([&] { return text_screen(vt_) == before; }));
    const std::vector<ShownCell> after = text_screen(vt_);
    int differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (++differing <= 5) {
            ADD_FAILURE() << "cell " << i / text_cols << "," << i % text_cols << " is U+"
                          << std::hex << uint32_t(after[i].ch) << " was U+"
                          << uint32_t(before[i].ch);
        }
    }
    EXPECT_TRUE(vt_.cursor_visible);

    pty_.type("Q");
    EXPECT_EQ(wait_exit(), 0);
}

// A second of polling while the bar grows: about ten frames, not sixty, and the last raster
// goes out before the key wait even though a frame has just been sent.
TEST_F(DriverOnPty, PollingFramesAreLimitedAndTheLastGoesOutBeforeTheWait) {
    start();
    ASSERT_NO_FATAL_FAILURE(answer_as_xterm());
    const std::size_t from = output_.size();
    pty_.type("M");
    reset_machine();
    graphics_state_reset();
    draw_typical_plot();
    gr_world(0);
    for (int16_t x = 0; x < raster_width; ++x) gr_line(x, 470, x, 475, 15);
    const IndexedImage final_raster = raster_image(pc);
    std::string final_frame;
    sixel_encode(final_raster, raster_palette(0), final_frame);
    // The bar is whole only in the last frame; the driver then waits for a key.
    ASSERT_TRUE(read_until(
        [&] {
            const std::vector<std::string> s = sixels_since(from);
            return !s.empty() && s.back() == final_frame;
        },
        8000));
    const std::vector<std::string> frames = sixels_since(from);
    std::cout << frames.size() << " frames in the second of polling\n";
    EXPECT_GE(frames.size(), 4u);
    EXPECT_LE(frames.size(), 13u);
    if (*sixel2png_path() != 0) {
        TempDir dir;
        const auto decoded = decode_sixel(frames.back(), dir.path().string());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(pixels_off_by_more_than_one(*decoded, final_raster, raster_palette(0)), 0);
    }
    pty_.type("xQ");
    EXPECT_EQ(wait_exit(), 0);
}

const std::string grow_request = "\x1b[8;25;80t";
const std::string shrink_request = "\x1b[8;24;80t";

// An 80 x 24 xterm that allows window operations: asked once for 80 x 25, it grows, the screen
// shows without the notice, and the way out asks for 80 x 24 again after the main screen is back.
TEST_F(DriverOnPty, WindowOneRowShortGrowsAndShrinksBackAtTheEnd) {
    start(80, 24);
    ASSERT_NO_FATAL_FAILURE(answer_the_burst());
    ASSERT_TRUE(read_until([&] { return seen_after(0, grow_request); }));
    pty_.set_size(80, 25, 804, 504);
    ASSERT_TRUE(
        read_until([&] { return vt_.row_text(4).find("last key: none") != std::string::npos; }));
    EXPECT_EQ(output_.find("Enlarge"), std::string::npos);
    const std::size_t asked = output_.find(grow_request);
    EXPECT_EQ(output_.find(grow_request, asked + 1), std::string::npos) << "asked once";
    pty_.type("Q");
    EXPECT_EQ(wait_exit(), 0);
    const std::size_t main_screen = output_.rfind("\x1b[?1049l");
    ASSERT_NE(main_screen, std::string::npos);
    EXPECT_EQ(output_.substr(main_screen + 8, shrink_request.size()), shrink_request);
}

// A terminal that ignores the request: after a short wait the notice says which size to set, and
// the way out leaves the window as the person has it.
TEST_F(DriverOnPty, IgnoredRequestLeavesTheNoticeAndNothingToPutBack) {
    start(80, 24);
    ASSERT_NO_FATAL_FAILURE(answer_the_burst());
    ASSERT_TRUE(read_until([&] {
        return vt_.row_text(0).find(
                   "The terminal is 80x24; this program needs 80x25. Enlarge it "
                   "to 80x25.") == 0;
    }));
    pty_.set_size(80, 25, 804, 504);  // the person does it
    ASSERT_TRUE(
        read_until([&] { return vt_.row_text(4).find("last key: none") != std::string::npos; }));
    pty_.type("Q");
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(output_.find(shrink_request), std::string::npos);
}

// Grown, then resized by the person to a size of their own: that size stays at the end.
TEST_F(DriverOnPty, ThePersonsOwnSizeIsKeptAtTheEnd) {
    start(80, 24);
    ASSERT_NO_FATAL_FAILURE(answer_the_burst());
    ASSERT_TRUE(read_until([&] { return seen_after(0, grow_request); }));
    pty_.set_size(80, 25, 804, 504);
    ASSERT_TRUE(
        read_until([&] { return vt_.row_text(4).find("last key: none") != std::string::npos; }));
    const std::size_t from = output_.size();
    pty_.set_size(100, 30, 1004, 604);
    ASSERT_TRUE(read_until([&] { return seen_after(from, "\x1b[2J"); }));  // redrawn whole
    pty_.type("Q");
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(output_.find(shrink_request), std::string::npos);
}

}  // namespace
}  // namespace tambrix
