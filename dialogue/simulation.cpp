/*
 * Judges the best EWMA weight of a series by refitting it to random reorderings of the same values
 * and counting the weights found. The loop permutes, fits and tallies, then either puts its
 * questions or only polls the keyboard. series_store.interactive selects between these two modes,
 * while run_state carries the seed, the tally and the remaining no-pause count. The frequency
 * table and the p-value read that tally afterwards, both taking the permutations plus one as the
 * number of series.
 */
#include "dialogue/simulation.h"
#include "dialogue/results_lines.h"

#include <algorithm>
#include <cstdio>

#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/plot_frame.h"
#include "dialogue/run_driver.h"
#include "graphics/graphics_screen.h"
#include "plots/data_plot.h"
#include "plots/lof_plot.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// An answer that cannot be read leaves typed at 0, so it is treated like a typed 0.
void ask_seed() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    rs.seed = 0;
    win_printf(w, "\n\n\tInput Simulation Start-up Seed ( 0 means use your Clock ): ");
    char* answer = rs.line_buf.data();
    read_answer(Question::seed, w, answer, {edit_listed, "1234567890", 6});
    int typed = 0;
    // Six digits may exceed 16 bits: only the low 16 bits of the number are kept.
    if (scan_integer(answer, &typed) == nullptr) typed = 0;
    // The word is signed: 70000 becomes 4464, and 40000 becomes -25536.
    rs.seed = seed_word(typed);
    // permute_series is handed the address of seed, so the starting value is copied here for later
    // reporting.
    rs.start_seed = rs.seed;
    win_printf(w, "\n\n\tEquivalent Start-Up Seed = %d.", rs.seed);
    if (std::FILE* out = save_stream()) results_seed_line(out, rs.seed);
    save_flush();
}

// One permuted series refitted on the 29-weight grid and tallied. In no-pause mode with every
// graphics screen shown, the lack-of-fit plot runs the search itself while it draws.
void permute_and_fit() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    permute_series(&rs.seed);
    if (st.interactive == 0 && rs.show_all_plots == 1) {
        plot_lack_of_fit(5, rs.perm_no);
        // The index can be taken only after the search, which leaves this permutation's weight and
        // lack of fit in series_store.
        ++rs.tally[weight_index(st.best_weight)];
        plot_data_and_ewma();
    } else {
        search_best_weight(rs.win_main, 5);
        ++rs.tally[weight_index(st.best_weight)];
    }
    if (std::FILE* out = save_stream()) {
        results_iteration_line(out, rs.perm_no, st.best_weight, st.best_lof);
    }
    if (!rs.unseen) save_flush();
}

// Gives plot_frame a function without arguments, with 0 in place of a permutation number.
void view_lof_plot() { plot_lack_of_fit(5, 0); }

// The no-pause request: a count within 0..500 and within what one run may tally.
void ask_nopause_count() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    win_printf(w, "\n\n\tTAMBRIX can perform Iterations without Pausing...");
    win_printf(w, "\n\n\t\tYou can always Hit the ESCape Key to return to Pause Mode.");
    win_printf(w, "\n\t\tOr, Hit L/F10, G/F9, E/F8 or O/F7 for Graphics Screen Prints.");
    win_printf(w, "\n\n\tEnter Number of No-Pause Iterations (0 to 500) [%d] : ", rs.nopause_left);
    char* answer = rs.line_buf.data();
    read_answer(Question::nopause_count, w, answer, {edit_integer, "", 4});
    // An empty answer keeps the count shown in brackets, whereas an unreadable one becomes 0 and
    // so leads on to the stop question.
    int typed = rs.nopause_left;
    if (!empty_answer(answer) && scan_integer(answer, &typed) == nullptr) typed = 0;
    // The counts are 16-bit: a request and the pause-mode permutation after it must not take
    // the run past max_permutations.
    const int room = std::max(0, std::min(nopause_most, max_permutations - rs.perm_no - 1));
    // At permutation 32700 the room is 32766 - 32700 - 1 = 65, so a request for 500 is cut to 65.
    // Those end at 32765, and the pausing permutation after them is the last, 32766.
    typed = std::clamp(typed, 0, room);
    rs.nopause_left = static_cast<int16_t>(typed);
}

void enter_nopause_mode() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    win_printf(w, "\n\n\tTAMBRIX will perform %d Iterations without Pausing...", rs.nopause_left);
    win_printf(w, "\n\n\tShow all Graphics Screens ? (Yes=1;No=0) [%d] : ", rs.show_all_plots);
    char* answer = rs.line_buf.data();
    read_answer(Question::show_all_plots, w, answer, {edit_listed, "01", 1});
    int typed = 0;
    // Only a readable answer replaces the setting; otherwise the choice from the previous request
    // stands.
    if (!empty_answer(answer) && scan_integer(answer, &typed) != nullptr) {
        rs.show_all_plots = static_cast<int16_t>(typed);
    }
    hide_cursor();
    // The text screen must be saved before the mode changes, because take_keys_and_count_down
    // writes these cells back when the no-pause run ends.
    scr_get_cells(2000, 0, rs.text_save.data());
    // A request for 100 becomes 101 here and is back at 100 before the next permutation starts.
    ++rs.nopause_left;  // taken off again at once, after this permutation
    series_store.interactive = 0;
}

// Pause mode after a permutation: the two plots, the no-pause request, the stop question.
// True when the user stops.
bool pause_questions() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    if (is_yes(ask_yes_no(w, Question::view_permuted_lof,
                          "\n\n\tView Revised Lack-of-Fit vs. Weight Plot ? [Y|n] : "))) {
        plot_frame(view_lof_plot);
    }
    if (is_yes(ask_yes_no(w, Question::view_permuted_data,
                          "\n\n\tView Permuted Data and Revised EWMA Plot ? [Y|n] : "))) {
        plot_frame(plot_data_and_ewma);
    }
    ask_nopause_count();
    // A positive count starts a no-pause run and skips the stop question, so stopping requires a
    // count of 0.
    if (rs.nopause_left > 0) {
        enter_nopause_mode();
        return false;
    }
    // At the limit the user is not asked: the simulation ends here, which keeps perm_no and the
    // tally within 16 bits.
    if (rs.perm_no >= max_permutations) {
        win_printf(w, "\n\n\tThat is as many Permutations as one run can tally.");
    } else {
        if (!is_yes(ask_yes_no(w, Question::stop, "\n\n\tStop Simulating Permutations ? [Y|n] : ")))
            return false;
    }
    win_printf(w, "\n\n\tSimulation Completed...");
    return true;
}

// After every permutation: the first waiting key is remembered, the rest are dropped; the
// no-pause count runs down, and ESC ends it.
void take_keys_and_count_down() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    // The scan code is the high byte of the key word. With no key waiting, last_scan keeps its
    // earlier value.
    if (kbd_key_ready()) last_scan = static_cast<int16_t>(kbd_read_key() >> 8);
    while (kbd_key_ready()) kbd_read_key();
    if (rs.nopause_left > 0) --rs.nopause_left;
    if (last_scan == scan_esc) {
        rs.nopause_left = 0;
        // last_scan outlives this call, so an ESC left in it would also cancel the next no-pause
        // run after its first permutation.
        last_scan = scan_enter;
    }
    // Only a no-pause run has a screen to come back to.
    if (rs.nopause_left == 0 && st.interactive == 0) {
        // Going back to pause mode makes the next permutation ask its questions. The mode is set
        // before the saved cells are written, so that they land on the text screen.
        st.interactive = 1;
        gr_set_mode(3, 0, 0);
        scr_put_cells(2000, 0, rs.text_save.data());
        hide_cursor();
    }
}

}  // namespace

// The only way out is through pause_questions, so a no-pause run must first count down or be
// cancelled. Keys are handled after the questions because enter_nopause_mode relies on that
// countdown to remove its extra one.
void run_simulation() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    ask_seed();
    rs.perm_no = 0;
    for (;;) {
        ++rs.perm_no;
        // With the graphics screens shown in no-pause mode, no text line is written.
        if ((st.interactive == 1 || rs.show_all_plots == 0) && !rs.unseen) {
            win_printf(rs.win_main, "\n\n\tRandom Data Permutation Number = %d...", rs.perm_no);
        }
        permute_and_fit();
        if (st.interactive == 1 && pause_questions()) return;
        take_keys_and_count_down();
    }
}

void write_frequency_table() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    // The extra one is the observed series, which belongs to the tally along with its
    // permutations.
    rs.tally_total = rs.perm_no + 1.0;
    std::FILE* out = save_stream();
    win_printf(w, "\n\n\tSimulation Results...");
    win_printf(w, "\n\n\tWeight, Frequency, and Cumulative Percent...");
    if (out != nullptr) results_table_heading(out);
    rs.max_count = 0.0;
    rs.cum_pct = 0.0;
    const int observed = weight_index(rs.observed_best);
    for (int i = 0; i < weight_count; ++i) {
        const int16_t c = rs.tally[i];
        // Weights that never occurred are left out, except weight 0, whose row is printed even
        // with a count of 0.
        if (c == 0 && i != 0) continue;
        if (c > rs.max_count) rs.max_count = c;
        const double weight = i * 0.01;
        // With 99 permutations the divisor is 100, so a count of 3 adds 3.0 to the running
        // percentage.
        rs.cum_pct = rs.cum_pct + c / rs.tally_total * 100.0;
        win_printf(w, "\n\t%4.2lf  %3d  %5.1lf", weight, c, rs.cum_pct);
        if (observed == i) {
            win_printf(w, "\n\t%4.2lf was the Best EWMA Weight for the observed series.", weight);
        }
        if (out != nullptr) results_table_row(out, weight, c, rs.cum_pct, observed == i);
    }
    if (out != nullptr) results_end(out);
    // The streams close here, so anything meant for the results file must be written before this
    // point.
    close_run_streams();
}

// Depends on perm_no as the finished loop left it; at the limit the total is 32767.
PValue observed_p_value() {
    const RunState& rs = run_state;
    return p_value_of(rs.tally, rs.observed_best, rs.perm_no + 1);
}

// An empty tally would divide by zero, so it gives a p-value of 1. snprintf cuts an overlong line
// to the buffer instead of overrunning it.
std::string p_value_line(PValue p, double observed_best, int seed) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "p-value: %.6lf (%d of %d tallied series have a best weight of %4.2lf or more; "
                  "seed %d)\n",
                  p.tallied > 0 ? static_cast<double>(p.at_least) / p.tallied : 1.0, p.at_least,
                  p.tallied, observed_best, seed);
    return line;
}

}  // namespace tambrix
