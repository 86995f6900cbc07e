/*
 * Finds out whether an X server accepts a connection, by making one and closing it again. The
 * display name is split into host and number, and the host chooses the way: a local socket when it
 * is empty or "unix", TCP otherwise. Both ways open non-blocking sockets and share connect_within,
 * which does the waiting and puts the reason for a failure in why. That text counts just when the
 * answer is false, since a failed try may leave some before a later one succeeds.
 */
#include "frontends/window/display_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace tambrix {
namespace {

// Display 10 is at port 6010.
constexpr int x_tcp_port_base = 6000;

struct DisplayName {
    std::string host;  // empty or "unix": the local socket
    int number = 0;
};

std::optional<DisplayName> parse_display(const std::string& display) {
    // The last colon, since an IPv6 host has its own: "[::1]:0" splits into "[::1]" and "0".
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    // "host::0" is DECnet, and a bare IPv6 host is ambiguous: SDL sees to those.
    if (colon > 0 && display[colon - 1] == ':') return std::nullopt;
    DisplayName name;
    name.host = display.substr(0, colon);
    // getaddrinfo takes an IPv6 address without the brackets.
    if (name.host.size() >= 2 && name.host.front() == '[' && name.host.back() == ']') {
        name.host = name.host.substr(1, name.host.size() - 2);
    }
    if (name.host.find('/') != std::string::npos) return std::nullopt;  // a launchd path, say
    const std::string rest = display.substr(colon + 1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // Five digits at most keep stoi within an int and the socket path short. A screen may follow,
    // so ":0.1" gives 0 and the screen is dropped.
    if (digits == 0 || digits > 5 || (digits < rest.size() && rest[digits] != '.')) {
        return std::nullopt;
    }
    name.number = std::stoi(rest.substr(0, digits));
    return name;
}

// Connects without blocking; waits up to timeout_ms for the connection to be made.
bool connect_within(int fd, const sockaddr* address, socklen_t length, int timeout_ms,
                    std::string& why) {
    if (connect(fd, address, length) == 0) return true;
    // On a non-blocking socket EINPROGRESS means the connection is under way; any other error is
    // taken as final.
    if (errno != EINPROGRESS) {
        why = std::strerror(errno);
        return false;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {}
    if (ready == 0) {
        why = "no answer within " + std::to_string(timeout_ms) + " ms";
        return false;
    }
    // poll also wakes for a connection that failed, so SO_ERROR has to tell a refusal from
    // success.
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
        why = std::strerror(error);
        return false;
    }
    return true;
}

bool local_answers(int number, int timeout_ms, std::string& why) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // The server's abstract socket first, as Xlib tries them, then its file.
    for (const bool abstract : {true, false}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name begins with a NUL byte, which the zeroed address already holds, so the
        // path goes in one byte later.
        const std::size_t offset = abstract ? 1 : 0;
        // The path is at most 16 + 5 characters, as parse_display takes no more than five digits,
        // so it fits in sun_path.
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + 1);
        const bool answered = connect_within(fd, reinterpret_cast<const sockaddr*>(&address),
                                             length, timeout_ms, why);
        close(fd);
        if (answered) return true;
    }
    why = "no X server at " + path + " (" + why + ")";
    return false;
}

bool tcp_answers(const DisplayName& name, int timeout_ms, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(x_tcp_port_base + name.number);
    if (const int status = getaddrinfo(name.host.c_str(), port.c_str(), &hints, &found);
        status != 0) {
        why = std::string("cannot find host ") + name.host + ": " + gai_strerror(status);
        return false;
    }
    bool answered = false;
    // A host may have several addresses, IPv6 and IPv4 say; they are tried in turn, each with its
    // own timeout_ms, until one accepts.
    for (const addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
        const int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        answered = connect_within(fd, a->ai_addr, a->ai_addrlen, timeout_ms, why);
        close(fd);
    }
    freeaddrinfo(found);
    // The reason in brackets is the one left by the last address that failed to connect.
    if (!answered) why = "no X server at " + name.host + " port " + port + " (" + why + ")";
    return answered;
}

}  // namespace

bool x_display_answers(const std::string& display, int timeout_ms, std::string& why) {
    const std::optional<DisplayName> name = parse_display(display);
    if (!name) return true;
    if (name->host.empty() || name->host == "unix") {
        return local_answers(name->number, timeout_ms, why);
    }
    return tcp_answers(*name, timeout_ms, why);
}

}  // namespace tambrix
