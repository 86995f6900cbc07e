// TAMBRIX: the program's entry. The run itself knows nothing of the terminal it is shown in.
#include "dialogue/run_driver.h"
#include "platform/host_printer.h"
#include "platform/printer_sink.h"
#include "platform/terminal/terminal_frontend.h"

int main() {
    if (const int status = tambrix::terminal_start(); status != 0) return status;
    tambrix::pc_attach_printer(tambrix::host_printer());
    return tambrix::run_tambrix();
}
