/*
 * Turns a browser key press into the value a PC's BIOS would give for it, or into an interrupt.
 * The table ties a place on the keyboard to a PC key of the US layout, with a pad kind and a
 * character for the keypad rows that need them. web_key looks the place up, swaps a letter key for
 * the one the layout has there, and hands the result with the modifiers to physical_key_value. No
 * state is kept between presses, so each call must bring the modifiers and locks of its moment.
 */
#include "frontends/web/web_keys.h"

#include <array>

#include "pc/key_table.h"

namespace tambrix {
namespace {

// Several codes may share a PC key, as Enter and NumpadEnter do, but a code should have one row:
// the search in web_key keeps the last match.
struct CodeRow {
    std::string_view code;
    PhysicalKey key;
};

// clang-format off
constexpr std::array code_rows = {
    CodeRow{"Escape", {PcKey::esc}},         CodeRow{"Digit1", {PcKey::d1}},
    CodeRow{"Digit2", {PcKey::d2}},          CodeRow{"Digit3", {PcKey::d3}},
    CodeRow{"Digit4", {PcKey::d4}},          CodeRow{"Digit5", {PcKey::d5}},
    CodeRow{"Digit6", {PcKey::d6}},          CodeRow{"Digit7", {PcKey::d7}},
    CodeRow{"Digit8", {PcKey::d8}},          CodeRow{"Digit9", {PcKey::d9}},
    CodeRow{"Digit0", {PcKey::d0}},          CodeRow{"Minus", {PcKey::minus}},
    CodeRow{"Equal", {PcKey::equals}},       CodeRow{"Backspace", {PcKey::backspace}},
    CodeRow{"Tab", {PcKey::tab}},            CodeRow{"KeyQ", {PcKey::q}},
    CodeRow{"KeyW", {PcKey::w}},             CodeRow{"KeyE", {PcKey::e}},
    CodeRow{"KeyR", {PcKey::r}},             CodeRow{"KeyT", {PcKey::t}},
    CodeRow{"KeyY", {PcKey::y}},             CodeRow{"KeyU", {PcKey::u}},
    CodeRow{"KeyI", {PcKey::i}},             CodeRow{"KeyO", {PcKey::o}},
    CodeRow{"KeyP", {PcKey::p}},             CodeRow{"BracketLeft", {PcKey::lbracket}},
    CodeRow{"BracketRight", {PcKey::rbracket}}, CodeRow{"Enter", {PcKey::enter}},
    CodeRow{"KeyA", {PcKey::a}},             CodeRow{"KeyS", {PcKey::s}},
    CodeRow{"KeyD", {PcKey::d}},             CodeRow{"KeyF", {PcKey::f}},
    CodeRow{"KeyG", {PcKey::g}},             CodeRow{"KeyH", {PcKey::h}},
    CodeRow{"KeyJ", {PcKey::j}},             CodeRow{"KeyK", {PcKey::k}},
    CodeRow{"KeyL", {PcKey::l}},             CodeRow{"Semicolon", {PcKey::semicolon}},
    CodeRow{"Quote", {PcKey::quote}},        CodeRow{"Backquote", {PcKey::backquote}},
    CodeRow{"Backslash", {PcKey::backslash}},
    CodeRow{"IntlBackslash", {PcKey::backslash}},  // the ISO keyboard's extra key
    CodeRow{"KeyZ", {PcKey::z}},             CodeRow{"KeyX", {PcKey::x}},
    CodeRow{"KeyC", {PcKey::c}},             CodeRow{"KeyV", {PcKey::v}},
    CodeRow{"KeyB", {PcKey::b}},             CodeRow{"KeyN", {PcKey::n}},
    CodeRow{"KeyM", {PcKey::m}},             CodeRow{"Comma", {PcKey::comma}},
    CodeRow{"Period", {PcKey::period}},      CodeRow{"Slash", {PcKey::slash}},
    CodeRow{"Space", {PcKey::space}},
    CodeRow{"F1", {PcKey::f1}},   CodeRow{"F2", {PcKey::f2}},   CodeRow{"F3", {PcKey::f3}},
    CodeRow{"F4", {PcKey::f4}},   CodeRow{"F5", {PcKey::f5}},   CodeRow{"F6", {PcKey::f6}},
    CodeRow{"F7", {PcKey::f7}},   CodeRow{"F8", {PcKey::f8}},   CodeRow{"F9", {PcKey::f9}},
    CodeRow{"F10", {PcKey::f10}}, CodeRow{"F11", {PcKey::f11}}, CodeRow{"F12", {PcKey::f12}},
    CodeRow{"Insert", {PcKey::ins}},         CodeRow{"Home", {PcKey::home}},
    CodeRow{"PageUp", {PcKey::pgup}},        CodeRow{"Delete", {PcKey::del}},
    CodeRow{"End", {PcKey::end}},            CodeRow{"PageDown", {PcKey::pgdn}},
    CodeRow{"ArrowRight", {PcKey::right}},   CodeRow{"ArrowLeft", {PcKey::left}},
    CodeRow{"ArrowDown", {PcKey::down}},     CodeRow{"ArrowUp", {PcKey::up}},
    CodeRow{"NumpadDivide", {PcKey::slash, KeyPad::fixed, '/'}},
    CodeRow{"NumpadMultiply", {PcKey::kp_star}},
    CodeRow{"NumpadSubtract", {PcKey::kp_minus}},
    CodeRow{"NumpadAdd", {PcKey::kp_plus}},
    CodeRow{"NumpadEnter", {PcKey::enter}},
    CodeRow{"Numpad1", {PcKey::end, KeyPad::digit, '1'}},
    CodeRow{"Numpad2", {PcKey::down, KeyPad::digit, '2'}},
    CodeRow{"Numpad3", {PcKey::pgdn, KeyPad::digit, '3'}},
    CodeRow{"Numpad4", {PcKey::left, KeyPad::digit, '4'}},
    CodeRow{"Numpad5", {PcKey::kp_5, KeyPad::digit, '5'}},
    CodeRow{"Numpad6", {PcKey::right, KeyPad::digit, '6'}},
    CodeRow{"Numpad7", {PcKey::home, KeyPad::digit, '7'}},
    CodeRow{"Numpad8", {PcKey::up, KeyPad::digit, '8'}},
    CodeRow{"Numpad9", {PcKey::pgup, KeyPad::digit, '9'}},
    CodeRow{"Numpad0", {PcKey::ins, KeyPad::digit, '0'}},
    CodeRow{"NumpadDecimal", {PcKey::del, KeyPad::digit, '.'}},
};
// clang-format on

}  // namespace

// Shift with the German layout's Z comes as code "KeyY", key "Z", modifiers 1: the row gives PC
// key y, the letter lowered to 'z' changes that to z, and the value is looked up for z with
// mod_shift.
WebKey web_key(std::string_view code, std::string_view key, int modifiers) {
    const bool shift = (modifiers & web_shift) != 0;
    const bool ctrl = (modifiers & web_ctrl) != 0;
    const bool alt = (modifiers & web_alt) != 0;
    // Tested before the lookup, as the table has no row for Pause and the press would come out as
    // Kind::none.
    if (ctrl && (code == "Pause" || key == "Cancel")) return {WebKey::Kind::interrupt, 0};
    const CodeRow* found = nullptr;
    for (const CodeRow& r : code_rows) {
        if (r.code == code) found = &r;
    }
    // Places without a row, such as ShiftLeft or CapsLock, are no key of their own; they count
    // through the modifier bits.
    if (found == nullptr) return {};
    PhysicalKey pk = found->key;
    // A letter key types the layout's letter: the PC key that gives it.
    if (key.size() == 1 && pk.pad == KeyPad::none) {
        // A name such as "Enter" is longer than one character and keeps the key of its place; so
        // do the keypad's digits, whose pad is set.
        char letter = key[0];
        // The PC key is the same for both cases, so 'Q' (81) becomes 'q' (81 - 65 + 97 = 113); the
        // modifiers settle the case at the end.
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        if (letter >= 'a' && letter <= 'z' && is_letter_key(pk.key)) {
            // A BIOS key value has the scan code in its high byte: 'z' is 0x2C7A, and 0x2C names
            // the PC key.
            pk.key = static_cast<PcKey>(bios_key_for_char(static_cast<uint8_t>(letter)) >> 8);
        }
    }
    // Comes after the letter swap, so that Ctrl-C follows the layout's C. With Alt down too, the
    // press goes on to the key table.
    if (ctrl && !alt && pk.key == PcKey::c) return {WebKey::Kind::interrupt, 0};

    // The page's bits and the PC's are separate sets, so they are carried over by name; the two
    // locks go as flags of their own.
    const int mods = (shift ? mod_shift : 0) | (ctrl ? mod_ctrl : 0) | (alt ? mod_alt : 0);
    const uint16_t value = physical_key_value(pk, mods, (modifiers & web_num_lock) != 0,
                                              (modifiers & web_caps_lock) != 0);
    // Zero means the combination has no value, so a Kind::key result has a nonzero one.
    if (value == 0) return {};
    return {WebKey::Kind::key, value};
}

}  // namespace tambrix
