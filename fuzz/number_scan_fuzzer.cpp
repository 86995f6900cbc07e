// The number scanner against the C library: scan_number must read the decimal number strtod
// reads at the start of the text (the same end, the same value, bit for bit), and nothing where
// strtod reads nothing, a hexadecimal number, an infinity, a NaN or an overflow. scan_integer
// likewise against strtol.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogue/number_scan.h"
#include "fuzz/fuzz_target.h"

using namespace tambrix;
using namespace tambrix::fuzz;

namespace {

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Where the text's number begins, past blanks and a sign.
const char* after_sign(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    if (*text == '+' || *text == '-') ++text;
    return text;
}

void check_real(const char* text) {
    char* c_end = nullptr;
    const double c_value = std::strtod(text, &c_end);
    double value = 0.0;
    const char* end = scan_number(text, &value);
    if (c_end == text) {
        require(end == nullptr, "no number where strtod finds none");
        return;
    }
    const char* digits = after_sign(text);
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // strtod reads hexadecimal; the scanner reads the decimal 0 before the x.
        require(end == digits + 1, "a hexadecimal number is read as its leading 0");
        require(value == 0.0 && std::signbit(value) == (digits != text && digits[-1] == '-'),
                "the leading 0 of a hexadecimal number keeps its sign");
        return;
    }
    if ((*digits < '0' || *digits > '9') && *digits != '.') {
        require(end == nullptr, "no infinity and no NaN");
        return;
    }
    if (!std::isfinite(c_value)) {
        require(end == nullptr, "no overflowing value");
        return;
    }
    require(end == c_end, "the scanner ends where strtod ends");
    require(same_double(value, c_value), "the scanner reads strtod's value, bit for bit");
}

void check_integer(const char* text) {
    char* c_end = nullptr;
    errno = 0;
    const long c_value = std::strtol(text, &c_end, 10);
    const bool in_range = errno != ERANGE && c_value >= INT_MIN && c_value <= INT_MAX;
    int value = 0;
    const char* end = scan_integer(text, &value);
    if (c_end == text || !in_range) {
        require(end == nullptr, "no integer where strtol finds none, or one beyond int");
        return;
    }
    require(end == c_end, "the integer scanner ends where strtol ends");
    require(value == c_value, "the integer scanner reads strtol's value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The lines the scanner meets are at most 255 characters; a little more covers every case.
    const std::string text(reinterpret_cast<const char*>(data), size < 1024 ? size : 1024);
    check_real(text.c_str());
    check_integer(text.c_str());
    return 0;
}
