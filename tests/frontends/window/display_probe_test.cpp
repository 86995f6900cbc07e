/*
 * Checks x_display_answers, which tells whether an X display can be reached and, if not, why. A
 * plain TCP listener stands in for the server: it never accepts or speaks X, so a completed
 * connection has to be enough. The first test probes it while it is open, then closes it and
 * expects the same name to fail.
 */
#include "frontends/window/display_probe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tambrix {
namespace {

// A TCP listener on the loopback at the port of some display number, as a forwarded X display
// (ssh's localhost:10) is; -1 where no such port is free.
struct Listener {
    int fd = -1;
    int display = -1;
    Listener() {
        // Display n is TCP port 6000 + n, so this tries ports 6090 to 6189 and stops at the first
        // it gets.
        for (int number = 90; number < 190 && display < 0; ++number) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(s, 4) == 0) {
                // Both fields are set together, so display >= 0 means that fd is open and
                // listening.
                fd = s;
                display = number;
            } else {
                close(s);
            }
        }
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
};

TEST(DisplayProbe, AnswersWhereAServerListensAndSaysWhyWhereNoneDoes) {
    Listener listener;
    ASSERT_GE(listener.display, 0);
    std::string why;
    const std::string live = "127.0.0.1:" + std::to_string(listener.display) + ".0";
    EXPECT_TRUE(x_display_answers(live, 700, why)) << why;
    // A host name too, where the system can look one up (a bare chroot has no /etc/hosts).
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, nullptr, &found) == 0) {
        freeaddrinfo(found);
        EXPECT_TRUE(x_display_answers("localhost:" + std::to_string(listener.display), 700, why))
            << why;
    }

    const int port = 6000 + listener.display;
    close(listener.fd);
    // Keeps the destructor from closing the same number again, which may by then belong to another
    // file.
    listener.fd = -1;
    struct Case {
        std::string display;
        std::string reason;
    };
    // An empty host and "unix" both mean the local socket, and the screen number (.0) is left out
    // of the reason. Names under .invalid are reserved and never resolve.
    const Case gone[] = {
        {live, "no X server at 127.0.0.1 port " + std::to_string(port)},
        {":7391", "no X server at /tmp/.X11-unix/X7391"},
        {"unix:7391.0", "no X server at /tmp/.X11-unix/X7391"},
        {"no-such-host.invalid:0", "cannot find host no-such-host.invalid"},
    };
    for (const Case& c : gone) {
        SCOPED_TRACE(c.display);
        why.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(x_display_answers(c.display, 700, why));
        // A wide limit, there to catch a probe that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // rfind from position 0 is a prefix test: more text may follow the reason.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
    }
}

TEST(DisplayProbe, LeavesNamesItCannotCheckToSdl) {
    std::string why;
    for (const char* display : {"", "nonsense", "host::0", ":x", "/private/tmp/launch:0"}) {
        SCOPED_TRACE(display);
        // True here means only that the name is not turned down, not that a server was found.
        EXPECT_TRUE(x_display_answers(display, 700, why));
    }
}

}  // namespace
}  // namespace tambrix
