#pragma once
// The pause that ends every graphics screen, and the word it shares with the dialogue.
#include <cstdint>

namespace tambrix {

// Scan code of the key that ended the last plot pause. The dialogue sets it to Enter before the
// observed fit and reads it during the simulation (ESC there switches pausing back on).
extern int16_t last_scan;

// Waits for a key (its scan code into last_scan), prints the screen for the print keys, drops
// the keys typed meanwhile, and returns to text mode when the run is interactive.
void plot_pause();

void plots_reset();  // program start: last_scan 0

}  // namespace tambrix
