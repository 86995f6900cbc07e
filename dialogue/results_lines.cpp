/*
 * Writes the lines of a results file to a stream that the caller owns, without checking whether
 * the writes succeed. Every line but the first begins with its line feed, so the functions can be
 * called one after another and results_end closes the last line. The data pairs and iteration
 * lines are built in a local buffer and written in one piece; the others go through fprintf.
 * replay_results searches for some of these words and takes lines by position, so wording and
 * order must change in both places together.
 */
#include "dialogue/results_lines.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <version>

namespace tambrix {

char* put_fixed(char* at, double value, int width, int precision) {
    char digits[fixed_bytes];
    int length = 0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    if (std::isfinite(value)) {
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value,
                                                     std::chars_format::fixed, precision);
        if (r.ec == std::errc()) length = static_cast<int>(r.ptr - digits);
    }
#endif
    // Still 0 when the value is infinite or not a number, when to_chars failed, or when the
    // library has none: printf then writes it.
    if (length == 0) {
        length = std::snprintf(digits, sizeof digits, "%.*f", precision, value);
        if (length < 0 || length >= static_cast<int>(sizeof digits)) length = 0;
    }
    // 3.14159 with width 9 and precision 4 gives "3.1416" after three blanks. Digits wider than
    // the field are written in full, and no NUL is added.
    for (int pad = width - length; pad > 0; --pad) *at++ = ' ';
    std::memcpy(at, digits, static_cast<std::size_t>(length));
    return at + length;
}

namespace {

char* put_text(char* at, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(at, text, length);
    return at + length;
}

}  // namespace

void results_summary_lines(std::FILE* out, const char* history_name, int count, double largest,
                           double smallest, double mean, double std_dev) {
    std::fprintf(out, "TAMBRIX Detailed Results...input from %s", history_name);
    std::fprintf(out, "\nSummary Statistics [Unordered Observations]...");
    std::fprintf(out, "\nSample Size = %d", count);
    std::fprintf(out, "\nLargest  Value = %lf", largest);
    std::fprintf(out, "\nSmallest Value = %lf", smallest);
    std::fprintf(out, "\nSample Mean = %9.2lf", mean);
    std::fprintf(out, "\nSample Std. Deviation = %9.2lf", std_dev);
}

void results_startup_lines(std::FILE* out, int startup_count, int count) {
    std::fprintf(out, "\nNumber of Start-Up Observations = %d.", startup_count);
    if (startup_count > 0) {
        // With 5 start-up observations out of 50 the line says 6 to 50.
        std::fprintf(out, "\nLack-of-Fit will be computed only for observations %d to %d.",
                     startup_count + 1, count);
    }
}

void results_fit_lines(std::FILE* out, double best_weight, double best_lof, const double* obs,
                       const double* fitted, int count) {
    std::fprintf(out, "\nThe \"best\" EWMA Weight value is %4.2lf.", best_weight);
    std::fprintf(out, "\nIt has minimum Least-Squared-Residuals of %9.4lf.", best_lof);
    std::fprintf(out, "\nObserved and Least-Squared-Residual EWMA values...");
    for (int i = 0; i < count; ++i) {
        // Room for two numbers, the line feed and the blank; fwrite goes by length, so no NUL is
        // needed.
        char line[2 * fixed_bytes + 2];
        char* at = line;
        *at++ = '\n';
        at = put_fixed(at, obs[i], 9, 4);
        *at++ = ' ';
        at = put_fixed(at, fitted[i], 9, 4);
        std::fwrite(line, 1, static_cast<std::size_t>(at - line), out);
    }
}

void results_seed_line(std::FILE* out, int seed) {
    std::fprintf(out, "\nStart-Up Seed = %d.", seed);
}

void results_iteration_line(std::FILE* out, int perm, double weight, double lof) {
    char line[3 * fixed_bytes + 64];
    char* at = put_text(line, "\nIteration ");
    // An int takes at most 11 characters, so 16 bytes never cut it and the returned length is what
    // was really written.
    at += std::snprintf(at, 16, "%3d", perm);
    at = put_text(at, "; Best EWMA Weight = ");
    at = put_fixed(at, weight, 4, 2);
    at = put_text(at, ", Lack-of-Fit = ");
    at = put_fixed(at, lof, 9, 4);
    *at++ = '.';
    std::fwrite(line, 1, static_cast<std::size_t>(at - line), out);
}

void results_table_heading(std::FILE* out) {
    std::fprintf(out, "\nSimulation Results...");
    std::fprintf(out, "\nWeight, Frequency, and Cumulative Percent...");
}

void results_table_row(std::FILE* out, double weight, int count, double cum_pct, bool observed) {
    std::fprintf(out, "\n%4.2lf  %3d  %5.1lf", weight, count, cum_pct);
    // The marker repeats the weight of its own row and follows it directly; the replay takes the
    // observed weight from here.
    if (observed) {
        std::fprintf(out, "\n%4.2lf was the Best EWMA Weight for the observed series.", weight);
    }
}

void results_end(std::FILE* out) { std::fprintf(out, "\n"); }

}  // namespace tambrix
