/*
 * Runs the options parser against a made-up environment, so the results do not depend on the shell
 * the tests run in. Each case passes its variables to a helper, which stores them in one shared
 * map and hands the parser a lookup function reading that map. The checks then cover defaults,
 * overrides, terminal-specific choices and the warnings left by rejected values.
 */
#include "platform/terminal/terminal_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tambrix {
namespace {

std::map<std::string, std::string> environment;

// Like getenv, gives null for an unset name. The pointer goes into the map's own string, so it
// holds only until the next case replaces the map.
const char* lookup(const char* name) {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

TerminalOptions with(std::map<std::string, std::string> env) {
    // Replaces the whole map, so no variable carries over from an earlier call.
    environment = std::move(env);
    return terminal_options(lookup);
}

TEST(TerminalOptions, DefaultsForAnXterm) {
    const TerminalOptions o = with({{"TERM", "xterm-256color"}});
    EXPECT_EQ(o.decoder.esc_delay_ms, 50);
    EXPECT_FALSE(o.render.bright_background);
    EXPECT_FALSE(o.render.truecolor);
    EXPECT_FALSE(o.linux_console);
    EXPECT_TRUE(o.keylog_path.empty());
    EXPECT_TRUE(o.warnings.empty());
}

TEST(TerminalOptions, EnvironmentVariables) {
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
    // An explicit 0 overrides what the terminal kind alone would turn on.
    EXPECT_FALSE(with({{"TERM", "xterm-kitty"}, {"TAMBRIX_BRIGHT_BACKGROUND", "0"}})
                     .render.bright_background);
}

TEST(TerminalOptions, BadValuesAreIgnoredWithAWarning) {
    const TerminalOptions o = with({{"TERM", "xterm"},
                                    {"TAMBRIX_ESC_DELAY_MS", "fast"},
                                    {"TAMBRIX_BRIGHT_BACKGROUND", "maybe"},
                                    {"TAMBRIX_TRUECOLOR", "1"}});
    EXPECT_EQ(o.decoder.esc_delay_ms, 50);
    EXPECT_FALSE(o.render.bright_background);
    EXPECT_FALSE(o.render.truecolor);  // COLORTERM does not say the terminal can
    // One warning each for the delay, the background and the truecolor request; asserted first
    // because the next check indexes the list.
    ASSERT_EQ(o.warnings.size(), 3u);
    EXPECT_NE(o.warnings[0].find("TAMBRIX_ESC_DELAY_MS=fast"), std::string::npos);
    // A number can still be refused: 99999 falls back to 50, while 0 is accepted as a real delay.
    EXPECT_EQ(with({{"TAMBRIX_ESC_DELAY_MS", "99999"}}).decoder.esc_delay_ms, 50);
    EXPECT_EQ(with({{"TAMBRIX_ESC_DELAY_MS", "0"}}).decoder.esc_delay_ms, 0);
}

TEST(TerminalOptions, GraphicsMethodAndTmux) {
    EXPECT_EQ(with({{"TERM", "xterm"}}).graphics, GraphicsMethod::none);
    EXPECT_FALSE(with({{"TERM", "xterm"}}).in_tmux);
    EXPECT_TRUE(with({{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}).in_tmux);
    EXPECT_EQ(with({{"TAMBRIX_GRAPHICS", "sixel"}}).graphics, GraphicsMethod::sixel);
    EXPECT_EQ(with({{"TAMBRIX_GRAPHICS", "braille"}}).graphics, GraphicsMethod::braille);
    const TerminalOptions bad = with({{"TAMBRIX_GRAPHICS", "ascii"}});
    EXPECT_EQ(bad.graphics, GraphicsMethod::none);
    // Exactly one, so the missing TERM adds no warning of its own.
    ASSERT_EQ(bad.warnings.size(), 1u);
    EXPECT_NE(bad.warnings[0].find("TAMBRIX_GRAPHICS=ascii ignored"), std::string::npos);
}

}  // namespace
}  // namespace tambrix
