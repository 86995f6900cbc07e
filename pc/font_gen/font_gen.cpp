// Build-time converter: picks the glyph of every code page 437 character from one or more PC
// screen fonts (PSF 1 or 2, 8 x 16, with a Unicode table) and writes them as C++ source.
//
//   tambrix_font_gen OUT.cpp FONT.psf [FALLBACK.psf ...]
//
// A character is taken from the first font that has it. A character that no font has fails the
// build, so the program never shows a hole where the PC shows a glyph.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace {

using Glyph = std::array<uint8_t, 16>;

struct Font {
    std::string path;
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> by_char;  // first glyph listed for each character
};

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

bool fail(const std::string& path, const char* why) {
    std::fprintf(stderr, "tambrix_font_gen: %s: %s\n", path.c_str(), why);
    return false;
}

// PSF 1: 2-byte magic, mode (bit 0: 512 glyphs, bits 1-2: Unicode table), glyph height. The
// table lists UCS-2 values per glyph, FFFEh starts a combining sequence, FFFFh ends the glyph.
bool read_psf1(const std::vector<uint8_t>& d, Font& f) {
    const size_t count = (d[2] & 1) ? 512 : 256;
    const size_t height = d[3];
    if (height != 16) return fail(f.path, "not a 16-line font");
    if ((d[2] & 6) == 0) return fail(f.path, "no Unicode table");
    size_t at = 4 + count * 16;
    if (d.size() < at) return fail(f.path, "truncated");
    for (size_t g = 0; g < count; ++g) {
        Glyph glyph{};
        std::copy_n(d.begin() + 4 + g * 16, 16, glyph.begin());
        f.glyphs.push_back(glyph);
    }
    size_t g = 0;
    bool in_sequence = false;
    for (; at + 1 < d.size() && g < count; at += 2) {
        const char32_t v = d[at] | d[at + 1] << 8;
        if (v == 0xFFFF) {
            ++g;
            in_sequence = false;
        } else if (v == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            f.by_char.emplace(v, g);
        }
    }
    return true;
}

// PSF 2: a little-endian header, then the glyphs, then a UTF-8 table per glyph where FEh starts
// a combining sequence and FFh ends the glyph.
bool read_psf2(const std::vector<uint8_t>& d, Font& f) {
    if (d.size() < 32) return fail(f.path, "truncated");
    const uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16),
                   bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    if (width != 8 || height != 16 || bytes != 16) return fail(f.path, "not an 8 x 16 font");
    if ((flags & 1) == 0) return fail(f.path, "no Unicode table");
    size_t at = header + static_cast<size_t>(count) * 16;
    if (d.size() < at) return fail(f.path, "truncated");
    for (size_t g = 0; g < count; ++g) {
        Glyph glyph{};
        std::copy_n(d.begin() + header + g * 16, 16, glyph.begin());
        f.glyphs.push_back(glyph);
    }
    size_t g = 0;
    bool in_sequence = false;
    while (at < d.size() && g < count) {
        const uint8_t b = d[at];
        if (b == 0xFF) {
            ++g;
            in_sequence = false;
            ++at;
            continue;
        }
        if (b == 0xFE) {
            in_sequence = true;
            ++at;
            continue;
        }
        const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (at + len > d.size()) return fail(f.path, "bad Unicode table");
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (int i = 1; i < len; ++i) c = c << 6 | (d[at + i] & 0x3F);
        if (!in_sequence) f.by_char.emplace(c, g);
        at += len;
    }
    return true;
}

std::optional<Font> read_font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(path, "cannot open");
        return std::nullopt;
    }
    const std::vector<uint8_t> d{std::istreambuf_iterator<char>(in), {}};
    Font f{path, {}, {}};
    bool ok = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        ok = read_psf1(d, f);
    } else if (d.size() >= 4 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
        ok = read_psf2(d, f);
    } else {
        ok = fail(path, "not a PSF font");
    }
    if (!ok) return std::nullopt;
    return f;
}

// Characters that console fonts file under a neighbouring code point with the same PC glyph.
std::vector<char32_t> spellings(char32_t c) {
    switch (c) {
        case 0x25BA: return {c, 0x25B6};  // black right-pointing pointer / triangle
        case 0x25C4: return {c, 0x25C0};  // black left-pointing pointer / triangle
        default: return {c};
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tambrix_font_gen OUT.cpp FONT.psf [FALLBACK.psf ...]\n");
        return 2;
    }
    std::vector<Font> fonts;
    for (int i = 2; i < argc; ++i) {
        auto f = read_font(argv[i]);
        if (!f) return 1;
        fonts.push_back(std::move(*f));
    }
    std::array<Glyph, 256> table{};
    bool complete = true;
    for (int code = 0; code < 256; ++code) {
        const char32_t c = tambrix::cp437_to_unicode[code];
        bool found = false;
        for (char32_t s : spellings(c)) {
            for (const Font& f : fonts) {
                const auto it = f.by_char.find(s);
                if (it == f.by_char.end()) continue;
                table[code] = f.glyphs[it->second];
                found = true;
                break;
            }
            if (found) break;
        }
        if (!found) {
            std::fprintf(stderr, "tambrix_font_gen: no font has U+%04X (code page 437 %02Xh)\n",
                         static_cast<unsigned>(c), code);
            complete = false;
        }
    }
    if (!complete) return 1;

    const std::string out_path = argv[1];
    const std::string tmp_path = out_path + ".tmp";
    std::FILE* out = std::fopen(tmp_path.c_str(), "w");
    if (!out) {
        fail(tmp_path, "cannot write");
        return 1;
    }
    std::fprintf(out, "// Generated by tambrix_font_gen from");
    for (const Font& f : fonts) std::fprintf(out, " %s", f.path.c_str());
    std::fprintf(out, ". Do not edit.\n#include \"pc/font.h\"\n\nnamespace tambrix {\n");
    std::fprintf(
        out, "namespace {\n\n// clang-format off\nconstexpr std::array<Glyph, 256> glyphs = {{\n");
    for (int code = 0; code < 256; ++code) {
        std::fprintf(out, "    {{");
        for (int r = 0; r < 16; ++r) std::fprintf(out, "%s0x%02X", r ? "," : "", table[code][r]);
        std::fprintf(out, "}},  // %02X\n", code);
    }
    std::fprintf(out, "}};\n// clang-format on\n\n}  // namespace\n\n");
    std::fprintf(out, "const std::array<Glyph, 256>& font_8x16() { return glyphs; }\n\n");
    std::fprintf(out, "}  // namespace tambrix\n");
    if (std::fclose(out) != 0 || std::rename(tmp_path.c_str(), out_path.c_str()) != 0) {
        fail(out_path, "cannot write");
        return 1;
    }
    return 0;
}
