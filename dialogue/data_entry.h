#pragma once
// Data entry: the history file chosen or named, the series typed in or read from it.

namespace tambrix {

void choose_history_file();  // into win_fit
void read_observations();    // into win_main

}  // namespace tambrix
