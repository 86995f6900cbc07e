#pragma once
// The permutation simulation: the observed weight judged against the weights of the same values
// in random orders, and the frequency table of those weights.
#include <cstdint>

namespace tambrix {

// Most permutations one run tallies: the counts and their total stay within 16 bits.
constexpr int16_t max_permutations = 32766;
// Most permutations one request runs without pausing, as the no-pause prompt takes them.
constexpr int nopause_most = 500;

void run_simulation();         // into win_main; returns when the user stops
void write_frequency_table();  // on the screen and into the results file; closes the streams

}  // namespace tambrix
