/*
 * Checks a command line from its words to its effects. The words are parsed into a CommandLine,
 * which is then either reported, giving an exit code and text, or applied to the environment and
 * the working directory. Parsing and reporting are tested on tables of argument lists, with both
 * output streams caught in memory. The test that applies a line changes state of the whole
 * process, so it works in a temporary directory and clears its variable afterwards. The choice
 * between terminal and window is tested as a function of its five arguments.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/captured_output.h"
#include "tests/support/temp_dir.h"

namespace tambrix {
namespace {

// Closes each expected error message here, so the tables below give just the line that differs.
constexpr const char* hint = "Try 'tambrix --help' for more information.\n";

// What a command line does before anything starts: its exit code (-1: the program runs) and
// what it writes.
Outcome outcome_of(const CommandLine& line) {
    return capture_output(
        [&](std::FILE* out, std::FILE* err) { return report_command_line(line, out, err); });
}

using Environment = std::vector<std::pair<std::string, std::string>>;

TEST(CommandLine, ArgumentListsToExitCodesAndOutput) {
    struct Case {
        std::vector<std::string> args;
        int code;         // -1: runs
        std::string err;  // the whole of standard error
        bool usage;       // standard output is the usage
    };
    // The first word that settles the outcome wins, reading from the left: --help before --bogus
    // gives the usage and code 0, --bogus before --help gives code 2. The numbers 2001 and 5001
    // lie one past their limits, and after a bare -- even --help is read as a command.
    const Case cases[] = {
        {{}, -1, "", false},
        {{"--help"}, 0, "", true},
        {{"-h"}, 0, "", true},
        {{"--window", "--help", "--bogus"}, 0, "", true},  // help ends the reading
        {{"--bogus", "--help"}, 2, "tambrix: unknown option '--bogus'\n", false},
        {{"-x"}, 2, "tambrix: unknown option '-x'\n", false},
        {{"-hV"}, 2, "tambrix: unknown option '-hV'\n", false},
        {{"--window=yes"}, 2, "tambrix: option '--window' takes no value\n", false},
        {{"--graphics"},
         2,
         "tambrix: option '--graphics' needs a value: --graphics=METHOD\n",
         false},
        {{"-C"}, 2, "tambrix: option '-C' needs a value: -C DIR\n", false},
        {{"--directory="}, 2, "tambrix: --directory: no directory given\n", false},
        {{"--graphics=png"},
         2,
         "tambrix: --graphics: 'png' is not a method: kitty, sixel, quad, half, sextant, "
         "braille\n",
         false},
        {{"--esc-delay=2001"},
         2,
         "tambrix: --esc-delay: '2001' is not a number of milliseconds from 0 to 2000\n",
         false},
        {{"--esc-delay", "-5"},
         2,
         "tambrix: --esc-delay: '-5' is not a number of milliseconds from 0 to 2000\n",
         false},
        {{"--plot-hold=5001"},
         2,
         "tambrix: --plot-hold: '5001' is not a number of milliseconds from 0 to 5000\n",
         false},
        {{"--plot-hold=1e3"},
         2,
         "tambrix: --plot-hold: '1e3' is not a number of milliseconds from 0 to 5000\n",
         false},
        {{"--truecolor=maybe"}, 2, "tambrix: --truecolor: 'maybe' is neither yes nor no\n", false},
        {{"--printer="}, 2, "tambrix: --printer: no file, device or |COMMAND given\n", false},
        {{"--printer=| "}, 2, "tambrix: --printer: '|' is followed by no command\n", false},
        {{"walk"}, 2, "tambrix: unknown command 'walk'\n", false},
        {{"-C", "d", "Run"}, 2, "tambrix: unknown command 'Run'\n", false},
        {{"--", "--help"}, 2, "tambrix: unknown command '--help'\n", false},
        {{"--window", "-"}, 2, "tambrix: unknown command '-'\n", false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Outcome o = outcome_of(parse_command_line(c.args));
        EXPECT_EQ(o.code, c.code);
        // An empty err stands for nothing written at all, so the hint is expected just where there
        // is a message.
        EXPECT_EQ(o.err, c.err.empty() ? "" : c.err + hint);
        EXPECT_EQ(o.out, c.usage ? usage_text() : "");
    }
    const Outcome version = outcome_of(parse_command_line({"--version"}));
    EXPECT_EQ(version.code, 0);
    // A search with rfind from position 0 can match just at the start, so this is a test for the
    // prefix; the version number itself is left open.
    EXPECT_EQ(version.out.rfind("tambrix ", 0), 0u);
    EXPECT_EQ(version.out.back(), '\n');
    EXPECT_EQ(outcome_of(parse_command_line({"-V"})).out, version.out);
}

TEST(CommandLine, OptionsBecomeTheirVariablesAndTheFrontEnd) {
    struct Case {
        std::vector<std::string> args;
        Environment environment;
        FrontendChoice frontend;
        std::string directory;
    };
    // The environment is an ordered list that keeps repeats: --plot-hold=5000 and a later
    // --plot-hold=007 give two entries, the second normalised to 7. Words such as on, off and no
    // come out as 1 or 0.
    const Case cases[] = {
        {{"--window"}, {}, FrontendChoice::window, ""},
        {{"--window", "--terminal"}, {}, FrontendChoice::terminal, ""},  // the last one counts
        {{"--graphics=sixel", "--esc-delay", "0"},
         {{"TAMBRIX_GRAPHICS", "sixel"}, {"TAMBRIX_ESC_DELAY_MS", "0"}},
         FrontendChoice::automatic,
         ""},
        {{"--bright-background", "--truecolor=no"},
         {{"TAMBRIX_BRIGHT_BACKGROUND", "1"}, {"TAMBRIX_TRUECOLOR", "0"}},
         FrontendChoice::automatic,
         ""},
        {{"--bright-background=off", "--truecolor=on"},
         {{"TAMBRIX_BRIGHT_BACKGROUND", "0"}, {"TAMBRIX_TRUECOLOR", "1"}},
         FrontendChoice::automatic,
         ""},
        {{"--plot-hold=5000", "--esc-delay=2000", "--plot-hold=007"},
         {{"TAMBRIX_PLOT_HOLD_MS", "5000"},
          {"TAMBRIX_ESC_DELAY_MS", "2000"},
          {"TAMBRIX_PLOT_HOLD_MS", "7"}},
         FrontendChoice::automatic,
         ""},
        {{"--printer=|lp -o raw", "--printer", "/dev/usb/lp0"},
         {{"TAMBRIX_PRINTER", "|lp -o raw"}, {"TAMBRIX_PRINTER", "/dev/usb/lp0"}},
         FrontendChoice::automatic,
         ""},
        {{"-C", "data"}, {}, FrontendChoice::automatic, "data"},
        {{"-Cdata"}, {}, FrontendChoice::automatic, "data"},
        {{"--directory=my data", "--window"}, {}, FrontendChoice::window, "my data"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse_command_line(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(line.action, CommandLine::Action::run) << line.error;
        EXPECT_EQ(line.environment, c.environment);
        EXPECT_EQ(line.frontend, c.frontend);
        EXPECT_EQ(line.directory, c.directory);
    }
}

TEST(CommandLine, RunTakesEverythingAfterIt) {
    const CommandLine line =
        parse_command_line({"-C", "data", "run", "--history=a.hst", "--help", "-C", "x"});
    EXPECT_EQ(line.action, CommandLine::Action::run) << line.error;
    EXPECT_EQ(line.directory, "data");
    // The command keeps run as its first word and the rest unread, so the second -C does not
    // replace the directory and --help does not turn the action into help.
    EXPECT_EQ(line.command,
              (std::vector<std::string>{"run", "--history=a.hst", "--help", "-C", "x"}));
    EXPECT_NE(usage_text().find("\n  or:  tambrix [OPTION]... run --history=SERIES.hst"),
              std::string::npos);
}

TEST(CommandLine, ApplyingSetsTheVariablesOverTheEnvironmentAndChangesDirectory) {
    const TempDir dir;  // the current directory, and back at the end
    std::filesystem::create_directory("my data");
    // A value set beforehand shows that the option replaces it instead of giving way to it.
    setenv("TAMBRIX_ESC_DELAY_MS", "300", 1);
    const CommandLine line = parse_command_line({"--esc-delay=20", "-C", "my data"});
    EXPECT_EQ(apply_command_line(line, stderr), 0);
    EXPECT_STREQ(std::getenv("TAMBRIX_ESC_DELAY_MS"), "20");
    // The expected path is made canonical because the temporary directory may be reached through a
    // symbolic link, while the current directory is reported resolved.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path() / "my data"));
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("TAMBRIX_ESC_DELAY_MS");

    // The working directory is now the new, empty "my data", so the relative name "none" cannot
    // exist there.
    const Outcome o = capture_output([](std::FILE*, std::FILE* err) {
        return apply_command_line(parse_command_line({"--directory=none"}), err);
    });
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err,
              std::string("tambrix: cannot work in 'none': No such file or directory\n") + hint);
}

TEST(CommandLine, TheTerminalWhereThereIsOneElseTheWindowWhereThereIsADisplay) {
    using F = FrontendChoice;
    struct Case {
        F asked;
        bool tty;
        const char *term, *display, *wayland;
        F chosen;
    };
    // An explicit choice wins whatever the surroundings. Otherwise the terminal needs a tty and a
    // TERM that is set and not "dumb"; failing that, a non-empty display of either kind gives the
    // window, and with neither the answer is the terminal again. An empty display string counts as
    // no display.
    for (const Case& c : {
             Case{F::automatic, true, "xterm", ":0", nullptr, F::terminal},
             Case{F::automatic, false, "xterm", ":0", nullptr, F::window},
             Case{F::automatic, false, nullptr, nullptr, "wayland-0", F::window},
             Case{F::automatic, true, "dumb", ":0", nullptr, F::window},
             Case{F::automatic, true, nullptr, ":0", nullptr, F::window},
             Case{F::automatic, false, "xterm", "", "", F::terminal},  // it says why it cannot
             Case{F::automatic, false, nullptr, nullptr, nullptr, F::terminal},
             Case{F::window, true, "xterm", nullptr, nullptr, F::window},
             Case{F::terminal, false, nullptr, ":0", nullptr, F::terminal},
         }) {
        // Null pointers are shown as "-", since streaming a null char pointer is undefined.
        EXPECT_EQ(choose_frontend(c.asked, c.tty, c.term, c.display, c.wayland), c.chosen)
            << int(c.asked) << " tty " << c.tty << " TERM " << (c.term ? c.term : "-")
            << " DISPLAY " << (c.display ? c.display : "-");
    }
}

TEST(CommandLine, UsageNamesEveryOptionWithinEightyColumns) {
    const std::string usage = usage_text();
    for (const char* option :
         {"--help", "--version", "--window", "--terminal", "--directory=DIR", "--graphics=METHOD",
          "--bright-background[=WHEN]", "--truecolor[=WHEN]", "--esc-delay=MS", "--plot-hold=MS",
          "--printer=DEST", "-C, ", "-h, ", "-V, "}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    std::size_t start = 0;
    // Walks the text line by line. The ASSERT also demands a newline at the end of the last line,
    // and it stops the test before npos could enter the arithmetic. The width leaves the newline
    // out, so a line of exactly 80 characters passes.
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

}  // namespace
}  // namespace tambrix
