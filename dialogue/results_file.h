#pragma once
// The results file: named and opened before entry, written as the run goes, read back by a
// replay.

namespace tambrix {

void open_results_file();  // into win_fit
void write_fit_results();  // the observed fit: best weight, least lack-of-fit, data pairs
void replay_results();     // reads a chosen results file back; sets replay_status

}  // namespace tambrix
