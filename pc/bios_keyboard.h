#pragma once
// The keyboard as the BIOS reports it: services 16h/00h and 16h/01h over the PC's key queue.
#include <cstdint>

#include "pc/key_table.h"

namespace tambrix {

// Keyboard services 16h/00h (wait and read) and 16h/01h (peek without removing).
uint16_t bios_keyboard_read();
bool bios_keyboard_peek(uint16_t* key);

}  // namespace tambrix
