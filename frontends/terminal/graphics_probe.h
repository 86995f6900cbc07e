#pragma once
// How the terminal can show the graphics screen, asked once at start: one burst of queries with
// DA1 last, as the sentinel every terminal answers. The replies are parsed apart from any keys
// typed meanwhile, which go on to the key decoder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix {

enum class GraphicsMethod {
    none,     // not chosen (or not forced)
    kitty,    // kitty's graphics protocol
    sixel,    // DEC sixel
    quad,     // quadrant cells, the fallback
    half,     // half-block cells (the Linux console)
    sextant,  // sextant cells
    braille,  // braille cells
};

const char* graphics_method_name(GraphicsMethod method);
// The names TAMBRIX_GRAPHICS takes: kitty, sixel, quad, half, sextant, braille.
std::optional<GraphicsMethod> parse_graphics_method(std::string_view name);
// Those names in order, joined by ", ", the last by `before_last` ("kitty, ..., sextant or
// braille" for " or ").
std::string graphics_method_names(const char* before_last = ", ");
bool is_bitmap_method(GraphicsMethod method);

struct GraphicsReplies {
    bool da1 = false;  // the sentinel arrived: every earlier reply is in
    std::vector<int> da1_params;
    bool kitty_ok = false;
    std::string version;                            // XTVERSION, e.g. "XTerm(379)" or "tmux 3.3a"
    int sixel_max_width = 0, sixel_max_height = 0;  // XTSMGRAPHICS geometry, when it succeeded
    int cell_width = 0, cell_height = 0;            // pixels, from CSI 16 t
};

// Kitty query (id 31), XTVERSION, XTSMGRAPHICS geometry, cell size in pixels, DA1.
std::string graphics_query();

class ReplyScanner {
public:
    // Takes bytes read after the query; true once DA1 has arrived.
    bool feed(std::string_view bytes);
    // No more replies will be waited for: an unfinished sequence is input after all.
    void finish();
    const GraphicsReplies& replies() const { return replies_; }
    // The bytes that were not replies, in the order they came.
    std::string take_input();

private:
    GraphicsReplies replies_;
    std::string pending_;
    std::string input_;
};

struct GraphicsEnvironment {
    bool linux_console = false;  // TERM=linux: queries might print as text
    bool in_tmux = false;        // TMUX is set
    GraphicsMethod forced = GraphicsMethod::none;
};

// Whether a query burst is worth sending: never on the Linux console; inside tmux, or when a
// cell method is forced, the answers would change nothing.
bool graphics_query_wanted(const GraphicsEnvironment& env);
// Forced method; half blocks on the Linux console; cells inside tmux (which swallows images);
// kitty graphics when the query was answered OK; sixel when DA1 has attribute 4; cells otherwise.
GraphicsMethod choose_graphics_method(const GraphicsEnvironment& env,
                                      const GraphicsReplies& replies);

struct ProbeOutcome {
    GraphicsReplies replies;
    std::string input;  // keys typed during the probe
};

// Sends the burst to the terminal on fd and reads replies until DA1 or timeout_ms have passed.
ProbeOutcome graphics_probe(int fd, int timeout_ms = 200);

}  // namespace tambrix
