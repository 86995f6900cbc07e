#pragma once
// Key presses in the window as the PC keyboard gives them: SDL's scan codes (the keys' places)
// name the PC's keys, and the one key table gives their values with the modifiers. Letters follow
// the desktop's layout, so a key types the letter printed on it; every other key is the US key in
// its place.
#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace tambrix {

struct WindowKey {
    enum class Kind { none, key, interrupt, toggle_fullscreen };
    Kind kind = Kind::none;
    uint16_t value = 0;  // Kind::key: the BIOS key value
};

// Ctrl-C and Ctrl-Break interrupt, Alt-Enter switches full screen, Caps Lock shifts the letters
// and Num Lock (against Shift) makes the keypad type digits.
WindowKey window_key(const SDL_Keysym& keysym);

}  // namespace tambrix
