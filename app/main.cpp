// TAMBRIX: the program's entry. Reads the command line, starts the front end that shows the run,
// and runs it; the run itself knows nothing of what shows it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_command.h"
#include "dialogue/run_driver.h"
#include "frontends/terminal/terminal_frontend.h"
#include "frontends/window/window_frontend.h"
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
    const FrontendChoice frontend =
        choose_frontend(line.frontend, isatty(STDIN_FILENO) == 1, std::getenv("TERM"),
                        std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    const int status = frontend == FrontendChoice::window ? window_start() : terminal_start();
    if (status != 0) return status;
    // After the front end: the list of prints made, written at exit, must follow its restore.
    pc_attach_printer(host_printer());
    return run_tambrix();
}
