#pragma once
// The lines of a results file, each written where it is formatted once: the dialogue and
// tambrix run write the same file from the same code.
#include <cstdio>

namespace tambrix {

// printf's "%*.*f" of a value, right-aligned in `width`, written at `at`; the end of it is
// returned. The digits are the value's exact decimal rounded, as printf's are: with one decimal
// or more a double never lies exactly halfway, so the two always agree. (A C++ library without
// std::to_chars for doubles, the web edition's, has printf write them.) At most fixed_bytes,
// for a width and a precision below 32.
inline constexpr int fixed_bytes = 352;
char* put_fixed(char* at, double value, int width, int precision);

void results_summary_lines(std::FILE* out, const char* history_name, int count, double largest,
                           double smallest, double mean, double std_dev);
void results_startup_lines(std::FILE* out, int startup_count, int count);
void results_fit_lines(std::FILE* out, double best_weight, double best_lof, const double* obs,
                       const double* fitted, int count);
void results_seed_line(std::FILE* out, int seed);
void results_iteration_line(std::FILE* out, int perm, double weight, double lof);
void results_table_heading(std::FILE* out);
// One row of the frequency table; `observed` adds the line that marks the observed weight.
void results_table_row(std::FILE* out, double weight, int count, double cum_pct, bool observed);
void results_end(std::FILE* out);

}  // namespace tambrix
