#pragma once
// Byte streams as the tests write them: literal pieces joined and repeated.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/memory_printer.h"
#include "pc/printer_sink.h"

namespace tambrix {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}
inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes zeros(int n) { return Bytes(static_cast<std::size_t>(n), 0); }
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Bytes repeat(const Bytes& piece, int times) {
    Bytes b;
    for (int i = 0; i < times; ++i) b = b + piece;
    return b;
}

inline const Bytes& printed() { return memory_printer().bytes; }

// Equal streams, or where they part: a long stream is not worth printing whole.
inline ::testing::AssertionResult same_stream(const Bytes& actual, const Bytes& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    if (at == actual.size() && at == expected.size()) return ::testing::AssertionSuccess();
    auto around = [at](const Bytes& b) {
        std::string text;
        for (std::size_t i = at < 4 ? 0 : at - 4; i < b.size() && i < at + 8; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, i == at ? "[%02X] " : "%02X ", b[i]);
            text += hex;
        }
        return text;
    };
    return ::testing::AssertionFailure()
           << "streams of " << actual.size() << " and " << expected.size() << " bytes part at byte "
           << at << ": sent " << around(actual) << "; expected " << around(expected);
}

// Canary bytes sent around a dump show that it sends nothing before or after its own stream.
constexpr int canary_byte = 0xC3;

}  // namespace tambrix
