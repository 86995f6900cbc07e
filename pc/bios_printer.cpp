/*
 * Passes bytes to the attached sink and keeps a failure flag in pc.printer, which begin clears and
 * end folds into its result.
 */
#include "pc/bios_printer.h"

#include "pc/pc.h"

namespace tambrix {
namespace {

uint8_t status_of_print() {
    return pc.printer.failed ? static_cast<uint8_t>(printer_io_error | printer_selected)
                             : printer_ready;
}

}  // namespace

uint8_t bios_printer_print(uint16_t port, uint8_t byte) {
    if (port != 0) return printer_timeout;
    // The flag sticks: later bytes are still sent, but the status stays 08h | 10h = 18h until the
    // print ends or another begins.
    if (!pc_printer().put(byte)) pc.printer.failed = true;
    return status_of_print();
}

uint8_t bios_printer_init(uint16_t port) { return bios_printer_status(port); }

uint8_t bios_printer_status(uint16_t port) {
    if (port != 0) return printer_timeout;
    return status_of_print();
}

void pc_printer_begin(const char* what) {
    if (pc.printer.in_print) pc_printer_end(PrintEnd::done);
    pc.printer = {true, false};
    pc_printer().begin_print(what);
}

bool pc_printer_end(PrintEnd how) {
    // Read first, because the reset below clears it.
    const bool failed = pc.printer.failed;
    pc.printer = {};
    return pc_printer().end_print(how) && !failed;
}

}  // namespace tambrix
