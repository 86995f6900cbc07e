#pragma once
// The PC keyboard's one key table: physical keys named by scan code, and the 16-bit value (scan
// code high, ASCII low) a key with its modifiers gives. Pure data: front ends, the keyboard
// service and the input decoder share it without the rest of the emulated PC.
#include <cstdint>

namespace tambrix {

// Physical keys of a US keyboard, by scan code.
enum class PcKey : uint8_t {
    esc = 0x01,
    d1 = 0x02,
    d2,
    d3,
    d4,
    d5,
    d6,
    d7,
    d8,
    d9,
    d0,
    minus,
    equals,
    backspace,
    tab,
    q = 0x10,
    w,
    e,
    r,
    t,
    y,
    u,
    i,
    o,
    p,
    lbracket,
    rbracket,
    enter,
    a = 0x1E,
    s,
    d,
    f,
    g,
    h,
    j,
    k,
    l,
    semicolon,
    quote,
    backquote,
    backslash = 0x2B,
    z,
    x,
    c,
    v,
    b,
    n,
    m,
    comma,
    period,
    slash,
    kp_star = 0x37,
    space = 0x39,
    f1 = 0x3B,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    home = 0x47,
    up,
    pgup,
    kp_minus,
    left,
    kp_5,
    right,
    kp_plus,
    end,
    down,
    pgdn,
    ins,
    del,
    f11 = 0x57,
    f12 = 0x58,
};

// Modifier bits, as xterm numbers them in "CSI ... ; m" (m - 1).
constexpr int mod_shift = 1;
constexpr int mod_alt = 2;
constexpr int mod_ctrl = 4;

// The BIOS value of a key with modifiers; 0 when that combination produces nothing.
uint16_t bios_key_value(PcKey key, int mods);
// The BIOS value of a typed ASCII character (the key and shift state that give it), 0 if none.
uint16_t bios_key_for_char(uint8_t ch);

// A keypad key beyond the key table: a digit key types `ch` under Num Lock (or Shift without
// it); the fixed '/' types `ch` whatever Shift says.
enum class KeyPad : uint8_t { none, digit, fixed };
struct PhysicalKey {
    PcKey key{};
    KeyPad pad = KeyPad::none;
    char ch = 0;
};
// Whether the key types a letter (Caps Lock and the desktop's layout apply to it).
bool is_letter_key(PcKey key);
// What a physical key gives with the modifiers (mod_*) and the locks, as a PC keyboard gives it:
// the keypad by Num Lock against Shift, letters by Caps Lock; 0 when it gives nothing.
uint16_t physical_key_value(const PhysicalKey& k, int mods, bool num_lock, bool caps_lock);

// Names for the values the program and its tests meet.
constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_pgup = 0x4900;
constexpr uint16_t key_pgdn = 0x5100;
constexpr uint16_t key_f7 = 0x4100;
constexpr uint16_t key_f10 = 0x4400;
constexpr uint16_t key_shift_f10 = 0x5D00;
constexpr uint16_t key_ctrl_c = 0x2E03;

}  // namespace tambrix
