/*
 * Opens the results file under a chosen name, writes the observed fit into it, and in a later run
 * reads such a file back into series_store and run_state. Reading is one forward pass: it skips
 * lines until a known first word (Sample, Observed, Weight,) turns up and takes what follows by
 * position, so the order of writing matters. The lines share line_buf, so one must be used up
 * before the next is read. A fault in the summary or the pairs ends the run, while a fault in the
 * frequency table only sets replay_status to 1.
 */
#include "dialogue/results_file.h"
#include "dialogue/results_lines.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/run_driver.h"
#include "stats/series_store.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// The words of a line as the reader takes them apart (strtok_r on a private copy).
class LineWords {
public:
    // A copy is needed because strtok_r writes NULs into the text it splits, and line_buf is still
    // wanted whole afterwards. A longer line is cut to the buffer.
    explicit LineWords(const char* line) { std::snprintf(copy_.data(), copy_.size(), "%s", line); }
    const char* next(const char* delimiters) {
        // strtok_r takes the text on the first call only and null after that. The delimiters may
        // change from call to call, which lets a caller split at "=" first and at blanks
        // afterwards.
        const char* word = strtok_r(started_ ? nullptr : copy_.data(), delimiters, &rest_);
        started_ = true;
        return word;
    }

private:
    std::array<char, line_buf_size> copy_{};
    char* rest_ = nullptr;
    bool started_ = false;
};

bool first_word_is(const char* line, const char* word) {
    LineWords words(line);
    const char* first = words.next(" ");
    return first != nullptr && std::strcmp(first, word) == 0;
}

// The first blank-delimited word after the line's "=", as a number.
bool value_after_equals(const char* line, double* value) {
    // For "Sample Mean =     12.34" the first call takes everything before the "=", and the second
    // skips the run of blanks and gives 12.34.
    LineWords words(line);
    if (words.next("=") == nullptr) return false;
    const char* word = words.next(" ");
    return word != nullptr && scan_number(word, value) != nullptr;
}

// The extremes are written with six decimals and the pairs with four, so a pair may lie up to
// half a unit of its fourth decimal outside them (1.00001 is paired as 1.0000): only beyond that
// is it wrong. Reading both back as doubles adds a few units in their last place.
bool beyond_extremes(double value, double smallest, double largest) {
    // With a smallest value of 1.00001 the limit is about 0.99996: a pair value of 1.0000 passes
    // and 0.9999 does not.
    const double magnitude = std::max(std::fabs(smallest), std::fabs(largest));
    const double slack = 0.00005 + 4 * DBL_EPSILON * magnitude;
    return value < smallest - slack || value > largest + slack;
}

// feof turns true only after a read has failed, so one character is read and put back to learn
// whether another line follows.
bool at_end(std::FILE* in) {
    const int c = std::fgetc(in);
    if (c == EOF) return true;
    std::ungetc(c, in);
    return false;
}

// Ends the run with the message; false, for the replay to return.
bool replay_fails(const char* message) {
    win_printf(run_state.win_main, "%s", message);
    exit_with_key(run_state.win_main, 1, 1);
    return false;
}

// Reads the next line; a file that has ended gives the premature-end message and ends the run
// (null).
char* next_line_or_end() {
    RunState& rs = run_state;
    if (at_end(rs.in_stream.get())) {
        replay_fails("\n\n\tPremature EOF.");
        return nullptr;
    }
    return read_line(rs.win_main, rs.line_buf.data(), 0, "", 255);
}

// The table of simulated best weights; false, with the reason shown, when it is incomplete.
bool read_frequency_table() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    std::FILE* in = rs.in_stream.get();
    char* line = rs.line_buf.data();
    // Earlier lines are passed over. The comma is part of the word looked for, since first_word_is
    // splits at blanks only.
    do {
        if (at_end(in)) {
            win_printf(w, "\n\n\tPremature EOF.");
            return false;
        }
        read_line(w, line, 0, "", 255);
    } while (!first_word_is(line, "Weight,"));

    rs.tally.fill(0);
    win_printf(w, "\n\n\tSimulation Results...");
    win_printf(w, "\n\n\tWeight, Frequency, and Cumulative Percent...");
    // Below the lowest weight accepted, so that a first row of 0.00 still counts as increasing. In
    // observed_best the same -1 means that the marker line has not been read yet.
    double previous = -1.0;
    rs.observed_best = -1.0;
    rs.max_count = 0.0;
    double cumulative = 0.0;
    // Reaching 100 percent is not enough to stop: the marker line comes after the row it belongs
    // to, and that row may be the last one.
    while (cumulative < 100.0 || rs.observed_best == -1.0) {
        if (at_end(in)) {
            // A table that ends short of 100 percent is accepted once the marker line has been
            // read; without that line the end is premature.
            if (rs.observed_best != -1.0) return true;
            win_printf(w, "\n\n\tPremature EOF.");
            return false;
        }
        read_line(w, line, 0, "", 255);
        double weight = 0.0, percent = 0.0;
        int frequency = 0;
        // Each scan goes on where the one before stopped, and a null from any of them means that
        // the line is no triplet. "0.20 was the Best..." fails at the frequency and is tried as
        // the marker line below.
        const char* p = scan_number(line, &weight);
        if (p != nullptr) p = scan_integer(p, &frequency);
        if (p != nullptr) p = scan_number(p, &percent);
        if (p != nullptr) {
            win_printf(w, "\n\t%4.2lf  %3d  %5.1lf", weight, frequency, percent);
            // Equal weights are refused as well as falling ones, so no row can overwrite another's
            // count. Written as a negation, the test also refuses a value that is not a number,
            // which compares false with everything.
            if (!(previous < weight)) {
                win_printf(w, "\n\n\tWeights not increasing OR no \"Best\" Weight found.");
                return false;
            }
            // A weight off the grid has no place in the tally.
            if (weight < 0.0 || weight > 1.0) {
                win_printf(w, "\n\n\tWeight outside 0.00 to 1.00.");
                return false;
            }
            // The tally counts in 16 bits: a count it cannot hold would be drawn wrapped.
            if (frequency < 0 || frequency > INT16_MAX) {
                win_printf(w, "\n\n\tFrequency outside 0 to 32767.");
                return false;
            }
            previous = weight;
            // The index and the narrowing cast both rely on the range checks above.
            rs.tally[weight_index(weight)] = static_cast<int16_t>(frequency);
            if (frequency > rs.max_count) rs.max_count = frequency;
            cumulative = percent;
            continue;
        }
        // The one other line allowed here is the observed weight's marker, known by its second
        // word; its weight must lie on the same 0 to 1 range as the rows.
        LineWords words(line);
        const char* first = words.next(" ");
        const char* second = words.next(" ");
        double best = 0.0;
        if (first != nullptr && second != nullptr && std::strcmp(second, "was") == 0 &&
            scan_number(first, &best) != nullptr && best >= 0.0 && best <= 1.0) {
            rs.observed_best = best;
            win_printf(w, "\n\t%4.2lf was the Best EWMA Weight for the observed series.", best);
            continue;
        }
        win_printf(w, "\n\n\tNot a data triplet.");
        return false;
    }
    return true;
}

}  // namespace

// The run goes on whatever happens here: a name that cannot be created gives way to tambrix.out,
// and if that fails too save_out stays null and save_stream has nothing to hand to the writers.
void open_results_file() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_fit;
    win_printf(w, "\n\n\tSpecify filename to Save Simulation Results [%s] : ", rs.save_name.data());
    read_file_stem(Question::results_name, w, rs.save_name.data(), rs.line_buf.data());
    std::strcat(rs.save_name.data(), ".sav");
    win_printf(w, "\n\tThe TAMBRIX Save file is to be: %s\n", rs.save_name.data());
    rs.save_out.reset(create_run_file(RunFile::results, rs.save_name.data()));
    if (!rs.save_out) {
        win_printf(w, "\tCannot write to Save filename : %s\n", rs.save_name.data());
        rs.save_out.reset(create_run_file(RunFile::results, "tambrix.out"));
        if (rs.save_out) {
            win_printf(w, "\t...using default Outfile name : tambrix.out\n");
            // The name is replaced too, so that the closing reminders speak of the file really
            // written.
            std::snprintf(rs.save_name.data(), rs.save_name.size(), "tambrix.out");
        } else {
            win_printf(w, "\tCannot write to Save filename : tambrix.out\n");
        }
    }
    // Kept as a flag of its own because close_run_streams empties save_out before the reminders
    // ask whether there was a file.
    rs.save_opened = static_cast<bool>(rs.save_out);
}

void write_fit_results() {
    const SeriesStore& st = series_store;
    if (std::FILE* out = save_stream()) {
        results_fit_lines(out, st.best_weight, st.best_lof, st.obs.data(), st.fitted.data(),
                          st.count);
    }
    save_flush();
}

bool replay_results() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    WindowRecord* fit = rs.win_fit;
    win_printf(fit, "\n\n\tMENU of TAMBRIX .SAV files in Current Directory.\n\n");
    win_printf(fit, "\n\n\n\t\t\tArrow Keys: Move Highlight Bar Up / Down.");
    win_printf(fit, "\n\n\t\t\tReturn Key: Selects the Highlighted File.");
    win_printf(fit, "\n\n\t\t\tEscape Key: Abandon BATCH Input to TAMBRIX.\n\n");
    std::snprintf(rs.save_name.data(), rs.save_name.size(), "sav");
    answer_source().file(Question::results_file, rs.save_name.data());
    hide_cursor();
    win_printf(fit, "\n\n\tThe TAMBRIX Save file is to be: %s\n", rs.save_name.data());
    if (std::strcmp(rs.save_name.data(), "ESCKEY") == 0 ||
        std::strcmp(rs.save_name.data(), "notfound") == 0) {
        exit_with_key(fit, 1, 1);
        return false;
    }
    std::strcat(rs.save_name.data(), ".sav");
    rs.in_stream.reset(open_run_file(rs.save_name.data(), "r"));
    if (!rs.in_stream) {
        win_printf(fit, "\n\n\tCannot read Save file: %s\n", rs.save_name.data());
        exit_with_key(fit, 1, 1);
        return false;
    }
    // Quitting a replay gives exit code 1, where the same key in generate_path gives 0.
    if (press_q_pause(fit, Question::quit_after_replay_file)) {
        exit_with_key(fit, 1, 0);
        return false;
    }

    win_clear(fit);
    hide_cursor();
    // Must be open before the first line is read, since next_line_or_end and replay_fails print
    // into win_main.
    rs.win_main = win_open(0, 0, 23, 78, 0, 2, 1, 0, 2, " TAMBRIX Data Retrieval ", 0, 2, "", 0, 2);
    WindowRecord* w = rs.win_main;

    // Summary: the sample size line, then the extremes and the mean.
    char* line = nullptr;
    do {
        line = next_line_or_end();
        if (line == nullptr) return false;
    } while (!first_word_is(line, "Sample"));
    {
        LineWords words(line);
        words.next("=");
        const char* size = words.next(" ");
        int n = 0;
        if (size != nullptr) scan_integer(size, &n);
        // Clamped before it is narrowed to 16 bits: 65636 would wrap to 100 and pass for a short
        // series, but as 32767 it is refused below. A line with no size gives 0, which is refused
        // too.
        st.count = static_cast<int16_t>(n < 0 ? 0 : n > 32767 ? 32767 : n);
    }
    win_printf(w, "\n\tSample Size = %d", st.count);
    // In the order of the file's lines. The labels are not compared, only the number after "=" is
    // read, so a change of order in results_summary_lines would put values into the wrong fields.
    double* const summary[] = {&st.largest, &st.smallest, &st.mean};
    const char* const shown[] = {"Largest  Value = ", "Smallest Value = ", "Sample Mean = "};
    for (int i = 0; i < 3; ++i) {
        line = next_line_or_end();
        if (line == nullptr) return false;
        if (!value_after_equals(line, summary[i]))
            return replay_fails("\n\n\tSummary value NOT a number.");
        win_printf(w, "\n\t%s%lf", shown[i], *summary[i]);
    }

    // The observed series and its fitted values.
    do {
        // This passes over the standard deviation, the start-up lines and the two lines about the
        // best weight, none of which a replay reads back.
        line = next_line_or_end();
        if (line == nullptr) return false;
    } while (!first_word_is(line, "Observed"));
    // Both limits are tested before the loop below uses count to index obs and fitted.
    if (st.count <= 1) return replay_fails("\n\n\tNO observations !");
    if (st.count > max_obs) {
        return replay_fails(
            "\n\n\tMore than 500 observations !"
            "\n\tA replay holds at most 500; this file is of a longer series.");
    }
    win_printf(w, "\n\n\tObserved and Least-Squared-Residual EWMA values...\n");
    // Each pair is printed from the start of this one row, so the pairs replace one another
    // instead of scrolling the window.
    st.fit_row = w->cursor_row;
    for (int i = 0; i < st.count; ++i) {
        line = next_line_or_end();
        if (line == nullptr) return false;
        const char* p = scan_number(line, &st.obs[i]);
        if (p == nullptr || scan_number(p, &st.fitted[i]) == nullptr) {
            return replay_fails("\n\n\tInput NOT a data pair.");
        }
        win_set_pos(st.fit_row, 0);
        win_printf(w, "\t%lf %lf", st.obs[i], st.fitted[i]);
        // Tested after printing, so the offending pair is in view above the message. Only the
        // observation is held against the extremes, which describe the observations and not the
        // fitted values.
        if (beyond_extremes(st.obs[i], st.smallest, st.largest))
            return replay_fails("\n\n\tWrong Min./Max. Value.");
    }

    // From 0, the status becomes 1 for an unusable table and 2 for a complete one. The result is
    // true either way, because the series itself has been read and can be plotted.
    if (!read_frequency_table()) rs.replay_status = 1;
    rs.in_stream.reset();
    if (rs.replay_status == 0) rs.replay_status = 2;
    return true;
}

}  // namespace tambrix
