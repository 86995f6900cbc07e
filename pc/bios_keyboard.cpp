/*
 * Forwards to the PC's key queue; a peek that finds no key leaves *key unwritten.
 */
#include "pc/bios_keyboard.h"

#include "pc/frontend.h"

namespace tambrix {

uint16_t bios_keyboard_read() { return pc_wait_key(); }

bool bios_keyboard_peek(uint16_t* key) {
    if (!pc_poll_key()) return false;
    *key = pc_peek_key();
    return true;
}

}  // namespace tambrix
