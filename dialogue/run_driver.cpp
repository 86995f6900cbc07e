/*
 * Runs the dialogue from the opening screen to the exit code: run_tambrix connects the callbacks,
 * asks what to do, and follows either the generating or the replaying path. The steps share
 * run_state for windows, streams, names and choices, and series_store for the data. An early stop
 * goes through exit_with_key, which records ended and exit_code, and the path then returns false
 * so that its callers unwind. Output streams must be closed before settle_run_files, and the files
 * settled before anything reports which of them were saved.
 */
#include "dialogue/run_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cstdarg>

#include "dialogue/data_entry.h"
#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/plot_frame.h"
#include "dialogue/results_file.h"
#include "dialogue/simulation.h"
#include "dialogue/summary.h"
#include "pc/console_output.h"
#include "pc/dos_services.h"
#include "plots/plot_hold.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/series_store.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {

RunState run_state{};
// Called last by exit_with_key; while it is null, exit_with_key simply returns and the caller has
// to unwind.
void (*run_exit)(int exit_code) = nullptr;

void run_state_reset() {
    run_state = RunState{};
    run_files_reset();
    run_exit = nullptr;
}

void dialogue_reset() {
    run_state_reset();
    set_answer_source(nullptr);
}

namespace {

constexpr int16_t full_rows = 23;
constexpr int16_t full_cols = 78;

WindowRecord* open_phase_window(int16_t fg, int16_t bg, const char* title) {
    return win_open(0, 0, full_rows, full_cols, fg, bg, 1, fg, bg, title, fg, bg, "", fg, bg);
}

// Asks until one of the two keys is pressed (by scan code, so either case answers).
int16_t ask_two_keys(WindowRecord* w, Question question, const char* prompt, const char* retry,
                     int16_t first, int16_t second) {
    for (;;) {
        win_printf(w, "%s", prompt);
        // The scan code is the high byte: g gives 0x2267 and G gives 0x2247, and both leave 0x22.
        const auto scan = static_cast<int16_t>(answer_source().key(question) >> 8);
        if (scan == first || scan == second) return scan;
        // The cursor is placed explicitly, which is why the retry prompts carry no leading line
        // feeds.
        win_set_pos(3, 0);
        prompt = retry;
    }
}

// The weight search prints its progress through these, so the statistics need no windows.
int print_progress(WindowRecord* window, const char* text) {
    return win_printf(window, "%s", text);
}
int16_t window_cursor_row(const WindowRecord* window) { return window->cursor_row; }

// The last thing on the screen: the cursor to the bottom line, a line feed, and the rest of the
// screen cleared, so that the shell's prompt comes on a clean line.
void leave_bottom_line() {
    // Text written after this goes through the console and not a window, so callers print their
    // closing messages only after calling it.
    scr_set_cursor(24, 0);
    std::printf("\n");
    scr_clear_to_end(2, 0);
}

}  // namespace

void hide_cursor() { scr_cursor_shape(1, 0, 0); }

bool press_q_pause(WindowRecord* window, Question question) {
    win_printf(window, "\n\n\t\tPress Q to QUIT now...Other Key to Continue...");
    return (answer_source().key(question) >> 8) == scan_q;
}

// An empty answer counts as yes. Otherwise the character comes back as typed, so callers must test
// for both n and N.
char ask_yes_no(WindowRecord* window, Question id, const char* question) {
    char answer = 'y';
    win_printf(window, "%s", question);
    char* line = run_state.line_buf.data();
    answer_source().line(id, window, {edit_listed, "yYnN", 1}, line);
    if (!empty_answer(line)) answer = line[0];
    return answer;
}

void cut_file_stem(char* name) {
    // Cuts at the first dot or blank, and at 8 characters at most: "my.data" becomes "my",
    // "observations" becomes "observat", and ".hst", which leaves nothing, becomes "tambrix". The
    // buffer must therefore hold at least 8 bytes.
    const size_t cut = std::strcspn(name, ". ");
    name[cut < 8 ? cut : 8] = '\0';
    if (name[0] == '\0') std::strcpy(name, "tambrix");
}

std::FILE* save_stream() {
    std::FILE* out = run_state.save_out.get();
    // Null also once a write to the results file has failed, so a writer that asks here first
    // skips its lines without a test of its own.
    return out == nullptr || run_file_failed(RunFile::results) ? nullptr : out;
}

void save_flush() {
    if (std::FILE* out = run_state.save_out.get()) run_file_written(out);
}

void close_run_streams() {
    RunState& rs = run_state;
    rs.in_stream.reset();
    rs.hist_out.reset();
    rs.save_out.reset();
}

std::FILE* open_run_file(const char* name, const char* mode) { return dos_fopen(name, mode); }

// Ends the run but may come back: callers must return at once afterwards and start nothing more.
void exit_with_key(WindowRecord* window, int exit_code, int wait) {
    // Settled first, so that a file that could not be saved is told of above the prompt.
    close_run_streams();
    const bool saved = settle_run_files();
    // A file that could not be saved turns success into 1; a code that already reports a failure
    // is kept.
    if (!saved && exit_code == 0) exit_code = 1;
    if (wait == 1) {
        win_printf(window, "\n\n\tPress a Key to Exit TAMBRIX...");
        answer_source().key(Question::exit_key);
    }
    leave_bottom_line();
    // Printed only now, because leave_bottom_line clears the screen and would wipe it out.
    if (!saved) print_unsaved_files();
    // Recorded before run_exit is called, since that function need not return.
    run_state.ended = true;
    run_state.exit_code = exit_code;
    if (run_exit != nullptr) run_exit(exit_code);
}

bool start_up() {
    RunState& rs = run_state;
    word_wrap = 1;
    rs.replay_status = 0;
    rs.nopause_left = 100;
    rs.show_all_plots = 1;
    std::snprintf(rs.hist_name.data(), rs.hist_name.size(), "tambrix");
    std::snprintf(rs.save_name.data(), rs.save_name.size(), "tambrix");

    // Done before the first window opens, so Ctrl-C is already handled when the screen changes.
    if (!install_interrupt_handler()) return false;
    win_init();
    hide_cursor();

    rs.win_fit = open_phase_window(7, 1, " EWMA Simulations ");
    WindowRecord* w = rs.win_fit;
    win_printf(w, "\n\n\t              TAMBRIX.EXE (VGA)...Version 9211");
    win_printf(w, "\n\n\t    ***    Exponentially Weighted Moving Averages     ***");
    win_printf(w, "\n\t    ***  Least Squares Fits & Simulated Significance  ***");
    win_printf(w, "\n\n\t              A Quality Assurance Training Tool:");
    win_printf(w, "\n\t         for teachers and students of statistical quality control");
    win_printf(w, "\n\n\t           Linux edition, rebuilt in C++ in 2026\n\n");
    hide_cursor();
    win_set_shadow(1, 8, 0, 0);

    rs.win_choice = win_open(15, 3, 4, 72, 1, 7, 1, 1, 7, "", 1, 7, "", 1, 7);
    return true;
}

void ask_questions() {
    RunState& rs = run_state;
    WindowRecord* q = rs.win_choice;
    win_printf(q, "\n\tDo you want to G = Generate New EWMA Results ?");
    win_printf(q, "\n\t       -or-    R = Replay Saved Results ?");
    rs.run_choice =
        ask_two_keys(q, Question::run_choice, "\n\n\tPress the   G   or   R   key now --> ",
                     "\tPress either G  or  R  ...Try Again --> ", scan_g, scan_r);
    // A replay reads from a file in any case, so the input mode is set without asking.
    if (rs.run_choice == scan_r) {
        rs.input_mode = scan_b;
    } else {
        win_clear(q);
        win_printf(q, "\n\tWill Data be Input via K = Keyboard ? ...or");
        win_printf(q, "\n\t                       B = Batch File ?");
        rs.input_mode =
            ask_two_keys(q, Question::input_mode, "\n\n\tPress the   K   or   B   key now --> ",
                         "\tPress either K  or  B  ...Try Again --> ", scan_k, scan_b);
    }
    win_close(q);
    // The window is closed, so the pointer is cleared rather than left for later code to use.
    rs.win_choice = nullptr;
    win_to_top(rs.win_fit);
    win_clear(rs.win_fit);
}

bool generate_path() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    // Both names are asked for before any data is entered, so quitting at the next pause loses no
    // typed values.
    choose_history_file();
    open_results_file();
    if (press_q_pause(rs.win_fit, Question::quit_after_files)) {
        exit_with_key(rs.win_fit, 0, 0);
        return false;
    }

    win_clear(rs.win_fit);
    hide_cursor();
    rs.win_main = open_phase_window(0, 2, " TAMBRIX Data Entry ");
    read_observations();
    if (!finish_statistics()) return false;
    if (press_q_pause(rs.win_main, Question::quit_after_summary)) {
        exit_with_key(rs.win_main, 0, 0);
        return false;
    }

    win_clear(rs.win_main);
    hide_cursor();
    // From here win_fit means this new window and no longer the opening screen, so the weight
    // search and its questions print here.
    rs.win_fit = open_phase_window(0, 3, " TAMBRIX Least Squares Modeling ");
    ask_startup_count();

    st.interactive = 1;
    last_scan = scan_enter;
    // Cleared before the search, because the observed series is itself counted below, ahead of any
    // permutation.
    rs.tally.fill(0);
    search_best_weight(rs.win_fit, 1);
    ++rs.tally[weight_index(st.best_weight)];
    // Copied because the next weight search would overwrite st.best_weight, while the reminders
    // still need the observed weight at the end.
    rs.observed_best = st.best_weight;
    write_fit_results();
    offer_fit_plots();

    win_clear(rs.win_fit);
    hide_cursor();
    rs.win_main = open_phase_window(0, 2, " TAMBRIX Data Permutations ");
    win_printf(rs.win_main, "\n\n\tDo you wish to Simulate the distribution of Least-");
    win_printf(rs.win_main, "\n\tSquared-Residual EWMA Short-Term-Memory Weights under");
    const char simulate =
        ask_yes_no(rs.win_main, Question::simulate,
                   "\n\tPermutations in the Sequential Order of Observations ? [Y|n] : ");
    // Only n or N stops here; Enter alone comes back as y and the simulation runs.
    if (simulate == 'n' || simulate == 'N') {
        exit_with_key(rs.win_main, 0, 0);
        return false;
    }
    run_simulation();
    write_frequency_table();

    win_printf(rs.win_main, "\n\n\tPress any key to view the Simulated EWMA Weights Histogram...");
    answer_source().key(Question::view_histogram);
    draw_weight_histogram();
    // The files are closed and settled while the plot is still up, so the reminders below can tell
    // which were saved. The result of settling is not needed here: run_tambrix asks for failures
    // itself when it works out the exit code.
    close_run_streams();
    settle_run_files();
    leave_graphics();
    leave_bottom_line();
    print_reminders();
    return true;
}

void print_reminders() {
    const RunState& rs = run_state;
    std::string text;
    text.append("\n\nREMINDER(S) :\n");
    // Failures come first, ahead of the files that were written. The text is gathered whole and
    // handed to the console in one call.
    text += unsaved_files_text();
    const char* hist = rs.hist_name.data();
    const char* save = rs.save_name.data();
    if (rs.hist_opened && !run_file_failed(RunFile::history)) {
        text.append("\nTAMBRIX created a History Input file... ").append(hist).append("\n");
        text.append("\n\tYou can invoke TAMBRIX and specify ").append(hist);
        text.append("\n\tas Batch Input file to perform additional simulations.\n");
    }
    if (rs.history_cut) {
        text.append("\nTAMBRIX read the first 500 values of... ").append(hist).append("\n");
        text.append("\n\tThe file holds more; the run holds 500. The command");
        text.append("\n\ttambrix run takes every value of a history file.\n");
    }
    if (rs.save_opened && !run_file_failed(RunFile::results)) {
        text.append("\nTAMBRIX created a Save File named... ").append(save).append("\n");
        text.append("\n\tUse the DOS invocation... TYPE ").append(save).append(" | MORE");
        text.append("\n\tto browse detailed simulation results or...");
        text.append("\n\tUse TAMBRIX to reread the ").append(save).append(" file and");
        text.append("\n\tReplay the graphics screens created this run.\n\n");
    } else if (!rs.save_opened) {
        // A save file that was opened but then failed gets no line here, because
        // unsaved_files_text has already added the spacing for it.
        text.append("\n");
    }
    // The answer itself, which the frequency table's marker line leaves to be looked for.
    text += p_value_line(observed_p_value(), rs.observed_best, rs.start_seed);
    console_write(text);
}

std::string unsaved_files_text() {
    const RunState& rs = run_state;
    std::string text;
    const auto tell = [&text](const char* what, const char* name, RunFile which) {
        text.append("\nTAMBRIX could NOT save the ").append(what).append(" ").append(name);
        text.append("\n\n\t").append(run_file_problem(which)).append(": ");
        text.append(run_file_replaced(which) ? "the file of before this run is kept.\n"
                                             : "no file is left under that name.\n");
    };
    // Only a file that was opened can be reported here; a results file that could not be created
    // was already announced by open_results_file.
    if (rs.hist_opened && run_file_failed(RunFile::history))
        tell("History Input file...", rs.hist_name.data(), RunFile::history);
    if (rs.save_opened && run_file_failed(RunFile::results)) {
        tell("Save File named...", rs.save_name.data(), RunFile::results);
        text.append("\n");
    }
    return text;
}

void print_unsaved_files() {
    const std::string text = unsaved_files_text();
    if (!text.empty()) console_write(text);
}

bool replay_path() {
    RunState& rs = run_state;
    series_store.interactive = 1;
    // The plots need the series that replay_results reads, so they are tried only after it
    // succeeds. On false the run has already been ended, and no closing line is printed.
    if (!replay_results() || !replay_plots()) return false;
    win_printf(rs.win_main, "\n\n\tEnd of TAMBRIX...");
    leave_bottom_line();
    return true;
}

namespace {

// TAMBRIX_PLOT_HOLD_MS: how long each plot of a simulation without pauses stays in sight.
void read_plot_hold_setting() {
    const char* text = std::getenv("TAMBRIX_PLOT_HOLD_MS");
    // Unset and empty both leave plot_hold_ms as it was.
    if (text == nullptr || *text == '\0') return;
    int ms = 0;
    const char* end = scan_integer(text, &ms);
    // The whole text must be one number: "250ms" is refused rather than read as 250. A value out
    // of range is ignored with a notice, not brought to the nearest limit.
    if (end == nullptr || *end != '\0' || ms < 0 || ms > plot_hold_most_ms) {
        std::fprintf(stderr,
                     "tambrix: TAMBRIX_PLOT_HOLD_MS=%s ignored: it takes 0 to %d milliseconds\n",
                     text, plot_hold_most_ms);
        return;
    }
    plot_hold_ms = ms;
}

}  // namespace

int run_tambrix() {
    // Set before any path starts, since the weight search reports its progress through these
    // hooks.
    fit_progress_hooks = {print_progress, win_set_pos, window_cursor_row};
    // The plot pause lies below the dialogue: its key comes through here.
    plot_pause_key = [] { return answer_source().key(Question::plot_pause); };
    read_plot_hold_setting();
    if (start_up()) {
        ask_questions();
        if (run_state.run_choice == scan_r) {
            replay_path();
        } else {
            generate_path();
        }
    }
    // The results of the two paths are dropped above because an early stop has already left its
    // code in run_state. This test comes first, so that code wins over the ones worked out below.
    if (run_state.ended) return run_state.exit_code;
    if (run_state.run_choice == scan_r) return 0;
    // A generating run that reached its end has set no exit code of its own, so a failed history
    // or results file is what makes it 1.
    return run_file_failed(RunFile::history) || run_file_failed(RunFile::results) ? 1 : 0;
}

}  // namespace tambrix
