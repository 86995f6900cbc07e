#include "pc/cp437.h"

#include <algorithm>
#include <utility>

namespace tambrix {

int unicode_to_cp437(char32_t ch) {
    // Sorted on first use; 256 entries make a binary search plenty.
    static const auto reverse = [] {
        std::array<std::pair<char32_t, int>, 256> r{};
        for (int i = 0; i < 256; ++i) r[i] = {cp437_to_unicode[i], i};
        std::sort(r.begin(), r.end());
        return r;
    }();
    if (ch == U' ') return ' ';  // byte 0 also shows as a space; typing one means 20h
    const auto it =
        std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, int>{ch, -1});
    return (it != reverse.end() && it->first == ch) ? it->second : -1;
}

}  // namespace tambrix
