// A small program for the tmux test: the typical plot in the real terminal, ending in the plot
// pause as the program's plots do, with the program's printer. E, G and L print the screen, O
// saves a picture of it, Q ends the driver (after it, the run's closing list of prints).
#include <cstdio>

#include "frontends/terminal/terminal_frontend.h"
#include "graphics/graphics_screen.h"
#include "host/host_printer.h"
#include "pc/printer_sink.h"
#include "plots/plot_pause.h"
#include "tests/support/typical_plot.h"

int main() {
    using namespace tambrix;
    if (const int rc = terminal_start()) return rc;
    pc_attach_printer(host_printer());
    draw_typical_plot();
    // Not interactive: the plot stays up from one pause to the next.
    do {
        plot_pause();
    } while (last_scan != 0x10);
    gr_set_mode(3, 0, 0);
    std::printf("\nprint driver: the end\n");
    return 0;
}
