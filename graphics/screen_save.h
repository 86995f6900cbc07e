#pragma once
// Copies one display page of video memory to a caller's buffer and back.
#include <cstdint>

namespace tambrix {

// 0 after a copy; -1 when page is outside 0..7; -2 when the current mode has no page layout to
// copy. The buffer is the segment of caller-owned memory.
int16_t gr_save_screen(int16_t page, uint16_t buffer_segment);
int16_t gr_restore_screen(int16_t page, uint16_t buffer_segment);

}  // namespace tambrix
