#pragma once
// The run driver: the program's entry, its banner and questions, its phases and its exits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tambrix {

struct WindowRecord;

// Closes what the run opened, never the standard streams.
struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr && f != stdin && f != stdout && f != stderr) std::fclose(f);
    }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

constexpr int16_t scan_g = 0x22;
constexpr int16_t scan_r = 0x13;
constexpr int16_t scan_k = 0x25;
constexpr int16_t scan_b = 0x30;
constexpr int16_t scan_q = 0x10;
constexpr int16_t scan_enter = 0x1C;

struct RunState {
    int16_t run_choice = 0;
    int16_t input_mode = 0;
    std::array<char, 80> hist_name{};
    std::array<char, 80> save_name{};
    std::FILE* in_stream = nullptr;  // standard input, the history file or the results file
    Stream hist_out;
    Stream save_out;
    WindowRecord* win_fit = nullptr;
    WindowRecord* win_main = nullptr;
    WindowRecord* win_choice = nullptr;
    std::array<char, 256> line_buf{};
    std::array<uint8_t, 4000> text_save{};
    int16_t show_all_plots = 1;
    int16_t nopause_left = 100;
    int16_t replay_status = 0;
    double observed_best = 0.0;
    std::array<int16_t, 101> tally{};
};

extern RunState run_state;
extern int16_t last_scan;  // scan code of the last key the plot pause took

void run_state_reset();

// How the process ends: std::exit, or a test's replacement that unwinds instead.
extern void (*run_exit)(int exit_code);

// Ends the run from any phase; with wait 1 asks for a key first. Does not return.
[[noreturn]] void exit_with_key(WindowRecord* window, int exit_code, int wait);

// The whole run: start-up, banner, questions and the phases of the chosen path. Returns the
// exit code of a normal end.
int run_tambrix();

// Pieces of the run, for tests.
void start_up();
void ask_questions();

}  // namespace tambrix
