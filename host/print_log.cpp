#include "host/print_log.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "pc/bios_printer.h"
#include "pc/console_output.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

std::vector<PrintRecord> records;
bool armed = false;
unsigned generation = 0;

void write_closing_list() {
    // A print the run's end cut off is still a file or a command's input: it gets its line.
    if (pc.printer.in_print) pc_printer_end(PrintEnd::cut_short);
    if (print_log_before_list != nullptr) print_log_before_list();
    const std::string text = print_log_text();
    if (!text.empty()) console_write(text);
}

}  // namespace

void (*print_log_before_list)() = nullptr;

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

std::size_t print_log_add(PrintRecord record) {
    print_log_arm();
    records.push_back(std::move(record));
    return records.size() - 1;
}

void print_log_set_problem(std::size_t index, std::string problem) {
    if (index < records.size()) records[index].problem = std::move(problem);
}

unsigned print_log_generation() { return generation; }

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

void print_log_reset() {
    records.clear();
    ++generation;
}

}  // namespace tambrix
