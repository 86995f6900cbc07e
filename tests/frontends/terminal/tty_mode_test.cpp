#include "frontends/terminal/tty_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tambrix {
namespace {

// What a shell leaves: cooked input with echo, flow control, CR translation and output processing.
termios cooked() {
    termios t{};
    t.c_iflag = ICRNL | IXON | INPCK | ISTRIP | BRKINT | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN | ECHONL;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 0x1C;
    t.c_cc[VSUSP] = 0x1A;
    t.c_cc[VERASE] = 0x7F;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 5;
    return t;
}

TEST(RawTermios, ClearsLineDisciplineKeepsSignals) {
    const termios raw = raw_termios(cooked());
    for (tcflag_t f : {ICRNL, IXON, INPCK, ISTRIP}) EXPECT_EQ(raw.c_iflag & f, 0u) << std::hex << f;
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    for (tcflag_t f : {ICANON, ECHO, IEXTEN, ECHONL})
        EXPECT_EQ(raw.c_lflag & f, 0u) << std::hex << f;
    EXPECT_NE(raw.c_lflag & ISIG, 0u);  // Ctrl-C still raises SIGINT
    EXPECT_NE(raw.c_lflag & NOFLSH, 0u);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);  // Ctrl-\ and Ctrl-Z become keys
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VINTR], 3);
    EXPECT_EQ(raw.c_cc[VERASE], 0x7F);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    // What raw mode does not own is left as it was.
    EXPECT_NE(raw.c_iflag & (BRKINT | IUTF8), 0u);
    EXPECT_EQ(raw.c_cflag, cooked().c_cflag);
    EXPECT_NE(raw.c_oflag & ONLCR, 0u);
}

TEST(TerminalSequences, EnterAndRestoreInTheirOrder) {
    EXPECT_EQ(enter_sequence(false), "\x1b[?1049h\x1b[?1036h\x1b[?25l\x1b[?7l");
    const std::string restore = restore_sequence(false);
    EXPECT_EQ(restore, "\x18\x1b\\\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1036l\x1b[?1049l");
    // The Linux console has no alternate screen: it is cleared instead, and its cursor reset.
    EXPECT_EQ(enter_sequence(true).find("1049"), std::string::npos);
    const std::string console = restore_sequence(true);
    EXPECT_EQ(console.find("1049"), std::string::npos);
    EXPECT_EQ(console.substr(0, 3), "\x18\x1b\\");
    EXPECT_NE(console.find("\x1b[?0c"), std::string::npos);
    EXPECT_NE(console.find("\x1b[H\x1b[2J"), std::string::npos);
    // With kitty graphics in use, the image goes before the main screen comes back.
    EXPECT_EQ(restore_sequence(false, {.kitty_images = true}),
              "\x18\x1b\\\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b_Ga=d,d=I,i=1868,q=2\x1b\\"
              "\x1b[?1036l\x1b[?1049l");
    // A window grown from 80 x 24 shrinks back once the main screen is shown, and grows again
    // on the way back in after a stop.
    const TerminalChanges grown{.window_before = {80, 24}, .window_grown = {80, 25}};
    EXPECT_EQ(restore_sequence(false, grown),
              "\x18\x1b\\\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1036l\x1b[?1049l\x1b[8;24;80t");
    EXPECT_EQ(enter_sequence(false, grown), "\x1b[?1049h\x1b[?1036h\x1b[?25l\x1b[?7l\x1b[8;25;80t");
    EXPECT_EQ(restore_sequence(true, grown).find("\x1b[8;"), std::string::npos);
    EXPECT_EQ(window_size_request({132, 43}), "\x1b[8;43;132t");
    // Every combination fits the room the restore routine keeps (a longer one would abort).
    const TerminalChanges largest{
        .kitty_images = true, .window_before = {65535, 65535}, .window_grown = {65535, 65535}};
    for (bool linux_console : {false, true}) {
        for (const TerminalChanges& changes : {TerminalChanges{}, grown, largest}) {
            EXPECT_LE(enter_sequence(linux_console, changes).size(), tty_sequence_capacity);
            EXPECT_LE(restore_sequence(linux_console, changes).size(), tty_sequence_capacity);
        }
    }
}

// The restore routine on a pipe: the bytes go out once, however often it is called.
TEST(TtyRestore, WritesOnceUntilArmedAgain) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    tty_restore_arm(p[1], cooked(), false);
    EXPECT_TRUE(tty_changed());
    tty_restore();
    tty_restore();
    EXPECT_FALSE(tty_changed());
    close(p[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    EXPECT_EQ(got, restore_sequence(false));
}

}  // namespace
}  // namespace tambrix
