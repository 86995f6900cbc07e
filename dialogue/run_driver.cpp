#include "dialogue/run_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogue/plot_frame.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {

RunState run_state{};
int16_t last_scan = 0;
void (*run_exit)(int exit_code) = std::exit;

void run_state_reset() {
    run_state = RunState{};
    last_scan = 0;
}

namespace {

constexpr int16_t full_rows = 23;
constexpr int16_t full_cols = 78;

WindowRecord* open_phase_window(int16_t fg, int16_t bg, const char* title) {
    return win_open(0, 0, full_rows, full_cols, fg, bg, 1, fg, bg, title, fg, bg, "", fg, bg);
}

void hide_cursor() { scr_cursor_shape(1, 0, 0); }

// Asks until one of the two keys is pressed (by scan code, so either case answers).
int16_t ask_two_keys(WindowRecord* w, const char* prompt, const char* retry, int16_t first,
                     int16_t second) {
    for (;;) {
        win_printf(w, "%s", prompt);
        const auto scan = static_cast<int16_t>(kbd_read_key() >> 8);
        if (scan == first || scan == second) return scan;
        win_set_pos(3, 0);
        prompt = retry;
    }
}

}  // namespace

[[noreturn]] void exit_with_key(WindowRecord* window, int exit_code, int wait) {
    if (wait == 1) {
        win_printf(window, "\n\n\tPress a Key to Exit TAMBRIX...");
        kbd_read_key();
    }
    scr_set_cursor(24, 0);
    std::printf("\n");
    scr_clear_to_end(2, 0);
    run_exit(exit_code);
    std::exit(exit_code);
}

void start_up() {
    RunState& rs = run_state;
    word_wrap = 1;
    rs.replay_status = 0;
    rs.nopause_left = 100;
    rs.show_all_plots = 1;
    std::snprintf(rs.hist_name.data(), rs.hist_name.size(), "tambrix");
    std::snprintf(rs.save_name.data(), rs.save_name.size(), "tambrix");

    install_interrupt_handler();
    win_init();
    hide_cursor();

    rs.win_fit = open_phase_window(7, 1, " EWMA Simulations ");
    WindowRecord* w = rs.win_fit;
    win_printf(w, "\n\n\t              TAMBRIX.EXE (VGA)...Version 9211");
    win_printf(w, "\n\n\t    ***    Exponentially Weighted Moving Averages     ***");
    win_printf(w, "\n\t    ***  Least Squares Fits & Simulated Significance  ***");
    win_printf(w, "\n\n\t              A Quality Assurance Training Tool:");
    win_printf(w, "\n\t         for teachers and students of statistical quality control");
    win_printf(w, "\n\n\t           Linux terminal edition, rebuilt in C++ in 2026\n\n");
    hide_cursor();
    win_set_shadow(1, 8, 0, 0);

    rs.win_choice = win_open(15, 3, 4, 72, 1, 7, 1, 1, 7, "", 1, 7, "", 1, 7);
}

void ask_questions() {
    RunState& rs = run_state;
    WindowRecord* q = rs.win_choice;
    win_printf(q, "\n\tDo you want to G = Generate New EWMA Results ?");
    win_printf(q, "\n\t       -or-    R = Replay Saved Results ?");
    rs.run_choice = ask_two_keys(q, "\n\n\tPress the   G   or   R   key now --> ",
                                 "\tPress either G  or  R  ...Try Again --> ", scan_g, scan_r);
    if (rs.run_choice == scan_r) {
        rs.input_mode = scan_b;
    } else {
        win_clear(q);
        win_printf(q, "\n\tWill Data be Input via K = Keyboard ? ...or");
        win_printf(q, "\n\t                       B = Batch File ?");
        rs.input_mode = ask_two_keys(q, "\n\n\tPress the   K   or   B   key now --> ",
                                     "\tPress either K  or  B  ...Try Again --> ", scan_k, scan_b);
    }
    win_close(q);
    rs.win_choice = nullptr;
    win_to_top(rs.win_fit);
    win_clear(rs.win_fit);
}

int run_tambrix() {
    start_up();
    ask_questions();
    // The phases after the questions join here as they are built.
    exit_with_key(run_state.win_fit, 0, 1);
}

}  // namespace tambrix
