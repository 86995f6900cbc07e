#pragma once
// The keys of the run that the browser and the native build must save alike, and its series.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "stats/series_store.h"

namespace tambrix {

// COUNT values with two decimals around 50 that drift (each keeps three quarters of the last
// one's distance from 50, so the best weight is not 0), from a 32-bit linear congruential
// generator.
inline std::vector<std::string> results_series(int count) {
    std::vector<std::string> values;
    uint32_t x = 20240601u;
    int hundredths = 5000;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        const int noise = static_cast<int>((x >> 8) % 1201u) - 600;
        hundredths = 5000 + (hundredths - 5000) * 3 / 4 + noise;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d.%02d", hundredths / 100, hundredths % 100);
        values.emplace_back(buf);
    }
    return values;
}

// Generate from the keyboard with the default file names, the values, the default start-up
// count, no plots, yes to the simulation with seed 7: one permutation in pause mode without its
// plots, PERMS - 2 without pausing or plots, then one more that stops: PERMS in all.
inline std::vector<std::string> results_run_keys_before_nopause(int count, int perms) {
    std::vector<std::string> keys = {"gk\r\r "};
    for (const std::string& v : results_series(count)) keys.push_back(v + "\r");
    if (count < max_obs) keys.push_back("q\r");  // a full series ends the entry by itself
    keys.push_back(" \rnn\r7\rnn");
    keys.push_back(std::to_string(perms - 2) + "\r0");
    return keys;
}

// After the run without pauses: no more, stop, the table's key and the histogram's pause.
inline std::vector<std::string> results_run_keys_after_nopause() { return {"nn0\r", "\r \r"}; }

}  // namespace tambrix
