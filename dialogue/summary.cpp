/*
 * Completes the summary statistics of the series just read, refuses series that cannot be fitted,
 * and asks how many observations should start up the EWMA. finish_statistics comes first, since
 * ask_startup_count takes its starting value from the finished mean. Results go both to the window
 * and to the results file when there is one.
 */
#include "dialogue/summary.h"
#include "dialogue/results_lines.h"

#include <cmath>
#include <cstdio>

#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/run_driver.h"
#include "stats/series_store.h"
#include "textwin/window.h"

namespace tambrix {

// Returns false once exit_with_key has ended the run. It works in place on series_store, so it
// must run just once for each series read.
bool finish_statistics() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    WindowRecord* w = rs.win_main;
    // At least two observations are needed, or the divisor n - 1 below would be zero.
    if (st.count <= 1) {
        win_printf(w, "\n\n\tToo few observations !");
        exit_with_key(w, 1, 1);
        return false;
    }
    st.n_real = static_cast<double>(st.count);
    // On entry mean holds the sum of the observations; a second call would divide it again.
    st.mean = st.mean / st.n_real;
    for (int i = 0; i < st.count; ++i) {
        const double d = st.obs[i] - st.mean;
        // std_dev doubles as the sum of squared deviations and must enter at 0. For 2, 4 and 6 the
        // sum is 8, giving sqrt(8 / 2) = 2.
        st.std_dev = st.std_dev + d * d;
    }
    st.std_dev = std::sqrt(st.std_dev / (st.n_real - 1.0));

    win_printf(w, "\n\n\tSummary Statistics [Unordered Observations]...");
    win_printf(w, "\n\tSample Size = %d", st.count);
    win_printf(w, "\n\tLargest  Value = %lf", st.largest);
    win_printf(w, "\n\tSmallest Value = %lf", st.smallest);
    win_printf(w, "\n\tSample Mean = %9.2lf", st.mean);
    win_printf(w, "\n\tSample Std. Deviation = %9.2lf", st.std_dev);

    if (std::FILE* out = save_stream()) {
        results_summary_lines(out, rs.hist_name.data(), st.count, st.largest, st.smallest, st.mean,
                              st.std_dev);
    }
    save_flush();

    // Written as a negation so that a NaN is refused too. The statistics are already in the
    // results file by then, even for a refused series.
    if (!(st.std_dev > 0.01)) {
        win_printf(w, "\n\n\tVariance of data is too small to continue.");
        exit_with_key(w, 1, 1);
        return false;
    }
    return true;
}

void ask_startup_count() {
    RunState& rs = run_state;
    SeriesStore& st = series_store;
    WindowRecord* w = rs.win_fit;
    st.startup_count = 0;
    // The overall mean is the starting value that goes with a count of 0.
    st.start_value = st.mean;
    win_printf(w, "\n\n\tHow many initial values from each sequence should be used");
    win_printf(w, "\n\tsimply to \"Start-Up\" EWMA Fitting ?");
    win_printf(w, "\n\t\t0 implies... Start at the Mean of All Observations.");
    win_printf(w, "\n\t\t1 implies... Start at the Value of the 1st Observation.");
    win_printf(w, "\n\t\t2 implies... Start at the Mean of 1st Two Observations.");
    win_printf(w, "\n\t\t3 implies... Start at the Mean of 1st Three Observations.");
    win_printf(w, "\n\t\tetc...");
    win_printf(w, "\n\n\tEnter Number of Start-Up Observations [default=0] : ");
    char* answer = rs.line_buf.data();
    read_answer(Question::startup_count, w, answer, {edit_listed, "1234567890", 4});
    int k = 0;
    // An empty or unreadable answer leaves the default of 0, and four digits, at most 9999, fit in
    // 16 bits.
    if (scan_integer(answer, &k) != nullptr) st.startup_count = static_cast<int16_t>(k);
    // At most half the series may be used for starting up: with 25 observations an answer of 20
    // becomes 12, and the lack of fit covers observations 13 to 25.
    if (st.count / 2 < st.startup_count) st.startup_count = static_cast<int16_t>(st.count / 2);
    win_printf(w, "\n\n\tNumber of Start-Up Observations = %d.", st.startup_count);
    if (st.startup_count > 0) {
        win_printf(w, "\n\tLack-of-Fit will be computed only for observations %d to %d.",
                   st.startup_count + 1, st.count);
    }
    if (std::FILE* out = save_stream()) results_startup_lines(out, st.startup_count, st.count);
    save_flush();
}

}  // namespace tambrix
