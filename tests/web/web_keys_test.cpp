// The page's keys as the PC's: places by KeyboardEvent.code, letters by the layout's character.
#include <gtest/gtest.h>

#include <string>

#include "frontends/web/web_keys.h"
#include "frontends/web/web_screen_text.h"
#include "pc/key_table.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

struct KeyCase {
    const char* code;
    const char* key;
    int mods;
    WebKey::Kind kind;
    uint16_t value;
};

TEST(WebKeys, PlacesLettersModifiersAndTheKeypad) {
    const KeyCase cases[] = {
        {"KeyG", "g", 0, WebKey::Kind::key, 0x2267},
        {"KeyG", "G", web_shift, WebKey::Kind::key, 0x2247},
        {"KeyG", "g", web_caps_lock, WebKey::Kind::key, 0x2247},                // Caps Lock shifts
        {"KeyG", "G", web_caps_lock | web_shift, WebKey::Kind::key, 0x2267},    // and Shift undoes
        {"Digit1", "!", web_caps_lock | web_shift, WebKey::Kind::key, 0x0221},  // not digits
        // A German layout: the key in the US Y place types z, which is the PC's Z key.
        {"KeyY", "z", 0, WebKey::Kind::key, 0x2C7A},
        {"KeyZ", "y", 0, WebKey::Kind::key, 0x1579},
        // A French layout's digit row types symbols unshifted: the place counts, not the symbol.
        {"Digit1", "&", 0, WebKey::Kind::key, 0x0231},
        {"Enter", "Enter", 0, WebKey::Kind::key, key_enter},
        {"NumpadEnter", "Enter", 0, WebKey::Kind::key, key_enter},
        {"Escape", "Escape", 0, WebKey::Kind::key, key_esc},
        {"Backspace", "Backspace", 0, WebKey::Kind::key, key_backspace},
        {"ArrowUp", "ArrowUp", 0, WebKey::Kind::key, key_up},
        {"F7", "F7", 0, WebKey::Kind::key, key_f7},
        {"F10", "F10", web_shift, WebKey::Kind::key, key_shift_f10},
        {"Numpad7", "7", web_num_lock, WebKey::Kind::key, 0x4737},
        {"Numpad7", "Home", 0, WebKey::Kind::key, key_home},
        {"Numpad7", "Home", web_num_lock | web_shift, WebKey::Kind::key, key_home},
        {"NumpadDivide", "/", web_shift, WebKey::Kind::key, 0x352F},
        {"KeyC", "c", web_ctrl, WebKey::Kind::interrupt, 0},
        {"KeyJ", "c", web_ctrl, WebKey::Kind::interrupt, 0},  // the layout's c
        {"Pause", "Pause", web_ctrl, WebKey::Kind::interrupt, 0},
        {"KeyC", "c", web_ctrl | web_alt, WebKey::Kind::key,
         bios_key_value(PcKey::c, mod_ctrl | mod_alt)},
        {"KeyA", "a", web_ctrl, WebKey::Kind::key, 0x1E01},
        // Keys the PC lacks stay the browser's.
        {"MetaLeft", "Meta", 0, WebKey::Kind::none, 0},
        {"ShiftLeft", "Shift", web_shift, WebKey::Kind::none, 0},
        {"AudioVolumeUp", "AudioVolumeUp", 0, WebKey::Kind::none, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.key + " mods " + std::to_string(c.mods));
        const WebKey k = web_key(c.code, c.key, c.mods);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.value, c.value);
    }
}

TEST(WebScreenText, TextModeIsTwentyFiveLinesOfUnicodeAndGraphicsTheDrawnCharacters) {
    PcState state;
    state.video.mode = video_mode_text;
    const char* hello = "Hi \xC9\xCD\xBB";  // code page 437: a double-line corner and edge
    for (int i = 0; hello[i] != 0; ++i)
        state.text_memory[static_cast<size_t>(80 + i) * 2] = static_cast<uint8_t>(hello[i]);
    state.text_memory[(24 * 80 + 79) * 2] = 0;  // a NUL cell reads as a blank
    const std::string text = web_screen_text(state);
    const std::string blank(80, ' ');
    EXPECT_EQ(text.substr(0, 81), blank + "\n");
    EXPECT_EQ(text.substr(81, 3 + 9 + 1), "Hi \u2554\u2550\u2557 ");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_EQ(text.substr(text.size() - 81), blank + "\n");

    state.video.mode = video_mode_vga;
    state.drawn_text[2 * 80 + 5] = {'L', 15, true};
    state.drawn_text[2 * 80 + 6] = {'x', 15, false};  // cleared: not shown
    const std::string graphics = web_screen_text(state);
    EXPECT_EQ(std::count(graphics.begin(), graphics.end(), '\n'), graphics_text_rows);
    EXPECT_EQ(graphics.substr(2 * 81, 81), std::string(5, ' ') + "L" + std::string(74, ' ') + "\n");
}

}  // namespace
}  // namespace tambrix
