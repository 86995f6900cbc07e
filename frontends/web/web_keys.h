#pragma once
// Key presses in the page as the PC keyboard gives them: KeyboardEvent.code (the key's place)
// names the PC's key, and the one key table gives its value with the modifiers. Letters follow
// the layout (KeyboardEvent.key), so a key types the letter printed on it; every other key is the
// US key in its place.
#include <cstdint>
#include <string_view>

namespace tambrix {

struct WebKey {
    enum class Kind { none, key, interrupt };
    Kind kind = Kind::none;
    uint16_t value = 0;  // Kind::key: the BIOS key value
};

// Modifier bits of a page key, as the page passes them.
constexpr int web_shift = 1;
constexpr int web_ctrl = 2;
constexpr int web_alt = 4;
constexpr int web_caps_lock = 8;
constexpr int web_num_lock = 16;

// Ctrl-C and Ctrl-Break interrupt; Caps Lock shifts the letters and Num Lock (against Shift)
// makes the keypad type digits. Kind::none: the page leaves the key to the browser.
WebKey web_key(std::string_view code, std::string_view key, int modifiers);

}  // namespace tambrix
