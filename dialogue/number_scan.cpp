/*
 * Finds the extent of a decimal number by hand and passes only that piece to the C library for
 * conversion, so "inf", "nan" and hexadecimal forms never reach it. On failure both scanners
 * return nullptr and leave the caller's value untouched.
 */
#include "dialogue/number_scan.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tambrix {
namespace {

const char* skip_blanks(const char* p) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

const char* scan_number(const char* text, double* value) {
    const char* start = skip_blanks(text);
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (digit(*p)) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (digit(*p)) ++p, digits = true;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "-" and "." do not.
    if (!digits) return nullptr;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // An exponent without digits is left unread: "2e+" gives 2 and returns a pointer to the
        // "e".
        if (digit(*e)) {
            while (digit(*e)) ++e;
            p = e;
        }
    }
    const std::string number(start, p);
    const double v = std::strtod(number.c_str(), nullptr);
    // "1e999" is well formed but overflows to infinity.
    if (!std::isfinite(v)) return nullptr;
    *value = v;
    return p;
}

const char* scan_integer(const char* text, int* value) {
    const char* start = skip_blanks(text);
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p)) return nullptr;
    while (digit(*p)) ++p;
    // strtol does not clear errno on success, so an old ERANGE would be mistaken for an overflow.
    errno = 0;
    const long v = std::strtol(std::string(start, p).c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return nullptr;
    *value = static_cast<int>(v);
    return p;
}

}  // namespace tambrix
