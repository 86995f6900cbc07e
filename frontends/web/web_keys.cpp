#include "frontends/web/web_keys.h"

#include <array>

#include "pc/key_table.h"

namespace tambrix {
namespace {

// How a key's value comes about beyond the key table.
enum class Pad : uint8_t {
    none,
    digit,  // a keypad key that types `ch` under Num Lock (or Shift without it)
    fixed,  // keypad '/': the character whatever Shift says
};

struct CodeRow {
    std::string_view code;
    PcKey key;
    Pad pad = Pad::none;
    char ch = 0;
};

// clang-format off
constexpr std::array code_rows = {
    CodeRow{"Escape", PcKey::esc},         CodeRow{"Digit1", PcKey::d1},
    CodeRow{"Digit2", PcKey::d2},          CodeRow{"Digit3", PcKey::d3},
    CodeRow{"Digit4", PcKey::d4},          CodeRow{"Digit5", PcKey::d5},
    CodeRow{"Digit6", PcKey::d6},          CodeRow{"Digit7", PcKey::d7},
    CodeRow{"Digit8", PcKey::d8},          CodeRow{"Digit9", PcKey::d9},
    CodeRow{"Digit0", PcKey::d0},          CodeRow{"Minus", PcKey::minus},
    CodeRow{"Equal", PcKey::equals},       CodeRow{"Backspace", PcKey::backspace},
    CodeRow{"Tab", PcKey::tab},            CodeRow{"KeyQ", PcKey::q},
    CodeRow{"KeyW", PcKey::w},             CodeRow{"KeyE", PcKey::e},
    CodeRow{"KeyR", PcKey::r},             CodeRow{"KeyT", PcKey::t},
    CodeRow{"KeyY", PcKey::y},             CodeRow{"KeyU", PcKey::u},
    CodeRow{"KeyI", PcKey::i},             CodeRow{"KeyO", PcKey::o},
    CodeRow{"KeyP", PcKey::p},             CodeRow{"BracketLeft", PcKey::lbracket},
    CodeRow{"BracketRight", PcKey::rbracket}, CodeRow{"Enter", PcKey::enter},
    CodeRow{"KeyA", PcKey::a},             CodeRow{"KeyS", PcKey::s},
    CodeRow{"KeyD", PcKey::d},             CodeRow{"KeyF", PcKey::f},
    CodeRow{"KeyG", PcKey::g},             CodeRow{"KeyH", PcKey::h},
    CodeRow{"KeyJ", PcKey::j},             CodeRow{"KeyK", PcKey::k},
    CodeRow{"KeyL", PcKey::l},             CodeRow{"Semicolon", PcKey::semicolon},
    CodeRow{"Quote", PcKey::quote},        CodeRow{"Backquote", PcKey::backquote},
    CodeRow{"Backslash", PcKey::backslash},
    CodeRow{"IntlBackslash", PcKey::backslash},  // the ISO keyboard's extra key
    CodeRow{"KeyZ", PcKey::z},             CodeRow{"KeyX", PcKey::x},
    CodeRow{"KeyC", PcKey::c},             CodeRow{"KeyV", PcKey::v},
    CodeRow{"KeyB", PcKey::b},             CodeRow{"KeyN", PcKey::n},
    CodeRow{"KeyM", PcKey::m},             CodeRow{"Comma", PcKey::comma},
    CodeRow{"Period", PcKey::period},      CodeRow{"Slash", PcKey::slash},
    CodeRow{"Space", PcKey::space},
    CodeRow{"F1", PcKey::f1},   CodeRow{"F2", PcKey::f2},   CodeRow{"F3", PcKey::f3},
    CodeRow{"F4", PcKey::f4},   CodeRow{"F5", PcKey::f5},   CodeRow{"F6", PcKey::f6},
    CodeRow{"F7", PcKey::f7},   CodeRow{"F8", PcKey::f8},   CodeRow{"F9", PcKey::f9},
    CodeRow{"F10", PcKey::f10}, CodeRow{"F11", PcKey::f11}, CodeRow{"F12", PcKey::f12},
    CodeRow{"Insert", PcKey::ins},         CodeRow{"Home", PcKey::home},
    CodeRow{"PageUp", PcKey::pgup},        CodeRow{"Delete", PcKey::del},
    CodeRow{"End", PcKey::end},            CodeRow{"PageDown", PcKey::pgdn},
    CodeRow{"ArrowRight", PcKey::right},   CodeRow{"ArrowLeft", PcKey::left},
    CodeRow{"ArrowDown", PcKey::down},     CodeRow{"ArrowUp", PcKey::up},
    CodeRow{"NumpadDivide", PcKey::slash, Pad::fixed, '/'},
    CodeRow{"NumpadMultiply", PcKey::kp_star},
    CodeRow{"NumpadSubtract", PcKey::kp_minus},
    CodeRow{"NumpadAdd", PcKey::kp_plus},
    CodeRow{"NumpadEnter", PcKey::enter},
    CodeRow{"Numpad1", PcKey::end, Pad::digit, '1'},
    CodeRow{"Numpad2", PcKey::down, Pad::digit, '2'},
    CodeRow{"Numpad3", PcKey::pgdn, Pad::digit, '3'},
    CodeRow{"Numpad4", PcKey::left, Pad::digit, '4'},
    CodeRow{"Numpad5", PcKey::kp_5, Pad::digit, '5'},
    CodeRow{"Numpad6", PcKey::right, Pad::digit, '6'},
    CodeRow{"Numpad7", PcKey::home, Pad::digit, '7'},
    CodeRow{"Numpad8", PcKey::up, Pad::digit, '8'},
    CodeRow{"Numpad9", PcKey::pgup, Pad::digit, '9'},
    CodeRow{"Numpad0", PcKey::ins, Pad::digit, '0'},
    CodeRow{"NumpadDecimal", PcKey::del, Pad::digit, '.'},
};
// clang-format on

bool is_letter_key(PcKey key) {
    const uint16_t plain = bios_key_value(key, 0) & 0xFF;
    return plain >= 'a' && plain <= 'z';
}

}  // namespace

WebKey web_key(std::string_view code, std::string_view key, int modifiers) {
    const bool shift = (modifiers & web_shift) != 0;
    const bool ctrl = (modifiers & web_ctrl) != 0;
    const bool alt = (modifiers & web_alt) != 0;
    if (ctrl && (code == "Pause" || key == "Cancel")) return {WebKey::Kind::interrupt, 0};
    const CodeRow* found = nullptr;
    for (const CodeRow& r : code_rows) {
        if (r.code == code) found = &r;
    }
    if (found == nullptr) return {};
    CodeRow row = *found;
    // A letter key types the layout's letter: the PC key that gives it.
    if (key.size() == 1 && row.pad == Pad::none) {
        char letter = key[0];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        if (letter >= 'a' && letter <= 'z' && is_letter_key(row.key)) {
            row.key = static_cast<PcKey>(bios_key_for_char(static_cast<uint8_t>(letter)) >> 8);
        }
    }
    if (ctrl && !alt && row.key == PcKey::c) return {WebKey::Kind::interrupt, 0};

    int mods = (shift ? mod_shift : 0) | (ctrl ? mod_ctrl : 0) | (alt ? mod_alt : 0);
    if (!ctrl && !alt) {
        const bool num_lock = (modifiers & web_num_lock) != 0;
        if (row.pad == Pad::fixed || (row.pad == Pad::digit && num_lock != shift)) {
            return {WebKey::Kind::key,
                    static_cast<uint16_t>((bios_key_value(row.key, 0) & 0xFF00) | row.ch)};
        }
        if ((modifiers & web_caps_lock) != 0 && is_letter_key(row.key)) mods ^= mod_shift;
    }
    const uint16_t value = bios_key_value(row.key, mods);
    if (value == 0) return {};
    return {WebKey::Kind::key, value};
}

}  // namespace tambrix
