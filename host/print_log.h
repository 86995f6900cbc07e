#pragma once
// What the run printed: every screen print and screen picture, listed on standard output when
// the run ends, after its own closing lines, on every way out that runs the exit handlers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tambrix {

struct PrintRecord {
    std::string destination;  // a file name, a device or file appended to, or a command
    std::string what;         // "dot-matrix dump (IBM)", "screen picture (PNG)"
    uint64_t bytes = 0;
    std::string problem;  // empty when it went through; else why not ("failed: ...")
};

// Adds a record; the first one arms the closing list. Returns its place in the list.
std::size_t print_log_add(PrintRecord record);
// A print's outcome learnt later (a command that ended after its print).
void print_log_set_problem(std::size_t index, std::string problem);
// Runs just before the closing list is written (the printer reaps its commands there).
extern void (*print_log_before_list)();
// Makes sure the closing list is written at exit (std::exit, return from main, quick_exit).
// Before it is written, a print still in progress is finished and recorded.
void print_log_arm();
const std::vector<PrintRecord>& print_log();
// The closing list, empty when nothing was printed.
std::string print_log_text();
// Counts the resets, so that an outcome learnt later is not put on a list made since.
unsigned print_log_generation();
void print_log_reset();  // program start: nothing printed (the exit handler stays armed)

}  // namespace tambrix
