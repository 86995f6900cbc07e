#include "dialogue/number_scan.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tambrix {
namespace {

// What "%lf" would read, but only finite decimal numbers; the rest of the text is left.
TEST(NumberScan, ReadsFiniteDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool read;
        double value;
        const char* rest;
    };
    const Case cases[] = {
        {"  12.5 kg", true, 12.5, " kg"},
        {"-2.5e1", true, -25.0, ""},
        {"1e", true, 1.0, "e"},  // an exponent without digits is not part of the number
        {"1.5e+3x", true, 1500.0, "x"},
        {".5", true, 0.5, ""},
        {"1e308", true, 1e308, ""},
        {"1e-999", true, 0.0, ""},  // too small: zero, as the C library reads it
        {"1e999", false, 0, nullptr},
        {"-1e999", false, 0, nullptr},
        {"inf", false, 0, nullptr},
        {"nan", false, 0, nullptr},
        {".", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -7;
        const char* rest = scan_number(c.text, &value);
        ASSERT_EQ(rest != nullptr, c.read);
        if (!c.read) {
            EXPECT_EQ(value, -7);  // left as it was
            continue;
        }
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(rest, c.rest);
    }
}

TEST(NumberScan, ReadsWholeNumbersWithinInt) {
    struct Case {
        std::string text;
        bool read;
        int value;
    };
    const Case cases[] = {
        {"42;", true, 42},
        {" -7", true, -7},
        {std::to_string(INT_MAX), true, INT_MAX},
        {std::to_string(static_cast<long long>(INT_MAX) + 1), false, 0},
        {"99999999999999999999999", false, 0},
        {"1e999", true, 1},  // the whole number before the exponent
        {"x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int value = -1;
        ASSERT_EQ(scan_integer(c.text.c_str(), &value) != nullptr, c.read);
        if (c.read) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
}  // namespace tambrix
