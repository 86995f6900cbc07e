#include "graphics/screen_save.h"

namespace tambrix {
namespace {

// No video mode of this PC has a page layout to copy: it enters only text mode 3 and the
// 640 x 480 mode 18 (mode 0 being the state before the first mode set). So a valid page is
// always refused with -2, screen and buffer untouched, and the interrupt prompt stays on a plot
// until the next screen is drawn.
int16_t refuse(int16_t page) { return (page < 0 || page > 7) ? int16_t{-1} : int16_t{-2}; }

}  // namespace

int16_t gr_save_screen(int16_t page, uint16_t /*buffer_segment*/) { return refuse(page); }

int16_t gr_restore_screen(int16_t page, uint16_t /*buffer_segment*/) { return refuse(page); }

}  // namespace tambrix
