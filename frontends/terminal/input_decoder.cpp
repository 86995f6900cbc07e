#include "frontends/terminal/input_decoder.h"

#include <array>
#include <cstddef>
#include <optional>

#include "pc/cp437.h"
#include "pc/key_table.h"

namespace tambrix {
namespace {

constexpr char esc = 0x1B;
constexpr std::size_t max_sequence_bytes = 256;  // a longer CSI is noise, not a key
constexpr std::size_t max_string_bytes = 4096;   // a longer reply string is skipped, not kept

// What one sequence decoded to. A physical key keeps its modifiers apart, so that an ESC prefix
// can still add Alt; a character keeps its BIOS value.
struct Decoded {
    enum class Kind { nothing, key, value } kind = Kind::nothing;
    PcKey key = PcKey::esc;
    int mods = 0;
    uint16_t value = 0;
    bool interrupt = false;
};

Decoded key_of(PcKey key, int mods = 0) { return {Decoded::Kind::key, key, mods, 0, false}; }
Decoded value_of(uint16_t value) {
    if (value == 0) return {};
    return {Decoded::Kind::value, PcKey::esc, 0, value, false};
}

uint16_t bios_value(const Decoded& d) {
    switch (d.kind) {
        case Decoded::Kind::key: return bios_key_value(d.key, d.mods);
        case Decoded::Kind::value: return d.value;
        case Decoded::Kind::nothing: break;
    }
    return 0;
}

// ESC before a key is the terminal's way of saying Alt. Characters without a scan code (CP437
// typed as UTF-8) have no Alt form and stay as they are.
Decoded with_alt(Decoded d) {
    if (d.kind == Decoded::Kind::value && (d.value >> 8) != 0) {
        d = key_of(static_cast<PcKey>(d.value >> 8));
    }
    if (d.kind == Decoded::Kind::key) d.mods |= mod_alt;
    return d;
}

// "CSI ... ; m" carries m - 1 = shift 1 | alt 2 | ctrl 4 (| meta 8, which a PC lacks).
int modifiers_from_param(int m) { return m > 1 ? (m - 1) & (mod_shift | mod_alt | mod_ctrl) : 0; }

// clang-format off
struct FinalKey { char final; PcKey key; int mods; };

// CSI [1;m] <letter>: cursor keys (normal mode), xterm Home/End/F1-F4, rxvt Shift-arrows.
constexpr std::array<FinalKey, 17> csi_letter_keys = {{
    {'A', PcKey::up, 0},     {'B', PcKey::down, 0},  {'C', PcKey::right, 0}, {'D', PcKey::left, 0},
    {'H', PcKey::home, 0},   {'F', PcKey::end, 0},   {'E', PcKey::kp_5, 0},
    {'P', PcKey::f1, 0},     {'Q', PcKey::f2, 0},    {'R', PcKey::f3, 0},    {'S', PcKey::f4, 0},
    {'Z', PcKey::tab, mod_shift},                                               // back tab
    {'a', PcKey::up, mod_shift},   {'b', PcKey::down, mod_shift},                // rxvt
    {'c', PcKey::right, mod_shift}, {'d', PcKey::left, mod_shift},
    {'G', PcKey::kp_5, 0},                                                      // FreeBSD/PuTTY centre
}};

// SS3 <letter>: application cursor keys, F1-F4, rxvt Ctrl-arrows, the application keypad.
constexpr std::array<FinalKey, 16> ss3_keys = {{
    {'A', PcKey::up, 0},     {'B', PcKey::down, 0},  {'C', PcKey::right, 0}, {'D', PcKey::left, 0},
    {'H', PcKey::home, 0},   {'F', PcKey::end, 0},   {'E', PcKey::kp_5, 0},
    {'P', PcKey::f1, 0},     {'Q', PcKey::f2, 0},    {'R', PcKey::f3, 0},    {'S', PcKey::f4, 0},
    {'a', PcKey::up, mod_ctrl},    {'b', PcKey::down, mod_ctrl},                 // rxvt
    {'c', PcKey::right, mod_ctrl}, {'d', PcKey::left, mod_ctrl},
    {'M', PcKey::enter, 0},                                                     // keypad Enter
}};

// SS3 keypad characters in application keypad mode: j..y are * + , - . / 0..9, X is =.
constexpr std::string_view ss3_keypad_finals = "jklmnopqrstuvwxyX";
constexpr std::string_view ss3_keypad_chars  = "*+,-./0123456789=";

struct TildeKey { int number; PcKey key; int mods; };

// CSI n [;m] ~ (VT220 numbering, as xterm, VTE, tmux, rxvt and the Linux console send it).
// Shifted F3-F10 as F13-F20 (25..34) come from rxvt and the kernel keymap; 23/24 stay F11/F12.
constexpr std::array<TildeKey, 28> tilde_keys = {{
    {1, PcKey::home, 0},  {2, PcKey::ins, 0},  {3, PcKey::del, 0},   {4, PcKey::end, 0},
    {5, PcKey::pgup, 0},  {6, PcKey::pgdn, 0}, {7, PcKey::home, 0},  {8, PcKey::end, 0},
    {11, PcKey::f1, 0},   {12, PcKey::f2, 0},  {13, PcKey::f3, 0},   {14, PcKey::f4, 0},
    {15, PcKey::f5, 0},   {17, PcKey::f6, 0},  {18, PcKey::f7, 0},   {19, PcKey::f8, 0},
    {20, PcKey::f9, 0},   {21, PcKey::f10, 0}, {23, PcKey::f11, 0},  {24, PcKey::f12, 0},
    {25, PcKey::f3, mod_shift}, {26, PcKey::f4, mod_shift}, {28, PcKey::f5, mod_shift},
    {29, PcKey::f6, mod_shift}, {31, PcKey::f7, mod_shift}, {32, PcKey::f8, mod_shift},
    {33, PcKey::f9, mod_shift}, {34, PcKey::f10, mod_shift},
}};

// Linux console F1-F5: CSI [ A..E.
constexpr std::array<PcKey, 5> linux_function_keys = {PcKey::f1, PcKey::f2, PcKey::f3, PcKey::f4, PcKey::f5};
// clang-format on

const TildeKey* find_tilde_key(int number) {
    for (const TildeKey& t : tilde_keys) {
        if (t.number == number) return &t;
    }
    return nullptr;
}

template <std::size_t N>
const FinalKey* find_final(const std::array<FinalKey, N>& table, char final) {
    for (const FinalKey& f : table) {
        if (f.final == final) return &f;
    }
    return nullptr;
}

// A single byte typed on its own.
Decoded byte_key(uint8_t b, uint8_t erase_byte) {
    switch (b) {
        case 0x00: return value_of(0x0300);
        case 0x08:
            return erase_byte == 0x08 ? key_of(PcKey::backspace) : key_of(PcKey::h, mod_ctrl);
        case 0x09: return key_of(PcKey::tab);
        case 0x0A: return key_of(PcKey::enter, mod_ctrl);
        case 0x0D: return key_of(PcKey::enter);
        case 0x7F: return key_of(PcKey::backspace);
        default: break;
    }
    return value_of(bios_key_for_char(b));
}

// A key that kitty (CSI code;m u) or xterm's modifyOtherKeys (CSI 27;m;code ~) names by character.
Decoded character_key(int code, int mods) {
    switch (code) {
        case 27: return key_of(PcKey::esc, mods);
        case 13: return key_of(PcKey::enter, mods);
        case 9: return key_of(PcKey::tab, mods);
        case 8:
        case 127: return key_of(PcKey::backspace, mods);
        default: break;
    }
    if (code < 0x20 || code > 0x7E) return {};
    const uint16_t plain = bios_key_for_char(static_cast<uint8_t>(code));
    if (plain == 0) return {};
    if ((mods & (mod_ctrl | mod_alt)) == 0) {
        // Shift alone changes the character; kitty reports letters unshifted.
        if ((mods & mod_shift) && code >= 'a' && code <= 'z')
            return value_of(bios_key_for_char(code - 32));
        return value_of(plain);
    }
    return key_of(static_cast<PcKey>(plain >> 8), mods);
}

struct Params {
    std::array<int, 8> v{};  // -1 where a parameter was left out
    int count = 0;
    int get(int i, int fallback) const { return i < count && v[i] >= 0 ? v[i] : fallback; }
};

Params parse_params(std::string_view s) {
    Params p;
    p.v.fill(-1);
    int current = -1;
    bool in_sub = false;  // kitty's ":" sub-parameters are not needed
    for (char ch : s) {
        if (ch == ';') {
            if (p.count < static_cast<int>(p.v.size())) p.v[p.count] = current;
            ++p.count;
            current = -1;
            in_sub = false;
        } else if (ch == ':') {
            in_sub = true;
        } else if (ch >= '0' && ch <= '9' && !in_sub) {
            current = (current < 0 ? 0 : current) * 10 + (ch - '0');
            if (current > 100000) current = 100000;
        }
    }
    if (p.count < static_cast<int>(p.v.size())) p.v[p.count] = current;
    ++p.count;
    if (p.count > static_cast<int>(p.v.size())) p.count = static_cast<int>(p.v.size());
    return p;
}

// A complete control sequence. Anything with a private prefix (<=>?) is a reply, never a key.
Decoded decode_csi(char prefix, std::string_view params, std::string_view intermediates,
                   char final) {
    if (prefix != 0 || !intermediates.empty()) return {};
    const Params p = parse_params(params);
    const int mods = modifiers_from_param(p.get(1, 1));
    switch (final) {
        case '~':
        case '^':
        case '$':
        case '@': {
            const int n = p.get(0, 0);
            if (final == '~' && n == 27 && p.count >= 3) return character_key(p.get(2, 0), mods);
            const TildeKey* t = find_tilde_key(n);
            if (t == nullptr) return {};
            int extra = 0;  // rxvt marks modifiers with the final byte
            if (final == '^') extra = mod_ctrl;
            if (final == '$') extra = mod_shift;
            if (final == '@') extra = mod_ctrl | mod_shift;
            return key_of(t->key, t->mods | mods | extra);
        }
        case 'u': {
            const int code = p.get(0, 0);
            if ((code == 'c' || code == 'C') && (mods & mod_ctrl)) {
                Decoded d;
                d.interrupt = true;
                return d;
            }
            return character_key(code, mods);
        }
        default: break;
    }
    // Letter keys carry no number other than 1 ("CSI 1;5A"); "CSI 12;40R" is a position report.
    if (p.get(0, 1) != 1) return {};
    if (const FinalKey* f = find_final(csi_letter_keys, final))
        return key_of(f->key, f->mods | mods);
    return {};
}

Decoded decode_ss3(std::string_view params, char final) {
    // Old xterms put the modifier inside SS3 ("ESC O 5 A").
    const Params p = parse_params(params);
    const int mods =
        p.count == 1 ? modifiers_from_param(p.get(0, 1)) : modifiers_from_param(p.get(1, 1));
    if (const FinalKey* f = find_final(ss3_keys, final)) return key_of(f->key, f->mods | mods);
    const std::size_t i = ss3_keypad_finals.find(final);
    if (i == std::string_view::npos) return {};
    const char ch = ss3_keypad_chars[i];
    switch (ch) {
        case '*': return key_of(PcKey::kp_star, mods);
        case '+': return key_of(PcKey::kp_plus, mods);
        case '-': return key_of(PcKey::kp_minus, mods);
        default: return value_of(bios_key_for_char(static_cast<uint8_t>(ch)));
    }
}

enum class Status { complete, incomplete };

struct Step {
    Status status = Status::complete;
    std::size_t length = 0;
    Decoded decoded{};
};

Step incomplete() { return {Status::incomplete, 0, {}}; }
Step consumed(std::size_t n, Decoded d = {}) { return {Status::complete, n, d}; }

bool is_string_introducer(char c) {
    return c == 'P' || c == ']' || c == '_' || c == 'X' || c == '^';
}

Step parse_key(std::string_view s, bool flush, bool allow_alt, uint8_t erase_byte);

// CSI: parameter bytes 30-3F, intermediate bytes 20-2F, one final byte 40-7E.
Step parse_csi(std::string_view s, bool flush) {
    if (s.size() == 2)
        return flush ? consumed(2, with_alt(value_of(bios_key_for_char('[')))) : incomplete();
    if (s[2] == '[') {  // Linux console F1-F5
        if (s.size() == 3) return flush ? consumed(3) : incomplete();
        const char f = s[3];
        if (f >= 'A' && f <= 'E') return consumed(4, key_of(linux_function_keys[f - 'A']));
        return consumed(3);
    }
    const char prefix = (s[2] >= '<' && s[2] <= '?') ? s[2] : 0;
    const std::size_t params_start = prefix ? 3 : 2;
    std::size_t i = params_start;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    const std::size_t inter_start = i;
    // rxvt ends shifted editing keys with '$' ("ESC [ 2 $"); with a prefix, '$' is a reply's
    // intermediate ("CSI ? 1036 ; 2 $ y").
    if (i < s.size() && s[i] == '$' && prefix == 0 && i > params_start) {
        return consumed(i + 1, decode_csi(0, s.substr(params_start, i - params_start), {}, '$'));
    }
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i >= s.size()) {
        if (i > max_sequence_bytes) return consumed(s.size());
        return flush ? consumed(s.size()) : incomplete();
    }
    const auto f = static_cast<unsigned char>(s[i]);
    if (f < 0x40 || f > 0x7E) return consumed(i);  // broken off: drop what came so far
    return consumed(i + 1,
                    decode_csi(prefix, s.substr(params_start, inter_start - params_start),
                               s.substr(inter_start, i - inter_start), static_cast<char>(f)));
}

Step parse_ss3(std::string_view s, bool flush) {
    if (s.size() == 2)
        return flush ? consumed(2, with_alt(value_of(bios_key_for_char('O')))) : incomplete();
    std::size_t i = 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    if (i >= s.size()) {
        if (i > max_sequence_bytes) return consumed(s.size());
        return flush ? consumed(s.size()) : incomplete();
    }
    const auto f = static_cast<unsigned char>(s[i]);
    if (f < 0x40 || f > 0x7E) return consumed(i);
    return consumed(i + 1, decode_ss3(s.substr(2, i - 2), static_cast<char>(f)));
}

// Where a reply string ends, looking from `from`: just past BEL, CAN, SUB or ST (ESC \), or
// just before a bare ESC, which ends it too. Nothing while the end has not come, or while the
// text ends in an ESC that may begin ST.
std::optional<std::size_t> string_end(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (c == 0x07 || c == 0x18 || c == 0x1A) return i + 1;
        if (c == esc) {
            if (i + 1 >= s.size()) return std::nullopt;
            return s[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return std::nullopt;
}

// DCS, OSC, APC, PM, SOS: everything up to ST (ESC \) or BEL is a reply to swallow.
Step parse_string(std::string_view s, bool flush) {
    if (s.size() == 2)
        return flush
                   ? consumed(2, with_alt(value_of(bios_key_for_char(static_cast<uint8_t>(s[1])))))
                   : incomplete();
    if (const std::optional<std::size_t> end = string_end(s, 2)) return consumed(*end);
    return flush ? consumed(s.size()) : incomplete();
}

Step parse_escape(std::string_view s, bool flush, bool allow_alt, uint8_t erase_byte) {
    if (s.size() == 1) return flush ? consumed(1, key_of(PcKey::esc)) : incomplete();
    const char c = s[1];
    if (c == '[') return parse_csi(s, flush);
    if (c == 'O') return parse_ss3(s, flush);
    if (is_string_introducer(c)) return parse_string(s, flush);
    if (!allow_alt) return consumed(1, key_of(PcKey::esc));
    Step inner = parse_key(s.substr(1), flush, false, erase_byte);
    if (inner.status == Status::incomplete) return inner;
    inner.length += 1;
    inner.decoded = with_alt(inner.decoded);
    return inner;
}

Step parse_utf8(std::string_view s, bool flush) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t need = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        cp = lead & 0x07;
    } else {
        return consumed(1);  // a stray continuation byte or an invalid lead
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size()) return flush ? consumed(s.size()) : incomplete();
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return consumed(i);
        cp = (cp << 6) | (b & 0x3F);
    }
    const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return consumed(need);
    const int byte = unicode_to_cp437(cp);
    if (byte < 0) return consumed(need);  // code page 437 cannot show it: dropped
    return consumed(need, value_of(static_cast<uint16_t>(byte)));
}

Step parse_key(std::string_view s, bool flush, bool allow_alt, uint8_t erase_byte) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == esc) return parse_escape(s, flush, allow_alt, erase_byte);
    if (b < 0x80) return consumed(1, byte_key(b, erase_byte));
    return parse_utf8(s, flush);
}

}  // namespace

std::vector<uint16_t> InputDecoder::feed(std::string_view bytes) {
    std::vector<uint16_t> keys;
    if (bytes.empty()) return keys;
    pending_.append(bytes);
    idle_ms_ = 0;
    decode(false, keys);
    return keys;
}

std::vector<uint16_t> InputDecoder::elapse(int ms) {
    std::vector<uint16_t> keys;
    if ((pending_.empty() && !skipping_string_) || ms <= 0) return keys;
    idle_ms_ += ms;
    if (idle_ms_ >= timeout_ms()) {
        if (skipping_string_) {
            // The terminal went quiet without ending the string: whatever it held is dropped.
            skipping_string_ = false;
            pending_.clear();
        }
        decode(true, keys);
        idle_ms_ = 0;
    }
    return keys;
}

int InputDecoder::pending_timeout_ms() const {
    if (pending_.empty() && !skipping_string_) return -1;
    const int left = timeout_ms() - idle_ms_;
    return left > 0 ? left : 0;
}

int InputDecoder::take_interrupts() {
    const int n = interrupts_;
    interrupts_ = 0;
    return n;
}

// A reply string that has begun gets longer to finish than a lone ESC.
int InputDecoder::timeout_ms() const {
    const bool in_string = skipping_string_ || (pending_.size() > 2 && pending_[0] == esc &&
                                                is_string_introducer(pending_[1]));
    return in_string && options_.string_timeout_ms > options_.esc_delay_ms
               ? options_.string_timeout_ms
               : options_.esc_delay_ms;
}

// The rest of an over-long reply string: dropped up to its terminator as it arrives, so the
// decoder keeps and rescans at most max_string_bytes of it.
void InputDecoder::skip_string_rest() {
    if (const std::optional<std::size_t> end = string_end(pending_, 0)) {
        pending_.erase(0, *end);
        skipping_string_ = false;
    } else if (!pending_.empty() && pending_.back() == esc) {
        pending_.erase(0, pending_.size() - 1);  // ST may be split across reads
    } else {
        pending_.clear();
    }
}

void InputDecoder::decode(bool flush, std::vector<uint16_t>& keys) {
    if (skipping_string_) {
        skip_string_rest();
        if (skipping_string_) return;
    }
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(pos);
        const Step step = parse_key(rest, flush, true, options_.erase_byte);
        if (step.status == Status::incomplete) {
            // A reply string, or one behind an ESC that was typed just before it.
            const std::size_t at = rest.size() > 2 && rest[0] == esc && rest[1] == esc ? 1 : 0;
            if (rest.size() > max_string_bytes && rest[at] == esc &&
                is_string_introducer(rest[at + 1])) {
                pending_.clear();
                skipping_string_ = true;
                return;
            }
            break;
        }
        pos += step.length;
        if (step.decoded.interrupt) ++interrupts_;
        if (const uint16_t value = bios_value(step.decoded)) keys.push_back(value);
    }
    pending_.erase(0, pos);
}

}  // namespace tambrix
