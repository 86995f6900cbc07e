#pragma once
// What every fuzz target defines, and how it reports a broken property: a message, then abort,
// which libFuzzer records as a finding with the input that caused it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace tambrix::fuzz {

[[noreturn]] inline void broken(const char* property) {
    std::fprintf(stderr, "fuzz: broken: %s\n", property);
    std::abort();
}

inline void require(bool holds, const char* property) {
    if (!holds) broken(property);
}

}  // namespace tambrix::fuzz
