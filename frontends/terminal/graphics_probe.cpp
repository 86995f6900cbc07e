/*
 * Asks the terminal which graphics protocols it speaks and picks a drawing method from the
 * answers. graphics_probe() writes the query burst and feeds each read to a ReplyScanner until
 * DA1, the deadline or a failed read ends the wait. The scanner records replies and sets typed
 * keys aside in order, holding an incomplete sequence until more bytes come; finish() has to run
 * before take_input(), or that tail is left behind. choose_graphics_method() then weighs the
 * environment before the replies.
 */
#include "frontends/terminal/graphics_probe.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace tambrix {
namespace {

constexpr char esc = 0x1B;

struct MethodName {
    GraphicsMethod method;
    const char* name;
};
// The order here is the order graphics_method_names() lists. none is left out, so it cannot be
// parsed as a choice and graphics_method_name() falls through to its own "none".
constexpr std::array<MethodName, 6> method_names = {{
    {GraphicsMethod::kitty, "kitty"},
    {GraphicsMethod::sixel, "sixel"},
    {GraphicsMethod::quad, "quad"},
    {GraphicsMethod::half, "half"},
    {GraphicsMethod::sextant, "sextant"},
    {GraphicsMethod::braille, "braille"},
}};

// An empty field becomes -1: "1;;3" gives 1, -1, 3, and an empty string gives a single -1, so the
// result has at least one element. The cap keeps the multiplication by ten from overflowing on
// long digit runs.
std::vector<int> numbers(std::string_view s) {
    std::vector<int> v;
    int current = -1;
    for (char ch : s) {
        if (ch >= '0' && ch <= '9') {
            current = (current < 0 ? 0 : current) * 10 + (ch - '0');
            if (current > 1000000) current = 1000000;
        } else {
            v.push_back(current);
            current = -1;
        }
    }
    v.push_back(current);
    return v;
}

bool is_string_introducer(char c) {
    return c == 'P' || c == ']' || c == '_' || c == 'X' || c == '^';
}

// "Gi=31;OK" (the kitty reply's body after APC): OK, for our query's id.
bool kitty_answer_ok(std::string_view body) {
    if (body.empty() || body[0] != 'G') return false;
    const std::size_t semi = body.find(';');
    if (semi == std::string_view::npos) return false;
    const std::string_view keys = body.substr(1, semi - 1);
    bool our_id = false;
    std::size_t start = 0;
    // Whole comma-separated keys are compared, so "i=310" does not pass for our id. At the last
    // key end is the size, start becomes one past it and the loop stops.
    while (start <= keys.size()) {
        std::size_t end = keys.find(',', start);
        if (end == std::string_view::npos) end = keys.size();
        if (keys.substr(start, end - start) == "i=31") our_id = true;
        start = end + 1;
    }
    return our_id && body.substr(semi + 1) == "OK";
}

}  // namespace

const char* graphics_method_name(GraphicsMethod method) {
    for (const MethodName& m : method_names) {
        if (m.method == method) return m.name;
    }
    return "none";
}

std::string graphics_method_names(const char* before_last) {
    std::string names;
    for (std::size_t i = 0; i < method_names.size(); ++i) {
        if (i > 0) names += i + 1 == method_names.size() ? before_last : ", ";
        names += method_names[i].name;
    }
    return names;
}

std::optional<GraphicsMethod> parse_graphics_method(std::string_view name) {
    for (const MethodName& m : method_names) {
        if (name == m.name) return m.method;
    }
    return std::nullopt;
}

bool is_bitmap_method(GraphicsMethod method) {
    return method == GraphicsMethod::kitty || method == GraphicsMethod::sixel;
}

// kitty_answer_ok() looks for the same id 31, so the two change together. A query added after DA1
// would have its answer taken for typing, because feed() stops parsing there.
std::string graphics_query() {
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty graphics: answers OK
           "\x1b[>0q"                                    // XTVERSION
           "\x1b[?2;1;0S"                                // XTSMGRAPHICS: sixel geometry
           "\x1b[16t"                                    // cell size in pixels
           "\x1b[c";                                     // DA1
}

// Each pass takes one plain byte or one whole sequence from pending_ at pos. Breaking out on an
// unfinished sequence leaves pos at its ESC, so the next call parses it again from the start with
// the new bytes added.
bool ReplyScanner::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const std::string_view s = std::string_view(pending_).substr(pos);
        if (s[0] != esc) {
            input_ += s[0];
            ++pos;
            continue;
        }
        // A lone ESC may be the Esc key or the first byte of a reply; only more bytes or finish()
        // can settle it.
        if (s.size() < 2) break;
        if (s[1] == '[') {
            // For ESC [ ? 62;4 c the prefix is '?', the parameters are "62;4" and the final byte
            // is 'c', which stores 62 and 4 as da1_params.
            std::size_t i = 2;
            const char prefix = (i < s.size() && s[i] >= '<' && s[i] <= '?') ? s[i] : 0;
            if (prefix) ++i;
            const std::size_t params_start = i;
            while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
            const std::size_t params_end = i;
            while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
            if (i >= s.size()) break;  // unfinished
            const char final = s[i];
            const std::string_view params = s.substr(params_start, params_end - params_start);
            const bool no_intermediates = params_end == i;
            bool reply = true;
            if (prefix == '?' && final == 'c' && no_intermediates) {
                replies_.da1 = true;
                replies_.da1_params = numbers(params);
            } else if (prefix == '?' && final == 'S' && no_intermediates) {
                const std::vector<int> v = numbers(params);
                // The second number is the status, 0 for success: "2;0;1000;800" sets 1000 x 800.
                // Another status leaves the limits as they were, yet the reply is still kept out
                // of the input.
                if (v.size() >= 4 && v[0] == 2 && v[1] == 0 && v[2] > 0 && v[3] > 0) {
                    replies_.sixel_max_width = v[2];
                    replies_.sixel_max_height = v[3];
                }
            } else if (prefix == 0 && final == 't' && no_intermediates) {
                const std::vector<int> v = numbers(params);
                // Height comes before width: "6;16;8" is a cell 8 wide and 16 high.
                if (v.size() >= 3 && v[0] == 6 && v[1] > 0 && v[2] > 0) {
                    replies_.cell_height = v[1];
                    replies_.cell_width = v[2];
                }
            } else {
                reply = false;  // a key (or a reply the key decoder swallows)
            }
            if (!reply) input_.append(s.substr(0, i + 1));
            pos += i + 1;
            if (replies_.da1) break;
            continue;
        }
        if (is_string_introducer(s[1])) {
            // end marks where the body stops, length also covers the terminator: one byte for BEL,
            // two for ESC \. Complete strings never reach input_, whether or not they are
            // recognised.
            std::size_t end = std::string_view::npos, length = 0;
            for (std::size_t i = 2; i < s.size(); ++i) {
                if (s[i] == 0x07) {
                    end = i;
                    length = i + 1;
                    break;
                }
                if (s[i] == esc && i + 1 < s.size() && s[i + 1] == '\\') {
                    end = i;
                    length = i + 2;
                    break;
                }
            }
            if (end == std::string_view::npos) break;  // unfinished
            const std::string_view body = s.substr(2, end - 2);
            if (s[1] == 'P' && body.substr(0, 2) == ">|")
                replies_.version = std::string(body.substr(2));
            if (s[1] == '_' && kitty_answer_ok(body)) replies_.kitty_ok = true;
            pos += length;
            continue;
        }
        // Only the ESC is moved here; the next pass handles the byte after it, so an ESC that
        // starts a real sequence is still parsed.
        input_ += esc;  // ESC before a key: Alt, for the key decoder to see
        ++pos;
    }
    pending_.erase(0, pos);
    if (replies_.da1 && !pending_.empty()) {
        input_ += pending_;  // what follows DA1 is typing
        pending_.clear();
    }
    return replies_.da1;
}

void ReplyScanner::finish() {
    input_ += pending_;
    pending_.clear();
}

// The swap empties input_, so the same keys are not handed out twice.
std::string ReplyScanner::take_input() {
    std::string s;
    s.swap(input_);
    return s;
}

bool graphics_query_wanted(const GraphicsEnvironment& env) {
    if (env.linux_console) return false;
    // Tested before tmux, so a forced bitmap method is probed even there.
    if (env.forced != GraphicsMethod::none)
        return is_bitmap_method(env.forced);  // for the pixel size
    return !env.in_tmux;
}

GraphicsMethod choose_graphics_method(const GraphicsEnvironment& env,
                                      const GraphicsReplies& replies) {
    if (env.forced != GraphicsMethod::none) return env.forced;
    if (env.linux_console) return GraphicsMethod::half;
    // The version reply also reveals tmux where the environment does not show it. This has to
    // precede the kitty and sixel tests, or their answers would win.
    if (env.in_tmux || replies.version.rfind("tmux", 0) == 0) return GraphicsMethod::quad;
    if (replies.kitty_ok) return GraphicsMethod::kitty;
    for (int p : replies.da1_params) {
        if (p == 4) return GraphicsMethod::sixel;
    }
    return GraphicsMethod::quad;
}

ProbeOutcome graphics_probe(int fd, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    ProbeOutcome outcome;
    ReplyScanner scanner;
    const std::string query = graphics_query();
    std::size_t sent = 0;
    while (sent < query.size()) {
        // A write may take only part of the query, so the loop resumes at sent. A failure other
        // than EINTR returns empty replies, which lead to quad unless the environment decides
        // otherwise.
        const ssize_t n = ::write(fd, query.data() + sent, query.size() - sent);
        if (n < 0) {
            if (errno == EINTR) continue;
            return outcome;
        }
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        // Recomputed on each pass, so signals and partial reads share one deadline instead of
        // restarting the timeout. Less than a millisecond left truncates to 0 and ends the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;  // a signal's flag is acted on later
        if (ready <= 0) break;
        char buf[1024];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        if (scanner.feed(std::string_view(buf, static_cast<std::size_t>(n)))) break;
    }
    // Runs after a timeout or read error too, so a half-received key still reaches the caller;
    // after DA1 nothing is pending.
    scanner.finish();
    outcome.replies = scanner.replies();
    outcome.input = scanner.take_input();
    return outcome;
}

}  // namespace tambrix
