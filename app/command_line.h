#pragma once
// The program's command line: one table of options, read left to right before anything starts.
// An option that a front end or the printer reads from the environment sets that variable, so
// the option wins over the variable and every reader sees the same setting.
//
//   tambrix [OPTION]... [COMMAND [ARGUMENT]...]
//
// The first argument that is not an option names a command; everything after it is the
// command's. The one command is run (app/run_command.h); without one the program runs its
// dialogue.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix {

enum class FrontendChoice {
    automatic,  // the terminal if there is one; otherwise the window where there is a display
    terminal,
    window,
};

struct CommandLine {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    FrontendChoice frontend = FrontendChoice::automatic;
    std::string directory;                                         // where to work; empty: here
    std::vector<std::pair<std::string, std::string>> environment;  // variables to set, in order
    std::vector<std::string> command;                              // the command and its arguments
    std::string error;  // Action::error: what is wrong, one line
};

CommandLine parse_command_line(const std::vector<std::string>& args);  // without argv[0]

std::string usage_text();
std::string version_text();

// 'text', for messages.
std::string in_quotes(std::string_view text);

// A whole number of digits only, at most most_digits of them, as a field of the dialogue takes
// them; false for anything else.
bool digits(std::string_view text, std::size_t most_digits, long& number);

// One option's line of a usage text: its synopsis, then its help from the given column, the
// help's further lines lined up under its first.
void append_option_help(std::string& s, const std::string& synopsis, const char* help,
                        std::size_t column);

// Help, version or error: writes it (usage on out; the error and a hint on err) and returns the
// exit code, 0 or 2. Returns -1 when the program is to run.
int report_command_line(const CommandLine& line, std::FILE* out, std::FILE* err);

// Sets the variables and changes to the directory. Returns 0, or 2 after telling err why.
int apply_command_line(const CommandLine& line, std::FILE* err);

// Which front end shows the program: as asked; by default the terminal when standard input is
// one (and TERM names a real terminal), else the window when there is a display, else the
// terminal, which then says why it cannot start.
FrontendChoice choose_frontend(FrontendChoice asked, bool stdin_is_terminal, const char* term,
                               const char* display, const char* wayland_display);

}  // namespace tambrix
