/*
 * Checks what terminal_options makes of a set of environment variables. The variables come from a
 * map and not from the process: with() puts it into the shared environment and passes lookup,
 * which answers from there. Each call replaces the whole map, so nothing set for one case leaks
 * into the next. Most tests then compare option fields, and those on bad values read the warnings
 * too.
 */
#include "frontends/terminal/terminal_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tambrix {
namespace {

std::map<std::string, std::string> environment;

// Null for a missing name, as getenv gives, which differs from a variable set to the empty string.
// The pointer leads into the map, so it holds only until the next with().
const char* lookup(const char* name) {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

TerminalOptions with(std::map<std::string, std::string> env) {
    environment = std::move(env);
    return terminal_options(lookup);
}

TEST(TerminalOptions, DefaultsForAnXterm) {
    const TerminalOptions o = with({{"TERM", "xterm-256color"}});
    EXPECT_EQ(o.decoder.esc_delay_ms, 50);
    EXPECT_FALSE(o.render.bright_background);
    EXPECT_FALSE(o.render.truecolor);
    EXPECT_FALSE(o.linux_console);
    EXPECT_TRUE(o.resize_window);
    EXPECT_TRUE(o.keylog_path.empty());
    EXPECT_TRUE(o.warnings.empty());
}

// The EGA's colours wherever COLORTERM says the terminal has them, unless told otherwise.
TEST(TerminalOptions, TruecolorFollowsColortermUnlessTold) {
    struct Case {
        const char* colorterm;
        const char* setting;
        bool want;
    };
    // Only "truecolor" and "24bit" count in COLORTERM; "yes" is passed over without a warning. A
    // setting wins both ways: "off" beats "24bit", and "1" works with COLORTERM unset.
    for (const Case& c :
         {Case{"truecolor", nullptr, true}, Case{"24bit", nullptr, true},
          Case{"truecolor", "0", false}, Case{"24bit", "off", false}, Case{nullptr, nullptr, false},
          Case{"yes", nullptr, false}, Case{nullptr, "1", true}, Case{"truecolor", "1", true}}) {
        std::map<std::string, std::string> env{{"TERM", "xterm-256color"}};
        // A null leaves the variable out of the map altogether rather than setting it empty.
        if (c.colorterm) env["COLORTERM"] = c.colorterm;
        if (c.setting) env["TAMBRIX_TRUECOLOR"] = c.setting;
        const TerminalOptions o = with(env);
        EXPECT_EQ(o.render.truecolor, c.want)
            << "COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)")
            << " TAMBRIX_TRUECOLOR=" << (c.setting ? c.setting : "(unset)");
        EXPECT_TRUE(o.warnings.empty());
    }
}

// The window may grow only where a terminal, not a multiplexer or the console, owns it.
TEST(TerminalOptions, WindowGrowsOnlyOnATerminalOfItsOwn) {
    struct Case {
        std::map<std::string, std::string> env;
        bool want;
    };
    // TERM alone does not decide: STY, set inside GNU screen, rules out growing even under a plain
    // "xterm", and "screen-256color" does so with neither TMUX nor STY set. TAMBRIX_RESIZE=0 turns
    // it off where the terminal would allow it.
    for (const Case& c :
         {Case{{{"TERM", "xterm-256color"}}, true}, Case{{{"TERM", "xterm-kitty"}}, false},
          Case{{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/d,1,0"}}, false},
          Case{{{"TERM", "screen-256color"}}, false},  // e.g. over ssh from tmux
          Case{{{"TERM", "xterm"}, {"STY", "1234.pts-0.host"}}, false},
          Case{{{"TERM", "linux"}}, false},
          Case{{{"TERM", "xterm"}, {"TAMBRIX_RESIZE", "0"}}, false}}) {
        // c.env is copied into with(), so it is still whole for the message. at() throws on a
        // missing key: a new case needs a TERM.
        EXPECT_EQ(with(c.env).resize_window, c.want) << c.env.at("TERM");
    }
}

TEST(TerminalOptions, EnvironmentVariables) {
    // The delay, bright background and key log differ from the defaults checked above, so a
    // variable that went unread would show.
    const TerminalOptions o = with({{"TERM", "xterm"},
                                    {"TAMBRIX_ESC_DELAY_MS", "120"},
                                    {"TAMBRIX_BRIGHT_BACKGROUND", "1"},
                                    {"TAMBRIX_TRUECOLOR", "1"},
                                    {"COLORTERM", "truecolor"},
                                    {"TAMBRIX_KEYLOG", "/tmp/keys.log"}});
    EXPECT_EQ(o.decoder.esc_delay_ms, 120);
    EXPECT_TRUE(o.render.bright_background);
    EXPECT_TRUE(o.render.truecolor);
    EXPECT_EQ(o.keylog_path, "/tmp/keys.log");
    EXPECT_TRUE(o.warnings.empty());
}

TEST(TerminalOptions, TerminalKindsChooseTheirQuirks) {
    EXPECT_TRUE(with({{"TERM", "linux"}}).render.linux_console);
    EXPECT_TRUE(with({{"TERM", "xterm-kitty"}}).render.bright_background);  // kitty does not blink
    // The kind of terminal only sets the default; an explicit 0 overrides it.
    EXPECT_FALSE(with({{"TERM", "xterm-kitty"}, {"TAMBRIX_BRIGHT_BACKGROUND", "0"}})
                     .render.bright_background);
}

TEST(TerminalOptions, BadValuesAreIgnoredWithAWarning) {
    const TerminalOptions o = with({{"TERM", "xterm"},
                                    {"TAMBRIX_ESC_DELAY_MS", "fast"},
                                    {"TAMBRIX_BRIGHT_BACKGROUND", "maybe"},
                                    {"TAMBRIX_TRUECOLOR", "2"},
                                    {"COLORTERM", "truecolor"}});
    EXPECT_EQ(o.decoder.esc_delay_ms, 50);
    EXPECT_FALSE(o.render.bright_background);
    // A rejected "2" counts as no setting at all, so the choice falls back to COLORTERM instead of
    // to false.
    EXPECT_TRUE(o.render.truecolor);  // as COLORTERM says
    // One warning for each of the three bad values, the delay's first; TERM and COLORTERM add
    // none.
    ASSERT_EQ(o.warnings.size(), 3u);
    EXPECT_NE(o.warnings[0].find("TAMBRIX_ESC_DELAY_MS=fast"), std::string::npos);
    // Too large a number falls back to 50 like a word does, while 0 is a valid delay and not taken
    // for unset.
    EXPECT_EQ(with({{"TAMBRIX_ESC_DELAY_MS", "99999"}}).decoder.esc_delay_ms, 50);
    EXPECT_EQ(with({{"TAMBRIX_ESC_DELAY_MS", "0"}}).decoder.esc_delay_ms, 0);
}

TEST(TerminalOptions, GraphicsMethodAndTmux) {
    // Without TAMBRIX_GRAPHICS the method stays none: nothing is chosen from TERM here.
    EXPECT_EQ(with({{"TERM", "xterm"}}).graphics, GraphicsMethod::none);
    EXPECT_FALSE(with({{"TERM", "xterm"}}).in_tmux);
    EXPECT_TRUE(with({{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}).in_tmux);
    EXPECT_EQ(with({{"TAMBRIX_GRAPHICS", "sixel"}}).graphics, GraphicsMethod::sixel);
    EXPECT_EQ(with({{"TAMBRIX_GRAPHICS", "braille"}}).graphics, GraphicsMethod::braille);
    const TerminalOptions bad = with({{"TAMBRIX_GRAPHICS", "ascii"}});
    EXPECT_EQ(bad.graphics, GraphicsMethod::none);
    ASSERT_EQ(bad.warnings.size(), 1u);
    // The whole text is compared, so a method added to or taken from the list in the message has
    // to be changed here as well.
    EXPECT_EQ(
        bad.warnings[0],
        "TAMBRIX_GRAPHICS=ascii ignored: expected kitty, sixel, quad, half, sextant or braille");
}

}  // namespace
}  // namespace tambrix
