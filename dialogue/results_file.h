#pragma once
// The results file: named and opened before entry, written as the run goes, read back by a
// replay.

namespace tambrix {

void open_results_file();  // into win_fit
void write_fit_results();  // the observed fit: best weight, least lack-of-fit, data pairs
// Reads a chosen results file back and sets replay_status; false, with the run ended, for a
// file that cannot be read back.
bool replay_results();

}  // namespace tambrix
