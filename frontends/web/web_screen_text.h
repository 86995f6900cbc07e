#pragma once
// The screen as text for the page's reader: what a screen reader says and a test reads.
#include <string>

#include "pc/pc.h"

namespace tambrix {

// Text mode: page 0 as 25 lines of 80 characters. Graphics mode: the characters drawn into the
// raster, 30 lines of 80 (a cell never drawn is a blank). UTF-8 from code page 437, lines ended
// by '\n'; a NUL cell reads as a blank.
std::string web_screen_text(const PcState& state);

}  // namespace tambrix
