#pragma once
// The permutation simulation: the observed weight judged against the weights of the same values
// in random orders, and the frequency table of those weights.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stats/series_store.h"

namespace tambrix {

// Most permutations one run tallies: the counts and their total stay within 16 bits.
constexpr int16_t max_permutations = 32766;
// Most permutations one request runs without pausing, as the no-pause prompt takes them.
constexpr int nopause_most = 500;

void run_simulation();         // into win_main; returns when the user stops
void write_frequency_table();  // on the screen and into the results file; closes the streams

// The observed weight's permutation p-value is at_least / tallied: of the series tallied (the
// permutations and the observed one) those whose best weight is at least the observed one.
struct PValue {
    int at_least = 0;
    int tallied = 0;
};
// Of a tally by weight index, `tallied` series in all.
template <typename Tally>
PValue p_value_of(const Tally& tally, double observed_best, int tallied) {
    PValue p;
    p.tallied = tallied;
    for (std::size_t i = static_cast<std::size_t>(weight_index(observed_best)); i < tally.size();
         ++i)
        p.at_least += tally[i];
    return p;
}
PValue observed_p_value();  // of run_state's tally and observed weight

// "p-value: 0.250000 (2 of 8 tallied series have a best weight of 0.40 or more; seed -7)\n"
std::string p_value_line(PValue p, double observed_best, int seed);

}  // namespace tambrix
