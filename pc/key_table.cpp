/*
 * Turns a key with its modifiers into a 16-bit BIOS value, and a character back into such a value,
 * from one table built at compile time. The table is indexed by scan code, so a lookup is a bounds
 * check and a choice of column. The reverse lookup scans the same columns. Keypad and Caps Lock
 * rules sit on top: they either replace the low byte or flip Shift before the ordinary lookup.
 * Nothing here changes state, so calls may come in any order.
 */
#include "pc/key_table.h"

#include <array>
#include <cstddef>

namespace tambrix {
namespace {

// One key's four results. A value of 0 means the combination gives nothing; a low byte of 0 under
// a nonzero high byte is a key without a character.
struct KeyRow {
    uint16_t normal, shift, ctrl, alt;
};

// clang-format off
constexpr std::array<KeyRow, 0x59> key_table = [] {
    // Zero-filled first, so a scan code that gets no row, such as 0x1D, yields 0 in all four
    // columns.
    std::array<KeyRow, 0x59> t{};
    auto row = [&t](int scan, uint16_t n, uint16_t s, uint16_t c, uint16_t a) { t[scan] = {n, s, c, a}; };
    //  scan  key           normal  shift   ctrl    alt
    row(0x01, /* Esc */     0x011B, 0x011B, 0x011B, 0x0100);
    // The high byte is not always the scan code: Alt-1 gives 0x78, not 0x02, so a key can't be
    // recovered from it by shifting alone.
    row(0x02, /* 1 ! */     0x0231, 0x0221, 0x0000, 0x7800);
    row(0x03, /* 2 @ */     0x0332, 0x0340, 0x0300, 0x7900);
    row(0x04, /* 3 # */     0x0433, 0x0423, 0x0000, 0x7A00);
    row(0x05, /* 4 $ */     0x0534, 0x0524, 0x0000, 0x7B00);
    row(0x06, /* 5 % */     0x0635, 0x0625, 0x0000, 0x7C00);
    row(0x07, /* 6 ^ */     0x0736, 0x075E, 0x071E, 0x7D00);
    row(0x08, /* 7 & */     0x0837, 0x0826, 0x0000, 0x7E00);
    row(0x09, /* 8 * */     0x0938, 0x092A, 0x0000, 0x7F00);
    row(0x0A, /* 9 ( */     0x0A39, 0x0A28, 0x0000, 0x8000);
    row(0x0B, /* 0 ) */     0x0B30, 0x0B29, 0x0000, 0x8100);
    row(0x0C, /* - _ */     0x0C2D, 0x0C5F, 0x0C1F, 0x8200);
    row(0x0D, /* = + */     0x0D3D, 0x0D2B, 0x0000, 0x8300);
    row(0x0E, /* BS */      0x0E08, 0x0E08, 0x0E7F, 0x0E00);
    row(0x0F, /* Tab */     0x0F09, 0x0F00, 0x9400, 0xA500);
    row(0x1A, /* [ { */     0x1A5B, 0x1A7B, 0x1A1B, 0x1A00);
    row(0x1B, /* ] } */     0x1B5D, 0x1B7D, 0x1B1D, 0x1B00);
    row(0x1C, /* Enter */   0x1C0D, 0x1C0D, 0x1C0A, 0x1C00);
    row(0x27, /* ; : */     0x273B, 0x273A, 0x0000, 0x2700);
    row(0x28, /* ' " */     0x2827, 0x2822, 0x0000, 0x2800);
    row(0x29, /* ` ~ */     0x2960, 0x297E, 0x0000, 0x2900);
    row(0x2B, /* \ | */     0x2B5C, 0x2B7C, 0x2B1C, 0x2B00);
    row(0x33, /* , < */     0x332C, 0x333C, 0x0000, 0x3300);
    row(0x34, /* . > */     0x342E, 0x343E, 0x0000, 0x3400);
    row(0x35, /* / ? */     0x352F, 0x353F, 0x0000, 0x3500);
    row(0x37, /* kp * */    0x372A, 0x372A, 0x9600, 0x3700);
    row(0x39, /* space */   0x3920, 0x3920, 0x3920, 0x3920);
    row(0x47, /* Home */    0x4700, 0x4700, 0x7700, 0x9700);
    row(0x48, /* Up */      0x4800, 0x4800, 0x8D00, 0x9800);
    row(0x49, /* PgUp */    0x4900, 0x4900, 0x8400, 0x9900);
    row(0x4A, /* kp - */    0x4A2D, 0x4A2D, 0x8E00, 0x4A00);
    row(0x4B, /* Left */    0x4B00, 0x4B00, 0x7300, 0x9B00);
    row(0x4C, /* kp 5 */    0x4C00, 0x4C35, 0x8F00, 0x0000);
    row(0x4D, /* Right */   0x4D00, 0x4D00, 0x7400, 0x9D00);
    row(0x4E, /* kp + */    0x4E2B, 0x4E2B, 0x9000, 0x4E00);
    row(0x4F, /* End */     0x4F00, 0x4F00, 0x7500, 0x9F00);
    row(0x50, /* Down */    0x5000, 0x5000, 0x9100, 0xA000);
    row(0x51, /* PgDn */    0x5100, 0x5100, 0x7600, 0xA100);
    row(0x52, /* Ins */     0x5200, 0x5200, 0x9200, 0xA200);
    row(0x53, /* Del */     0x5300, 0x5300, 0x9300, 0xA300);
    row(0x57, /* F11 */     0x8500, 0x8700, 0x8900, 0x8B00);
    row(0x58, /* F12 */     0x8600, 0x8800, 0x8A00, 0x8C00);
    // Letters: lower, upper, control code, Alt with no character.
    constexpr const char* letters = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    // Index i is scan code 0x10 + i. The zeros in the string stand for scan codes 0x1A-0x1D and
    // 0x27-0x2B; skipping them keeps the punctuation rows set above.
    for (int i = 0; i < 35; ++i) {
        const char ch = letters[i];
        if (ch == 0) continue;
        const int scan = 0x10 + i;
        const auto hi = static_cast<uint16_t>(scan << 8);
        // For 'q' (scan 0x10): 0x1071, 0x1051 with Shift, 0x1011 with Ctrl, 0x1000 with Alt.
        row(scan, hi | ch, hi | (ch - 32), hi | (ch - 'a' + 1), hi);
    }
    // F1..F10: plain 3Bh.., shifted 54h.., with Ctrl 5Eh.., with Alt 68h...
    for (int i = 0; i < 10; ++i) {
        row(0x3B + i, static_cast<uint16_t>((0x3B + i) << 8), static_cast<uint16_t>((0x54 + i) << 8),
            static_cast<uint16_t>((0x5E + i) << 8), static_cast<uint16_t>((0x68 + i) << 8));
    }
    return t;
}();
// clang-format on

}  // namespace

uint16_t bios_key_value(PcKey key, int mods) {
    const auto scan = static_cast<std::size_t>(key);
    // Keeps a key value beyond 0x58 from reading past the table.
    if (scan >= key_table.size()) return 0;
    const KeyRow& r = key_table[scan];
    // The BIOS gives Alt precedence over Ctrl, and Ctrl over Shift.
    if (mods & mod_alt) return r.alt;
    if (mods & mod_ctrl) return r.ctrl;
    if (mods & mod_shift) return r.shift;
    return r.normal;
}

// Unshifted values win over shifted ones, and lower scan codes win within a column: '*' gives the
// keypad's 0x372A, not Shift-8's 0x092A, and 8 gives Backspace, not Ctrl-H. Alt is left out
// because its one character, space, is already in the normal column.
uint16_t bios_key_for_char(uint8_t ch) {
    // Without this case the search would match the empty row 0x1D and return 0, which means no
    // key.
    if (ch == 0) return 0x0300;  // Ctrl-2 (Ctrl-@) is the key that types NUL
    for (uint16_t KeyRow::*column : {&KeyRow::normal, &KeyRow::shift, &KeyRow::ctrl}) {
        for (std::size_t scan = 1; scan < key_table.size(); ++scan) {
            const uint16_t value = key_table[scan].*column;
            if ((value & 0xFF) == ch) return value;
        }
    }
    return 0;
}

bool is_letter_key(PcKey key) {
    const uint16_t plain = bios_key_value(key, 0) & 0xFF;
    return plain >= 'a' && plain <= 'z';
}

uint16_t physical_key_value(const PhysicalKey& k, int mods, bool num_lock, bool caps_lock) {
    if ((mods & (mod_ctrl | mod_alt)) == 0) {
        const bool shift = (mods & mod_shift) != 0;
        // Shift inverts Num Lock: a Home key carrying '7' gives 0x4737 with exactly one of them
        // on. The table's high byte is kept and only the character replaced.
        if (k.pad == KeyPad::fixed || (k.pad == KeyPad::digit && num_lock != shift)) {
            return static_cast<uint16_t>((bios_key_value(k.key, 0) & 0xFF00) |
                                         static_cast<uint8_t>(k.ch));
        }
        // Flipping Shift makes the two cancel: on the A key Caps Lock gives 0x1E41, and Caps Lock
        // with Shift 0x1E61. Ctrl and Alt combinations never get here.
        if (caps_lock && is_letter_key(k.key)) mods ^= mod_shift;
    }
    return bios_key_value(k.key, mods);
}

}  // namespace tambrix
