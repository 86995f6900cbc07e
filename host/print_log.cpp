#include "host/print_log.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "pc/bios_printer.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

std::vector<PrintRecord> records;
bool armed = false;

void write_closing_list() {
    // A print the run's end cut off is still a file or a command's input: it gets its line.
    if (pc.printer.in_print) pc_printer_end(PrintEnd::cut_short);
    const std::string text = print_log_text();
    if (text.empty()) return;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void print_log_arm() {
    if (armed) return;
    armed = true;
    // Registered after the front end's own exit handler, so this runs first: the list joins
    // the run's other closing lines, which the front end writes once the terminal is back.
    std::atexit(write_closing_list);
#ifndef __EMSCRIPTEN__
    std::at_quick_exit(write_closing_list);  // the browser's C library has no quick exit
#endif
}

void print_log_add(PrintRecord record) {
    print_log_arm();
    records.push_back(std::move(record));
}

const std::vector<PrintRecord>& print_log() { return records; }

std::string print_log_text() {
    if (records.empty()) return {};
    std::string text = "Screen prints of this run:\n";
    for (const PrintRecord& r : records) {
        text += "    " + r.destination + ": " + r.what + ", " + std::to_string(r.bytes) +
                (r.bytes == 1 ? " byte" : " bytes");
        if (!r.problem.empty()) text += ", " + r.problem;
        text += '\n';
    }
    return text;
}

void print_log_reset() { records.clear(); }

}  // namespace tambrix
