#pragma once
// The pause that ends every graphics screen, and the word it shares with the dialogue.
#include <cstdint>

namespace tambrix {

// Scan code of the key that ended the last plot pause. The dialogue sets it to Enter before the
// observed fit and reads it during the simulation (ESC there switches pausing back on).
extern int16_t last_scan;

void plots_reset();  // program start: last_scan 0

}  // namespace tambrix
