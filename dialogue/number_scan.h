#pragma once
// Reading numbers from typed answers and file lines the way the C library's "%lf" and "%d"
// read decimal text, but never accepting what is not a finite decimal number.

namespace tambrix {

// Skips leading blanks, then reads a decimal number (sign, digits, point, exponent). Returns
// the first character after it, or nullptr when there is no finite decimal number there
// ("nan", "inf", hexadecimal and overflowing values included).
const char* scan_number(const char* text, double* value);
// Beyond this magnitude a series value is refused like a non-number: every sum of squares of
// the series then stays finite, and every line of the results file fits the reader's 255
// characters.
inline constexpr double largest_value_magnitude = 1e100;

// The same for a whole number within the range of int.
const char* scan_integer(const char* text, int* value);

}  // namespace tambrix
