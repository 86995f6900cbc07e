/*
 * Prints text and keeps a growing copy of it until a reset.
 */
#include "pc/console_output.h"

#include <cstdio>

namespace tambrix {
namespace {

std::string written;

}  // namespace

void console_write(const std::string& text) {
    written += text;
    // Stops at an embedded NUL, though the kept copy holds the whole text.
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

const std::string& console_written() { return written; }

void console_reset() { written.clear(); }

}  // namespace tambrix
