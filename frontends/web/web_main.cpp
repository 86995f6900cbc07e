// TAMBRIX in the browser: the page has mounted the run's folder and made it the current
// directory; the run is the program's own, over the page's front end.
#include <cstdlib>

#include "dialogue/run_driver.h"
#include "frontends/web/web_frontend.h"
#include "host/host_printer.h"
#include "pc/printer_sink.h"

int main() {
    using namespace tambrix;
    web_start();
    pc_attach_printer(host_printer());
    // Through exit, so that the atexit lists are written and the page learns the exit code.
    std::exit(run_tambrix());
}
