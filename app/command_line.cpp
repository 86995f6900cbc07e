/*
 * Turns the argument list into a CommandLine value and acts on it in later, separate steps.
 * parse_command_line walks the arguments against the options table, where read_option finds the
 * row and the row's check turns the value into an environment setting. Parsing changes nothing in
 * the process: report_command_line first deals with help, version and errors, and
 * apply_command_line then sets the variables and the directory. usage_text is built from the same
 * table, so a new row shows up in the parser and in the help together.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/option_parser.h"
#include "frontends/terminal/graphics_probe.h"
#include "frontends/terminal/terminal_options.h"
#include "host/setting_switch.h"
#include "plots/plot_hold.h"

#ifndef TAMBRIX_VERSION
// Has to be a string literal, since version_text joins it to its neighbours at compile time.
#define TAMBRIX_VERSION "unknown"
#endif

namespace tambrix {
namespace {

// What parse_command_line does with a row. The variable and check columns are used for
// Effect::variable alone.
enum class Effect { help, version, window, terminal, directory, variable };

// Turns an option's value into its variable's setting, or says why it cannot.
using Check = bool (*)(std::string_view value, std::string& setting, std::string& why);

// A row with Effect::variable needs a variable, a check and a Takes other than nothing, because
// the parser uses all three without a null test. A row that takes a value or a switch needs a
// value_name, which synopsis appends.
struct Option {
    const char* name;  // the long form, without its dashes
    char letter;       // the short form, or 0
    Takes takes;
    Effect effect;
    const char* value_name;  // as the usage shows the value
    const char* variable;    // Effect::variable: the environment variable it sets
    Check check;
    const char* help;
};

// Nine digits at most keep the number within a long before it is compared with max. The setting is
// written afresh from the number, so "0050" becomes "50"; on failure it is left alone.
bool milliseconds(std::string_view value, long max, std::string& setting, std::string& why) {
    long ms = 0;
    if (!digits(value, 9, ms) || ms > max) {
        why =
            in_quotes(value) + " is not a number of milliseconds from 0 to " + std::to_string(max);
        return false;
    }
    setting = std::to_string(ms);
    return true;
}

// The ranges the terminal's Esc decoder and the simulation's plot hold accept.
bool check_esc_delay(std::string_view value, std::string& setting, std::string& why) {
    return milliseconds(value, max_esc_delay_ms, setting, why);
}
bool check_plot_hold(std::string_view value, std::string& setting, std::string& why) {
    return milliseconds(value, plot_hold_most_ms, setting, why);
}

// Whatever spelling parse_switch accepts, the variable gets "1" or "0". An option given without a
// value arrives here as "yes".
bool check_switch(std::string_view value, std::string& setting, std::string& why) {
    const std::optional<bool> on = parse_switch(value);
    if (!on) {
        why = in_quotes(value) + " is neither yes nor no";
        return false;
    }
    setting.assign(
        1, *on ? '1' : '0');  // one character: GCC 12 warns wrongly at -O3 on assigning a literal
    return true;
}

// The parse serves only as a test: the variable gets the text as typed, and its reader parses it
// again.
bool check_graphics(std::string_view value, std::string& setting, std::string& why) {
    if (parse_graphics_method(value)) {
        setting = value;
        return true;
    }
    why = in_quotes(value) + " is not a method: " + graphics_method_names();
    return false;
}

bool check_printer(std::string_view value, std::string& setting, std::string& why) {
    if (value.empty()) {
        why = "no file, device or |COMMAND given";
        return false;
    }
    // Covers a bare "|" too, since a search from position 1 finds nothing there. "|  " is refused
    // and "|cat" passes; whether the command or file works is not tried here.
    if (value[0] == '|' && value.find_first_not_of(" \t", 1) == std::string_view::npos) {
        why = "'|' is followed by no command";
        return false;
    }
    setting = value;
    return true;
}

// clang-format off
constexpr Option options[] = {
    {"help",              'h', Takes::nothing, Effect::help,      nullptr,  nullptr,                     nullptr,
     "show this help and exit"},
    {"version",           'V', Takes::nothing, Effect::version,   nullptr,  nullptr,                     nullptr,
     "show the name and version and exit"},
    {"window",            0,   Takes::nothing, Effect::window,    nullptr,  nullptr,                     nullptr,
     "show the program in a window of its own"},
    {"terminal",          0,   Takes::nothing, Effect::terminal,  nullptr,  nullptr,                     nullptr,
     "show it in this terminal (the default there)"},
    {"directory",         'C', Takes::value,   Effect::directory, "DIR",    nullptr,                     nullptr,
     "work in DIR: the file chooser lists it, and\nthe files are written there"},
    {"graphics",          0,   Takes::value,   Effect::variable,  "METHOD", "TAMBRIX_GRAPHICS",          check_graphics,
     "how a terminal shows the plots: kitty, sixel,\nquad, half, sextant or braille"},
    {"bright-background", 0,   Takes::switch_, Effect::variable,  "WHEN",   "TAMBRIX_BRIGHT_BACKGROUND", check_switch,
     "attribute bit 7 brightens the background\ninstead of blinking"},
    {"truecolor",         0,   Takes::switch_, Effect::variable,  "WHEN",   "TAMBRIX_TRUECOLOR",         check_switch,
     "exact EGA colours, where the terminal's\nCOLORTERM says truecolor"},
    {"esc-delay",         0,   Takes::value,   Effect::variable,  "MS",     "TAMBRIX_ESC_DELAY_MS",      check_esc_delay,
     "how long a lone Esc waits in a terminal\n(0-2000, default 50)"},
    {"plot-hold",         0,   Takes::value,   Effect::variable,  "MS",     "TAMBRIX_PLOT_HOLD_MS",      check_plot_hold,
     "how long each plot stays up in a simulation\nwithout pauses (0-5000, default 100)"},
    {"printer",           0,   Takes::value,   Effect::variable,  "DEST",   "TAMBRIX_PRINTER",           check_printer,
     "where screen prints go: a file or device, or\n|COMMAND to pipe each print to"},
};
// clang-format on

// "-C, --directory=DIR" and the like: the usage's left column.
std::string synopsis(const Option& o) {
    // Four blanks stand in for "-C, ", so the long names line up whether or not a row has a
    // letter.
    std::string s = o.letter ? std::string("-") + o.letter + ", " : "    ";
    s += "--";
    s += o.name;
    if (o.takes == Takes::value) s += std::string("=") + o.value_name;
    if (o.takes == Takes::switch_) s += std::string("[=") + o.value_name + "]";
    return s;
}

// Takes its own copy of the line, so the parser can return the result directly; options read so
// far stay in it, but the error action keeps the program from running.
CommandLine failed(CommandLine line, std::string why) {
    line.action = CommandLine::Action::error;
    line.error = std::move(why);
    return line;
}

}  // namespace

// Reads left to right, and the last of two equal options wins: the front end and directory are
// overwritten, and the variables are set in order. Help and version return at once, so whatever
// follows them is not looked at.
CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Steps over the "--" itself, so the word after it is the command.
            ++i;
            break;
        }
        // An empty argument, a lone "-" or a plain word ends the options. This also meets
        // read_option's condition of a dash and a second character.
        if (arg.size() < 2 || arg[0] != '-') break;  // the command

        ReadOption<Option> read;
        std::string why;
        // When the value is the next argument, read_option moves i onto it, and the loop's step
        // then passes it.
        if (!read_option(options, args, i, read, why)) return failed(line, why);
        const Option* option = read.row;
        const std::string& shown = read.shown;
        const std::optional<std::string>& value = read.value;

        switch (option->effect) {
            case Effect::help: line.action = CommandLine::Action::help; return line;
            case Effect::version: line.action = CommandLine::Action::version; return line;
            case Effect::window: line.frontend = FrontendChoice::window; break;
            case Effect::terminal: line.frontend = FrontendChoice::terminal; break;
            case Effect::directory:
                // The row takes a value, so read_option has filled `value` or failed; it can still
                // be empty, as after "--directory=".
                if (value->empty()) return failed(line, shown + ": no directory given");
                line.directory = *value;
                break;
            case Effect::variable: {
                std::string setting;
                // `value` is set for these rows: each takes a value or is a switch, which reads
                // "yes" without one.
                if (!option->check(*value, setting, why)) return failed(line, shown + ": " + why);
                line.environment.emplace_back(option->variable, setting);
                break;
            }
        }
    }
    // When the options use up the arguments, i equals their count and the command is empty, which
    // means the dialogue.
    line.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // The command reads its own arguments.
    if (!line.command.empty() && line.command[0] != "run") {
        return failed(line, "unknown command '" + line.command[0] + "'");
    }
    return line;
}

std::string usage_text() {
    std::string s =
        "Usage: tambrix [OPTION]...\n"
        "  or:  tambrix [OPTION]... run --history=SERIES.hst --startup=K --seed=S\n"
        "         --permutations=N --results=OUT.sav [--pictures=DIR] [--quiet] [--force]\n"
        "Fits an exponentially weighted moving average to a time-ordered series by least\n"
        "squares and judges its weight by a permutation simulation, in full-screen text\n"
        "windows and VGA plots: in this terminal, or in a window of its own.\n"
        "With run, a whole generating run from the command line, without the screen: it\n"
        "writes the results file (with --pictures also the plots as PNG files) that the\n"
        "dialogue writes for those answers; 'tambrix run --help' lists its options.\n"
        "\n"
        "Options:\n";
    // The widest left part, "--bright-background[=WHEN]" with its indent, takes 32 characters,
    // which leaves two blanks before the help.
    constexpr std::size_t column = 34;
    for (const Option& o : options) {
        append_option_help(s, "  " + synopsis(o), o.help, column);
    }
    s += "\n"
         "WHEN is yes or no (or on/off, 1/0); without it, yes. An option wins over its\n"
         "environment variable. Keys, files and the environment: see tambrix(1).\n";
    return s;
}

std::string in_quotes(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

// Leading zeros count towards most_digits, and signs and blanks are refused. The caller must pick
// a most_digits that fits a long. On failure `number` may hold part of the value: "12x" leaves 12.
bool digits(std::string_view text, std::size_t most_digits, long& number) {
    if (text.empty() || text.size() > most_digits) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

void append_option_help(std::string& s, const std::string& synopsis, const char* help,
                        std::size_t column) {
    // A synopsis as wide as the column or wider still gets one blank, so it never runs into its
    // help.
    s += synopsis + std::string(column > synopsis.size() ? column - synopsis.size() : 1, ' ');
    for (const char* c = help; *c; ++c) {
        s += *c;
        if (*c == '\n') s += std::string(column, ' ');
    }
    s += '\n';
}

std::string version_text() {
    return "tambrix " TAMBRIX_VERSION
           "\n"
           "TAMBRIX.EXE (VGA) version 9211 on an emulated PC, for Linux terminals and desktops.\n";
}

int report_command_line(const CommandLine& line, std::FILE* out, std::FILE* err) {
    switch (line.action) {
        case CommandLine::Action::run: return -1;
        case CommandLine::Action::help: std::fputs(usage_text().c_str(), out); return 0;
        case CommandLine::Action::version: std::fputs(version_text().c_str(), out); return 0;
        case CommandLine::Action::error:
            std::fprintf(err, "tambrix: %s\nTry 'tambrix --help' for more information.\n",
                         line.error.c_str());
            return 2;
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler can
    // warn when an Action is added without a case.
    return 2;
}

int apply_command_line(const CommandLine& line, std::FILE* err) {
    // The last argument makes setenv overwrite, so an option beats the inherited variable. Call
    // this before other threads start, since setenv is not safe beside a getenv in another thread.
    for (const auto& [name, value] : line.environment) setenv(name.c_str(), value.c_str(), 1);
    // Relative paths used later, a command's own file names among them, count from this directory.
    if (!line.directory.empty() && chdir(line.directory.c_str()) != 0) {
        std::fprintf(err,
                     "tambrix: cannot work in '%s': %s\nTry 'tambrix --help' for more "
                     "information.\n",
                     line.directory.c_str(), std::strerror(errno));
        return 2;
    }
    return 0;
}

// An empty variable counts as unset. With input from a pipe and DISPLAY set to ":0" the answer is
// the window; with TERM "dumb" and no display it is the terminal.
FrontendChoice choose_frontend(FrontendChoice asked, bool stdin_is_terminal, const char* term,
                               const char* display, const char* wayland_display) {
    if (asked != FrontendChoice::automatic) return asked;
    const bool real_terminal =
        stdin_is_terminal && term != nullptr && *term != 0 && std::strcmp(term, "dumb") != 0;
    if (real_terminal) return FrontendChoice::terminal;
    const bool desktop = (display != nullptr && *display != 0) ||
                         (wayland_display != nullptr && *wayland_display != 0);
    return desktop ? FrontendChoice::window : FrontendChoice::terminal;
}

}  // namespace tambrix
