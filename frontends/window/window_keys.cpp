/*
 * Turns one SDL key press into a BIOS key value, an interrupt or a full-screen toggle. A table
 * built at compile time gives the PC key at each SDL scan code, that is, by the key's place on the
 * keyboard. window_key first picks out the combinations that belong to the window or to the
 * interrupt, then looks up the row, moves letters to where the layout has them, and leaves the
 * value itself to physical_key_value. It keeps no state: modifiers and locks are read from the
 * event's own mod bits.
 */
#include "frontends/window/window_keys.h"

#include <array>

#include "pc/key_table.h"

namespace tambrix {
namespace {

// One table entry. Scan codes that get no row keep known false, which tells them apart from a real
// key whatever value the empty PhysicalKey holds.
struct ScanRow {
    bool known = false;
    PhysicalKey key;
};

// clang-format off
constexpr std::array<ScanRow, SDL_NUM_SCANCODES> scan_rows = [] {
    std::array<ScanRow, SDL_NUM_SCANCODES> t{};
    // Keys without a pad argument count as KeyPad::none, and only those can be moved by the layout
    // in window_key.
    auto row = [&t](SDL_Scancode s, PcKey k, KeyPad pad = KeyPad::none, char ch = 0) { t[s] = {true, {k, pad, ch}}; };
    //  SDL scan code                  PC key
    row(SDL_SCANCODE_ESCAPE,           PcKey::esc);
    row(SDL_SCANCODE_1,                PcKey::d1);
    row(SDL_SCANCODE_2,                PcKey::d2);
    row(SDL_SCANCODE_3,                PcKey::d3);
    row(SDL_SCANCODE_4,                PcKey::d4);
    row(SDL_SCANCODE_5,                PcKey::d5);
    row(SDL_SCANCODE_6,                PcKey::d6);
    row(SDL_SCANCODE_7,                PcKey::d7);
    row(SDL_SCANCODE_8,                PcKey::d8);
    row(SDL_SCANCODE_9,                PcKey::d9);
    row(SDL_SCANCODE_0,                PcKey::d0);
    row(SDL_SCANCODE_MINUS,            PcKey::minus);
    row(SDL_SCANCODE_EQUALS,           PcKey::equals);
    row(SDL_SCANCODE_BACKSPACE,        PcKey::backspace);
    row(SDL_SCANCODE_TAB,              PcKey::tab);
    row(SDL_SCANCODE_Q,                PcKey::q);
    row(SDL_SCANCODE_W,                PcKey::w);
    row(SDL_SCANCODE_E,                PcKey::e);
    row(SDL_SCANCODE_R,                PcKey::r);
    row(SDL_SCANCODE_T,                PcKey::t);
    row(SDL_SCANCODE_Y,                PcKey::y);
    row(SDL_SCANCODE_U,                PcKey::u);
    row(SDL_SCANCODE_I,                PcKey::i);
    row(SDL_SCANCODE_O,                PcKey::o);
    row(SDL_SCANCODE_P,                PcKey::p);
    row(SDL_SCANCODE_LEFTBRACKET,      PcKey::lbracket);
    row(SDL_SCANCODE_RIGHTBRACKET,     PcKey::rbracket);
    row(SDL_SCANCODE_RETURN,           PcKey::enter);
    row(SDL_SCANCODE_A,                PcKey::a);
    row(SDL_SCANCODE_S,                PcKey::s);
    row(SDL_SCANCODE_D,                PcKey::d);
    row(SDL_SCANCODE_F,                PcKey::f);
    row(SDL_SCANCODE_G,                PcKey::g);
    row(SDL_SCANCODE_H,                PcKey::h);
    row(SDL_SCANCODE_J,                PcKey::j);
    row(SDL_SCANCODE_K,                PcKey::k);
    row(SDL_SCANCODE_L,                PcKey::l);
    row(SDL_SCANCODE_SEMICOLON,        PcKey::semicolon);
    row(SDL_SCANCODE_APOSTROPHE,       PcKey::quote);
    row(SDL_SCANCODE_GRAVE,            PcKey::backquote);
    row(SDL_SCANCODE_BACKSLASH,        PcKey::backslash);
    row(SDL_SCANCODE_NONUSHASH,        PcKey::backslash);  // the ISO keyboard's key in that place
    row(SDL_SCANCODE_Z,                PcKey::z);
    row(SDL_SCANCODE_X,                PcKey::x);
    row(SDL_SCANCODE_C,                PcKey::c);
    row(SDL_SCANCODE_V,                PcKey::v);
    row(SDL_SCANCODE_B,                PcKey::b);
    row(SDL_SCANCODE_N,                PcKey::n);
    row(SDL_SCANCODE_M,                PcKey::m);
    row(SDL_SCANCODE_COMMA,            PcKey::comma);
    row(SDL_SCANCODE_PERIOD,           PcKey::period);
    row(SDL_SCANCODE_SLASH,            PcKey::slash);
    row(SDL_SCANCODE_SPACE,            PcKey::space);
    row(SDL_SCANCODE_F1,               PcKey::f1);
    row(SDL_SCANCODE_F2,               PcKey::f2);
    row(SDL_SCANCODE_F3,               PcKey::f3);
    row(SDL_SCANCODE_F4,               PcKey::f4);
    row(SDL_SCANCODE_F5,               PcKey::f5);
    row(SDL_SCANCODE_F6,               PcKey::f6);
    row(SDL_SCANCODE_F7,               PcKey::f7);
    row(SDL_SCANCODE_F8,               PcKey::f8);
    row(SDL_SCANCODE_F9,               PcKey::f9);
    row(SDL_SCANCODE_F10,              PcKey::f10);
    row(SDL_SCANCODE_F11,              PcKey::f11);
    row(SDL_SCANCODE_F12,              PcKey::f12);
    row(SDL_SCANCODE_INSERT,           PcKey::ins);
    row(SDL_SCANCODE_HOME,             PcKey::home);
    row(SDL_SCANCODE_PAGEUP,           PcKey::pgup);
    row(SDL_SCANCODE_DELETE,           PcKey::del);
    row(SDL_SCANCODE_END,              PcKey::end);
    row(SDL_SCANCODE_PAGEDOWN,         PcKey::pgdn);
    row(SDL_SCANCODE_RIGHT,            PcKey::right);
    row(SDL_SCANCODE_LEFT,             PcKey::left);
    row(SDL_SCANCODE_DOWN,             PcKey::down);
    row(SDL_SCANCODE_UP,               PcKey::up);
    // Shares the main slash key's PcKey, so the pad mark and the character are what set it apart.
    row(SDL_SCANCODE_KP_DIVIDE,        PcKey::slash,    KeyPad::fixed, '/');
    row(SDL_SCANCODE_KP_MULTIPLY,      PcKey::kp_star);
    row(SDL_SCANCODE_KP_MINUS,         PcKey::kp_minus);
    row(SDL_SCANCODE_KP_PLUS,          PcKey::kp_plus);
    row(SDL_SCANCODE_KP_ENTER,         PcKey::enter);
    // These rows carry both meanings of the key, the cursor movement as PcKey and the digit as
    // character; physical_key_value gets both, along with Shift and Num Lock.
    row(SDL_SCANCODE_KP_1,             PcKey::end,      KeyPad::digit, '1');
    row(SDL_SCANCODE_KP_2,             PcKey::down,     KeyPad::digit, '2');
    row(SDL_SCANCODE_KP_3,             PcKey::pgdn,     KeyPad::digit, '3');
    row(SDL_SCANCODE_KP_4,             PcKey::left,     KeyPad::digit, '4');
    row(SDL_SCANCODE_KP_5,             PcKey::kp_5,     KeyPad::digit, '5');
    row(SDL_SCANCODE_KP_6,             PcKey::right,    KeyPad::digit, '6');
    row(SDL_SCANCODE_KP_7,             PcKey::home,     KeyPad::digit, '7');
    row(SDL_SCANCODE_KP_8,             PcKey::up,       KeyPad::digit, '8');
    row(SDL_SCANCODE_KP_9,             PcKey::pgup,     KeyPad::digit, '9');
    row(SDL_SCANCODE_KP_0,             PcKey::ins,      KeyPad::digit, '0');
    row(SDL_SCANCODE_KP_PERIOD,        PcKey::del,      KeyPad::digit, '.');
    return t;
}();
// clang-format on

}  // namespace

WindowKey window_key(const SDL_Keysym& keysym) {
    const SDL_Scancode sc = keysym.scancode;
    // Each KMOD mask used for Shift, Ctrl and Alt covers the left and the right key, so either one
    // counts.
    const uint16_t m = keysym.mod;
    const bool shift = (m & KMOD_SHIFT) != 0;
    const bool ctrl = (m & KMOD_CTRL) != 0;
    const bool alt = (m & KMOD_ALT) != 0;
    // Must come before the table is indexed, as the scan code is used unchecked there.
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return {};
    // Pause has no row in the table, so this has to be tested before the lookup, which would drop
    // it.
    if (ctrl && sc == SDL_SCANCODE_PAUSE) return {WindowKey::Kind::interrupt, 0};
    // Also ahead of the lookup: both Enter keys have rows and would otherwise go to the PC as an
    // Alt-Enter key value. Shift or Ctrl held as well makes no difference.
    if (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
        return {WindowKey::Kind::toggle_fullscreen, 0};
    }
    const ScanRow& row = scan_rows[sc];
    // Keys without a row end here, among them Shift, Ctrl, Alt and the lock keys themselves, which
    // count only through the mod bits of other keys.
    if (!row.known) return {};
    // A copy, since the key may be replaced below while the table is constant.
    PhysicalKey pk = row.key;
    // A letter key types the layout's letter: the PC key that gives it.
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z && pk.pad == KeyPad::none) {
        pk.key = static_cast<PcKey>(bios_key_for_char(static_cast<uint8_t>(keysym.sym)) >> 8);
    }
    // Tested after the letter has been moved, so that Ctrl-C follows the layout's C and not the
    // place where a US keyboard has it. With Alt held too it goes on as an ordinary key.
    if (ctrl && !alt && pk.key == PcKey::c) return {WindowKey::Kind::interrupt, 0};

    const int mods = (shift ? mod_shift : 0) | (ctrl ? mod_ctrl : 0) | (alt ? mod_alt : 0);
    const uint16_t value = physical_key_value(pk, mods, (m & KMOD_NUM) != 0, (m & KMOD_CAPS) != 0);
    // A value of 0 means the combination gives no key, so it is never passed on as Kind::key.
    if (value == 0) return {};
    return {WindowKey::Kind::key, value};
}

}  // namespace tambrix
