// The results file's numbers: printf's digits, whatever the value.
#include "dialogue/results_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tambrix {
namespace {

// The extra byte is for the terminator that snprintf adds. The buffer has to hold the largest
// double in full, 309 digits before the point, or the reference text itself would be cut short.
std::string printf_fixed(double value, int width, int precision) {
    char text[fixed_bytes + 1];
    std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    return text;
}

// put_fixed returns the number of characters it wrote, and the string is built from that count, so
// no terminator is relied on.
std::string fixed(double value, int width, int precision) {
    char text[fixed_bytes];
    return {text, put_fixed(text, value, width, precision)};
}

// Values at and beside every rounding edge, beyond any width, and not numbers at all; then
// doubles of every magnitude, and decimals a hair either side of a halfway point.
TEST(ResultsLinesTest, FixedNumbersAreWhatPrintfWrites) {
    // 0.125 and 0.375 are exact in binary and so true ties at two decimals, where the rounding
    // rule itself shows. Negative zero has to keep its sign, and the largest doubles run far past
    // any of the widths.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.00005,
                                  0.000049999999,
                                  1.23455,
                                  -1.23455,
                                  0.125,
                                  0.375,
                                  2.5,
                                  99999.99995,
                                  1736.4215,
                                  999999999.9,
                                  1e22,
                                  -1e300,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // A fixed start gives the same values in each run, so a failure can be repeated. It must not
    // be zero, because shifts and exclusive-ors would then yield nothing but zeros.
    uint64_t state = 88172645463325252u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 50000; ++i) {
        // Raw bit patterns reach all exponents, and now and then an infinity or a NaN.
        values.push_back(std::bit_cast<double>(next()));
        // Halfway between two four-decimal numbers: a remainder of 12345 gives 1.2345 + 0.00005 =
        // 1.23455. The neighbouring doubles pushed below test the rounding on both sides.
        const double decimal = static_cast<double>(next() % 100000000) / 10000.0 + 0.00005;
        values.push_back(std::nextafter(decimal, 0.0));
        values.push_back(std::nextafter(decimal, 1e9));
        // Steps of 0.001 from -1000 to 1000, which brings in ordinary negative values.
        values.push_back(static_cast<double>(next() % 2000001) / 1000.0 - 1000.0);
    }
    for (const double v : values) {
        for (const auto& [width, precision] : {std::pair{9, 4}, {4, 2}, {0, 1}, {12, 6}}) {
            // Stops at the first difference, as some 800,000 comparisons are made. The message
            // gives the bits because neighbouring doubles can look alike in decimal.
            ASSERT_EQ(fixed(v, width, precision), printf_fixed(v, width, precision))
                << std::bit_cast<uint64_t>(v) << " %" << width << "." << precision << "f";
        }
    }
}

// The lines built from those numbers: byte for byte the lines printf made of them.
TEST(ResultsLinesTest, DataAndIterationLinesAreThePrintfLines) {
    // The values include a small negative that prints as -0.0000 and a 1e10 too wide for its nine
    // columns, which must push the line wider and not lose digits.
    const double obs[] = {49.49, -0.00004, 123456.78915, 5.0};
    const double fitted[] = {49.49, 1e10, 0.00005, -2.5};
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    results_fit_lines(out, 0.81, 1736.42154999, obs, fitted, 4);
    results_iteration_line(out, 7, 0.05, 4017.82705);
    results_iteration_line(out, 32766, 1.0, 1e12);
    // The stream has to be closed before text and size are used; only then are they sure to
    // describe all that was written.
    std::fclose(out);
    std::string expected =
        "\nThe \"best\" EWMA Weight value is 0.81.\nIt has minimum Least-Squared-Residuals of "
        "1736.4215.\nObserved and Least-Squared-Residual EWMA values...";
    char line[200];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "\n%9.4lf %9.4lf", obs[i], fitted[i]);
        expected += line;
    }
    std::snprintf(line, sizeof line,
                  "\nIteration %3d; Best EWMA Weight = %4.2lf, Lack-of-Fit = %9.4lf.", 7, 0.05,
                  4017.82705);
    expected += line;
    std::snprintf(line, sizeof line,
                  "\nIteration %3d; Best EWMA Weight = %4.2lf, Lack-of-Fit = %9.4lf.", 32766, 1.0,
                  1e12);
    expected += line;
    EXPECT_EQ(std::string(text, size), expected);
    // open_memstream allocates the buffer, but closing the stream does not release it.
    std::free(text);
}

}  // namespace
}  // namespace tambrix
