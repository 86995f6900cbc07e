#pragma once
// The run driver: the program's entry, its banner and questions, its phases and its exits.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dialogue/questions.h"
#include "dialogue/run_files.h"

namespace tambrix {

struct WindowRecord;

// Closes what the run opened, never the standard streams.
struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr && f != stdin && f != stdout && f != stderr) close_run_file(f);
    }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

constexpr int16_t scan_g = 0x22;
constexpr int16_t scan_r = 0x13;
constexpr int16_t scan_k = 0x25;
constexpr int16_t scan_b = 0x30;
constexpr int16_t scan_q = 0x10;
constexpr int16_t scan_enter = 0x1C;
constexpr int16_t scan_esc = 0x01;

struct RunState {
    int16_t run_choice = 0;
    int16_t input_mode = 0;
    std::array<char, 80> hist_name{};
    std::array<char, 80> save_name{};
    Stream in_stream;  // standard input (or none: the keyboard), the history or the results file
    Stream hist_out;
    bool hist_opened = false;  // a history file was written; the closing reminder tests it
    Stream save_out;
    bool save_opened = false;  // a results file was written; the closing reminder tests it
    bool history_cut = false;  // the history file held values beyond the 500 read
    // A scripted run (the tests' reference for tambrix run): nobody sees the permutations go by,
    // so each permutation neither shows its number nor flushes its line.
    bool unseen = false;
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
    // The simulation: the generator's seed word, the permutation in hand, the series tallied
    // (the divisor of the percentages), the largest count (the histogram's scale) and the
    // running cumulative percentage of the frequency table.
    int16_t seed = 0;
    int16_t start_seed = 0;  // the seed as the results file gives it
    int16_t perm_no = 0;
    double tally_total = 0.0;
    double max_count = 0.0;
    double cum_pct = 0.0;
    // The run has ended early, through exit_with_key, with this exit code.
    bool ended = false;
    int exit_code = 0;
};

extern RunState run_state;
// Program start: the run's record and run_exit.
void run_state_reset();
// The dialogue's records at program start: the run's record, run_exit, the keyboard as the
// source of answers.
void dialogue_reset();

// Told of an early end before the run returns: null, or a test's hook that unwinds at once.
extern void (*run_exit)(int exit_code);

// Ends the run from any phase: with wait 1 asks for a key first, then leaves the screen and
// records the exit code in run_state. Every phase returns false from there, up to run_tambrix.
void exit_with_key(WindowRecord* window, int exit_code, int wait);

// The whole run: start-up, banner, questions and the phases of the chosen path. Returns the
// exit code: 0 at a normal end, or the one exit_with_key was given.
int run_tambrix();

// Pieces of the run, for tests; false when the run has ended.
bool start_up();
void ask_questions();
bool generate_path();
bool replay_path();
// The closing reminders of a generating run, on standard output.
void print_reminders();
// The closing lines for the run's files that could not be saved, on standard output.
void print_unsaved_files();
// Those lines as text, empty when every file was saved.
std::string unsaved_files_text();

// "\n\n\t\tPress Q to QUIT now...Other Key to Continue...": true when Q was pressed.
bool press_q_pause(WindowRecord* window, Question question);
// A [Y|n] question: the answer, 'y' unless y, Y, n or N was typed.
char ask_yes_no(WindowRecord* window, Question id, const char* question);
inline bool is_yes(char answer) { return answer == 'y' || answer == 'Y'; }
void hide_cursor();
// Cuts a typed file name at its first '.' or blank and at 8 characters; empty becomes "tambrix".
void cut_file_stem(char* name);
// The results file to write to: null when there is none, or once it has failed.
std::FILE* save_stream();
// Puts what the results file has been given onto the disk, so that a run ended by a signal
// leaves every line written so far. Called at the end of every phase that writes to it.
void save_flush();
// Closes the run's files (the standard streams stay open).
void close_run_streams();
// Opens one of the run's files: the named one, or the one whose name differs only in case. Never
// blocks, opens regular files only, and keeps a file it replaces as its name with '~' appended.
std::FILE* open_run_file(const char* name, const char* mode);

}  // namespace tambrix
