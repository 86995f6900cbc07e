// TAMBRIX: the program's entry. Reads the command line, starts the front end that shows the run,
// and runs it; the run itself knows nothing of what shows it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_command.h"
#include "dialogue/run_driver.h"
#include "frontends/terminal/terminal_frontend.h"
#include "frontends/window/window_module.h"
#include "host/host_printer.h"
#include "pc/printer_sink.h"

int main(int argc, char** argv) {
    using namespace tambrix;
    const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
    const CommandLine line = parse_command_line(args);
    if (const int status = report_command_line(line, stdout, stderr); status >= 0) return status;
    if (const int status = apply_command_line(line, stderr); status != 0) return status;
    // A command runs without the screen: no front end starts.
    if (!line.command.empty()) {
        return run_command({line.command.begin() + 1, line.command.end()}, stdout, stderr);
    }
    const bool on_terminal = isatty(STDIN_FILENO) == 1;
    const FrontendChoice frontend =
        choose_frontend(line.frontend, on_terminal, std::getenv("TERM"), std::getenv("DISPLAY"),
                        std::getenv("WAYLAND_DISPLAY"));
    int status = 0;
    if (frontend == FrontendChoice::window) {
        const WindowOpening opening = window_module_start();
        // A window asked for by name that has no display to open on is not replaced by the
        // terminal; a window that cannot be loaded is, where there is a terminal.
        const bool explicit_window = line.frontend == FrontendChoice::window;
        if (opening == WindowOpening::no_window && explicit_window) return 2;
        if (opening != WindowOpening::opened) {
            const char* term = std::getenv("TERM");
            if (!on_terminal || term == nullptr || *term == 0 || std::strcmp(term, "dumb") == 0) {
                std::fputs("tambrix: no terminal and no window to show the program in\n", stderr);
                return 2;
            }
            std::fputs("tambrix: running in the terminal instead\n", stderr);
            status = terminal_start();
        }
    } else {
        status = terminal_start();
    }
    if (status != 0) return status;
    // After the front end: the list of prints made, written at exit, must follow its restore.
    pc_attach_printer(host_printer());
    return run_tambrix();
}
