/*
 * Tests the terminal graphics probe from its parts up to the whole: the query burst, the scanner
 * that parts replies from typing, the choice of a drawing method, and last a timed run over a
 * pseudo-terminal. A scanner is fed one read after another, then told to finish, and then asked
 * for its replies and leftover input. The reply strings at the top feed the scanner, choice and
 * probe tests alike, so editing one changes what several tables must expect.
 */
#include "frontends/terminal/graphics_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/frontends/terminal/pseudo_terminal.h"

namespace tambrix {
namespace {

// The replies measured from each terminal, in the order they answer the burst.
const std::string xterm_vt340 =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?2;0;800;500S\x1b[?63;1;2;4;6;9;15;16;22;28c";
// No 4 among the attributes, and the size reply is a bare status 3, so the tables expect zero
// sixel dimensions and the quad method.
const std::string xterm_plain =
    "\x1bP>|XTerm(379)\x1b\\\x1b[?2;3S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// The attribute list ends in an empty parameter, which the scanner reports as -1. The cell size
// reply puts height before width, so 20;9 becomes width 9 and height 20.
const std::string kitty = "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;20;9t\x1b[?62;c";
const std::string vte = "\x1b[?1;1S\x1b[?65;1;9c";
const std::string tmux = "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c";

TEST(GraphicsQuery, OneBurstWithDa1Last) {
    // Replies come in the order of the requests, so once the answer to the closing \x1b[c arrives,
    // no earlier reply is still on its way.
    EXPECT_EQ(graphics_query(),
              "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q\x1b[?2;1;0S\x1b[16t\x1b[c");
}

TEST(ReplyScanner, RepliesOfEachTerminal) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        // The rows fill this by position, ending in sixel width, sixel height, cell width, cell
        // height. Reordering those four in GraphicsReplies would still compile and silently swap
        // the expectations.
        GraphicsReplies want;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"xterm -ti vt340",
         {xterm_vt340},
         {true, {63, 1, 2, 4, 6, 9, 15, 16, 22, 28}, false, "XTerm(379)", 800, 500, 0, 0},
         ""},
        {"xterm",
         {xterm_plain},
         {true, {64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}, false, "XTerm(379)", 0, 0, 0, 0},
         ""},
        {"kitty", {kitty}, {true, {62, -1}, true, "kitty(0.26.5)", 0, 0, 9, 20}, ""},
        {"VTE", {vte}, {true, {65, 1, 9}, false, "", 0, 0, 0, 0}, ""},
        {"tmux", {tmux}, {true, {1, 2}, false, "tmux 3.3a", 0, 0, 0, 0}, ""},
        // Replies cut anywhere by the reads are put back together.
        {"split",
         {"\x1b_Gi=31;O", "K\x1b", "\\\x1b[6;2", "0;9t\x1b[?6", "2;c"},
         {true, {62, -1}, true, "", 0, 0, 9, 20},
         ""},
        // Keys typed meanwhile stay, in order; what comes after DA1 is typing too.
        {"keys between",
         {"x\x1b_Gi=31;OK\x1b\\\x1b[A\xc3\xa9", "\x1b[?62;cq\x1b"},
         {true, {62, -1}, true, "", 0, 0, 0, 0},
         "x\x1b[A\xc3\xa9q\x1b"},
        // A secondary DA (">") is no sentinel; a kitty error is no OK.
        {"not the sentinel",
         {"\x1b[>1;10;0c\x1b_Gi=31;EINVAL:bad\x1b\\"},
         {false, {}, false, "", 0, 0, 0, 0},
         "\x1b[>1;10;0c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyScanner scanner;
        bool done = false;
        // Only the result of the last read is kept. In "keys between" that read holds DA1 followed
        // by typing, and feed() must still return true.
        for (const std::string& r : c.reads) done = scanner.feed(r);
        // Must come before take_input(): it ends the wait for more bytes, so a sequence still
        // incomplete counts as typing.
        scanner.finish();
        const GraphicsReplies& got = scanner.replies();
        EXPECT_EQ(done, c.want.da1);
        EXPECT_EQ(got.da1, c.want.da1);
        EXPECT_EQ(got.da1_params, c.want.da1_params);
        EXPECT_EQ(got.kitty_ok, c.want.kitty_ok);
        EXPECT_EQ(got.version, c.want.version);
        EXPECT_EQ(got.sixel_max_width, c.want.sixel_max_width);
        EXPECT_EQ(got.sixel_max_height, c.want.sixel_max_height);
        EXPECT_EQ(got.cell_width, c.want.cell_width);
        EXPECT_EQ(got.cell_height, c.want.cell_height);
        EXPECT_EQ(scanner.take_input(), c.input);
    }
}

TEST(ReplyScanner, AnUnfinishedSequenceIsInputWhenTimeIsUp) {
    ReplyScanner scanner;
    // These four bytes could still grow into a DA1 reply, so only finish() settles that they are
    // input, and they come back unchanged.
    EXPECT_FALSE(scanner.feed("\x1b[?6"));
    scanner.finish();
    EXPECT_EQ(scanner.take_input(), "\x1b[?6");
}

// Leaves out finish() and the leftover input, since the choice depends on complete replies alone.
GraphicsReplies replies_of(const std::string& bytes) {
    ReplyScanner scanner;
    scanner.feed(bytes);
    return scanner.replies();
}

TEST(GraphicsMethodChoice, ByEnvironmentAndReplies) {
    struct Case {
        const char* name;
        GraphicsEnvironment env;
        std::string replies;
        GraphicsMethod want;
    };
    const GraphicsEnvironment plain{};
    // The fields are, in order: on the Linux console, inside tmux, and the forced method, where
    // none forces nothing.
    const GraphicsEnvironment console{true, false, GraphicsMethod::none};
    const GraphicsEnvironment in_tmux{false, true, GraphicsMethod::none};
    // A forced method beats both the surroundings and the replies. Without one, tmux gives quad
    // even when DA1 lists 4, whether it is known from the environment or from its version reply.
    // Parameters are compared whole, so 42 does not count as 4.
    for (const Case& c : {
             Case{"xterm -ti vt340", plain, xterm_vt340, GraphicsMethod::sixel},
             Case{"xterm", plain, xterm_plain, GraphicsMethod::quad},
             Case{"kitty", plain, kitty, GraphicsMethod::kitty},
             Case{"VTE", plain, vte, GraphicsMethod::quad},
             Case{"tmux by XTVERSION", plain, "\x1bP>|tmux 3.4\x1b\\\x1b[?1;2;4c",
                  GraphicsMethod::quad},
             Case{"tmux by TMUX", in_tmux, xterm_vt340, GraphicsMethod::quad},
             Case{"42 is not 4", plain, "\x1b[?62;42;22c", GraphicsMethod::quad},
             Case{"4 last", plain, "\x1b[?62;22;4c", GraphicsMethod::sixel},
             Case{"no answer", plain, "", GraphicsMethod::quad},
             Case{"Linux console", console, "", GraphicsMethod::half},
             Case{"forced braille",
                  {false, false, GraphicsMethod::braille},
                  kitty,
                  GraphicsMethod::braille},
             Case{"forced sixel in tmux",
                  {false, true, GraphicsMethod::sixel},
                  tmux,
                  GraphicsMethod::sixel},
             Case{"forced quad on the console",
                  {true, false, GraphicsMethod::quad},
                  "",
                  GraphicsMethod::quad},
         }) {
        EXPECT_EQ(choose_graphics_method(c.env, replies_of(c.replies)), c.want) << c.name;
    }
}

TEST(GraphicsMethodChoice, QueriesOnlyWhereTheyCanChangeSomething) {
    EXPECT_TRUE(graphics_query_wanted({}));
    EXPECT_FALSE(graphics_query_wanted({true, false, GraphicsMethod::none}));  // may print APC text
    // Forcing a pixel method does not lift the ban on the console, whereas inside tmux it brings
    // the query back.
    EXPECT_FALSE(graphics_query_wanted({true, false, GraphicsMethod::sixel}));
    EXPECT_FALSE(graphics_query_wanted({false, true, GraphicsMethod::none}));  // tmux: cells anyway
    EXPECT_TRUE(graphics_query_wanted({false, true, GraphicsMethod::kitty}));  // for the pixel size
    EXPECT_FALSE(graphics_query_wanted({false, false, GraphicsMethod::half}));
}

TEST(GraphicsMethodNames, ParseAndName) {
    for (const char* name : {"kitty", "sixel", "quad", "half", "sextant", "braille"}) {
        const auto m = parse_graphics_method(name);
        // Stops here on a failed parse, because the next line dereferences the optional.
        ASSERT_TRUE(m.has_value()) << name;
        EXPECT_STREQ(graphics_method_name(*m), name);
    }
    // Matching is case-sensitive, and an unknown name gives an empty optional, not a default
    // method.
    EXPECT_FALSE(parse_graphics_method("Sixel").has_value());
    EXPECT_FALSE(parse_graphics_method("").has_value());
}

// The probe on a real (pseudo) terminal: the burst goes out, the replies come back through the
// line discipline, and a terminal that never answers costs about 200 ms.
TEST(GraphicsProbe, OnAPseudoTerminal) {
    using clock = std::chrono::steady_clock;
    struct Case {
        const char* name;
        std::string answer;
        bool answered;
        std::string input;
    };
    // The "j" ahead of the replies stands for a key typed early; the probe must hand it back in
    // outcome.input.
    for (const Case& c : {Case{"xterm answers", "j" + xterm_vt340, true, "j"},
                          Case{"silent", "", false, ""}, Case{"only keys", "abc", false, "abc"}}) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        const int fd = pty.open_slave();
        ASSERT_GE(fd, 0);
        // The answer is sent before the probe starts, so a probe that flushed pending input while
        // changing terminal modes would lose it and fail here.
        pty.type(c.answer);
        const auto start = clock::now();
        const ProbeOutcome outcome = graphics_probe(fd, 200);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        EXPECT_EQ(outcome.replies.da1, c.answered);
        EXPECT_EQ(outcome.input, c.input);
        if (c.answered) {
            // Well under the 200 ms limit, which proves that the probe returned on DA1 and did not
            // sit out the timeout.
            EXPECT_LT(ms, 150);
            EXPECT_EQ(outcome.replies.version, "XTerm(379)");
        } else {
            // Allows 10 ms for timer rounding below the limit, and the upper bound leaves room for
            // a slow machine.
            EXPECT_GE(ms, 190);
            EXPECT_LT(ms, 1000);
        }
        std::string sent;
        // The DA1 request ends the burst, so reading up to it collects the whole query, and the
        // comparison also catches stray bytes written before it.
        EXPECT_TRUE(pty.read_until(sent, "\x1b[c", 1000));
        EXPECT_EQ(sent, graphics_query());
    }
}

}  // namespace
}  // namespace tambrix
