#pragma once
// The pause that ends every graphics screen, and the word it shares with the dialogue.
#include <cstdint>

namespace tambrix {

// Scan code of the key that ended the last plot pause. The dialogue sets it to Enter before the
// observed fit and reads it during the simulation (ESC there switches pausing back on).
extern int16_t last_scan;

// Where the pause's key comes from: the keyboard, unless whoever runs the plots answers it.
extern uint16_t (*plot_pause_key)();

void plot_pause_reset();  // program start: last_scan 0, the key from the keyboard

// Waits for a key with the plot on the screen, its scan code into last_scan. By scan code
// alone (so with or without Shift, Ctrl or Alt): L or F10 print on a page printer, G or F9 on an
// IBM-compatible and E or F8 on an Epson-compatible dot-matrix printer, O or F7 save a picture
// of the screen; any key ends the pause. Keys typed during a print are dropped. In the
// interactive mode the screen goes back to text mode.
void plot_pause();

}  // namespace tambrix
