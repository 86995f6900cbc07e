/*
 * Settles where the series comes from and then reads it into series_store. choose_history_file
 * leaves its decision in run_state: in_stream is either an opened history file or stdin, and
 * hist_out is open only when keyboard input is being saved. read_observations works from those two
 * streams, so it has to run second; it ends with in_stream on stdin and hist_out released.
 * Accepted values update the count, sum and bounds as they arrive, and typed ones are echoed to
 * the history file.
 */
#include "dialogue/data_entry.h"

#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/run_driver.h"
#include "pc/frontend.h"
#include "stats/series_store.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// A name over 79 characters is cut. The source must not lie in the destination itself, since
// snprintf does not allow overlap.
void copy_name(std::array<char, 80>& to, const char* from) {
    std::snprintf(to.data(), to.size(), "%s", from);
}

// Each history line goes to the disk at once: entry ended by a signal keeps what was typed.
__attribute__((format(printf, 1, 2))) void write_history(const char* format, ...) {
    // With no history open, as in a batch read, the call does nothing, so callers need not test
    // for it.
    std::FILE* out = run_state.hist_out.get();
    if (out == nullptr) return;
    if (run_file_failed(RunFile::history)) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    run_file_written(out);
}

// Writes over the terminating NUL with only the room that is left: "tambrix" is 7 long, so ".hst"
// goes in at offset 7 with 73 bytes to spare. Near the end of the array the extension is cut
// instead of overrunning it.
void append_extension(std::array<char, 80>& name, const char* extension) {
    const size_t length = std::strlen(name.data());
    std::snprintf(name.data() + length, name.size() - length, "%s", extension);
}

// Whether the rest of a history file, up to its "q" line, holds a value.
bool more_values(std::FILE* in) {
    // Reading uses up the stream, so this is only for a file whose values are no longer wanted.
    // The tests match those in read_observations: an empty line counts because it would have
    // stored a default, and a line that is neither value nor "q" is passed over.
    char line[line_buf_size];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        double value = 0.0;
        if (empty_answer(line)) return true;  // a default value
        if (scan_number(line, &value) != nullptr && std::fabs(value) <= largest_value_magnitude)
            return true;
        if (line[0] == 'q' || line[0] == 'Q') return false;
    }
    return false;
}

}  // namespace

// The mode is tested again before each step instead of using else, because a batch choice can turn
// into keyboard input on the way: on Escape in the file list, or when the file cannot be opened.
void choose_history_file() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_fit;
    win_printf(w, rs.input_mode == scan_b
                      ? "\n\n\tMENU of .HST data input files in Current Directory."
                      : "\n\n\tKeyboard Input of Data Selected...");
    win_printf(w, "\n\n\tAt colon Prompts : ...simply press ENTER to get the [default].");
    if (rs.input_mode == scan_b) {
        win_printf(w, "\n\n\n\t\t\tArrow Keys: Move Highlight Bar Up / Down.");
        win_printf(w, "\n\n\t\t\tReturn Key: Selects the Highlighted File.");
        win_printf(w, "\n\n\t\t\tEscape Key: Abandon BATCH Input to TAMBRIX.\n\n");
        copy_name(rs.hist_name, "hst");
        answer_source().file(Question::history_file, rs.hist_name.data());
        hide_cursor();
        // The chosen name comes back in hist_name, with "ESCKEY" standing for Escape. It is copied
        // to save_name before ".hst" is added, so the results get the bare stem.
        if (std::strcmp(rs.hist_name.data(), "ESCKEY") != 0) {
            // The results are named after the history.
            copy_name(rs.save_name, rs.hist_name.data());
            append_extension(rs.hist_name, ".hst");
        } else {
            copy_name(rs.hist_name, "tambrix");
            rs.input_mode = scan_k;
        }
    }
    if (rs.input_mode == scan_k) {
        win_printf(w, "\n\n\tSpecify filename to save Keyboard Input [%s] : ", rs.hist_name.data());
        read_file_stem(Question::history_name, w, rs.hist_name.data(), rs.line_buf.data());
        // Keeping the default name, in whatever case, leaves save_name as it was.
        if (strcasecmp(rs.hist_name.data(), "tambrix") != 0)
            copy_name(rs.save_name, rs.hist_name.data());
        append_extension(rs.hist_name, ".hst");
    }
    if (rs.input_mode == scan_b) {
        win_printf(w, "\n\tThe Batch Input file is to be: %s\n", rs.hist_name.data());
        rs.in_stream.reset(open_run_file(rs.hist_name.data(), "r"));
        if (rs.in_stream) {
            // Without an output stream write_history stays silent, so the values read are not
            // written out again.
            rs.hist_out.reset();
        } else {
            win_printf(w, "\tCannot read Batch Input file: %s\n", rs.hist_name.data());
            win_printf(w, "\t...using Keyboard Input from standard Infile, stdin.\n");
            // The block below takes over with hist_name as it stands, extension included, so no
            // new name is asked for.
            rs.input_mode = scan_k;
        }
    }
    if (rs.input_mode == scan_k) {
        rs.in_stream.reset(stdin);
        win_printf(w, "\n\tThe filename for saving Keyboard input is to be : %s\n",
                   rs.hist_name.data());
        rs.hist_out.reset(create_run_file(RunFile::history, rs.hist_name.data()));
        if (!rs.hist_out) {
            win_printf(w, "\tCannot write to Keyboard save file : %s\n", rs.hist_name.data());
            // If the default name fails too, hist_out stays null and entry goes on without a saved
            // history.
            rs.hist_out.reset(create_run_file(RunFile::history, "tambrix.hst"));
            if (rs.hist_out) {
                win_printf(w, "\t...using default Keyboard file name : tambrix.hst.\n");
                copy_name(rs.hist_name, "tambrix.hst");
            } else {
                win_printf(w, "\tCannot open default Keyboard file : tambrix.hst.\n");
            }
        }
        // Noted here because read_observations releases hist_out, after which the pointer no
        // longer tells.
        rs.hist_opened = static_cast<bool>(rs.hist_out);
    }
}

void read_observations() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    WindowRecord* w = rs.win_main;
    st.max_lof = 0.0;
    st.std_dev = 0.0;
    st.mean = 0.0;
    double last_value = 0.0;
    std::FILE* in = rs.in_stream.get();
    const bool keyboard = in == nullptr || in == stdin;
    if (keyboard) {
        win_printf(w, "\n\n\tInput up to 500 Observed Values in proper Time Sequence...");
        win_printf(w, "\n\n\t      Enter a single Letter q or Q to QUIT data entry.\n\n");
    }
    char* line = rs.line_buf.data();
    st.count = 0;
    while (st.count < max_obs) {
        if (keyboard) {
            win_printf(w, "\n\tEnter Value No. %d : ", st.count + 1);
        } else {
            // A file that ends without its "q" line ends the entry there: reading on would
            // only repeat its last line.
            const int c = std::fgetc(in);
            if (c == EOF) break;
            // The character was read only to detect the end of the file; it goes back so that the
            // line is read whole.
            std::ungetc(c, in);
        }
        // The character list and the limit of 9 bind typed answers only. read_line ignores them
        // for a file, so "2e3" is accepted there.
        read_answer(Question::observation, w, line, {edit_listed, "qQ-.1234567890", 9});
        // The default depends on the value before: an empty first answer gives 1.0, the next empty
        // one 0.0, then 1.0 again; after 5.2 it gives 0.0.
        if (empty_answer(line)) {
            std::snprintf(line, line_buf_size, "%s", last_value == 0.0 ? "1.0" : "0.0");
        }
        double value = 0.0;
        // Too large a number falls through to the same re-entry message as text, and leaves
        // last_value and the store unchanged.
        if (scan_number(line, &value) != nullptr && std::fabs(value) <= largest_value_magnitude) {
            last_value = value;
            if (st.count == 0) st.smallest = st.largest = value;
            write_history("%lf\n", value);
            st.obs[st.count] = value;
            ++st.count;
            // mean only collects the sum here; this function does not divide it by the count.
            st.mean = st.mean + value;
            if (value > st.largest) st.largest = value;
            if (value < st.smallest) st.smallest = value;
        } else if (line[0] == 'q' || line[0] == 'Q') {
            // A store filled to max_obs ends the loop without this line, so a saved history need
            // not end in "q".
            write_history("q\n");
            break;
        } else {
            win_printf(w, "\n\tReenter--giving an observed value.");
        }
    }
    // A pasted column longer than the store: what the entry did not take is not read either,
    // rather than answering the questions that come next.
    if (keyboard && st.count == max_obs) pc_forget_typed_keys();
    // Has to come before in_stream is reset, since it still reads from in.
    if (!keyboard && st.count == max_obs) rs.history_cut = more_values(in);
    if (!keyboard) rs.in_stream.reset(stdin);
    if (rs.hist_out) run_file_written(rs.hist_out.get());
    rs.hist_out.reset();
}

}  // namespace tambrix
