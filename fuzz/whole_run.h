#pragma once
// Whole runs of the program on the headless front end, for the fuzz targets: a fresh program in
// an empty working directory of the process's own, scripted keys, the exit code.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace tambrix {
struct SeriesStore;
}

namespace tambrix::fuzz {

constexpr uint16_t key_g = 0x2267, key_r = 0x1372, key_b = 0x3062;

// Program-start state, in a working directory emptied of what the last run left.
void fresh_program_in_empty_directory();
// Program-start state again, keeping the directory's files.
void fresh_program();

void write_file(const char* name, const uint8_t* data, std::size_t size);
std::string read_file(const char* name);
bool file_exists(const char* name);

enum class FitProgress { shown, left_out };

// Runs the program on the keys; every further key it waits for is Enter (the default answer of
// every prompt, the way on at every pause), up to a limit, but for the simulation's questions:
// seed 7, no plots viewed, none without pausing, so one permutation and the stop. The exit code:
// the code the run ended with, 0 for a normal end, -2 when it still waited for keys after the
// limit.
//
// The weight search's progress (a hundred lines printed into one row of the window, the same in
// every run but for the numbers) costs three quarters of a generating run; left out, the run is
// the same but quiet there, and the fuzzer gets four times as far.
int run_program(std::initializer_list<uint16_t> keys, FitProgress progress = FitProgress::shown);

// The series store as the run had it when it asked whether to simulate (the values in the order
// entered, with their fit), or as it is now when the run never asked.
const SeriesStore& observed_store();

// Every row of page 0 of text memory at each key wait of the run and at its end, a line each:
// what the person saw, to look for a message in.
std::string screens_seen();

}  // namespace tambrix::fuzz
