/*
 * Turns a sixel string back into pixels through an outside program and compares them with the
 * indexed image wanted. decode_sixel writes the string to a file, runs the converter and hands its
 * PNG to read_png, which unpacks it into an RgbImage; pixels_off_by_more_than_one then counts the
 * differences. A failure comes out as nullopt from the first two and as -1 from the count, so a
 * caller has to tell these from a picture that is merely wrong.
 */
#pragma once
// libsixel's sixel2png as the independent decoder of our sixel output, and a small PNG reader
// (zlib) for what it writes. TAMBRIX_SIXEL2PNG is the program's path, empty when not installed.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "frontends/terminal/raster_scaler.h"

namespace tambrix {

// Pixels lie row by row, so (x, y) is at y * width + x; at() does no range check.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline const char* sixel2png_path() { return TAMBRIX_SIXEL2PNG; }

// 8-bit greyscale, RGB, palette and RGBA PNGs, not interlaced; nullopt for anything else.
inline std::optional<RgbImage> read_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // PNG numbers are big-endian. Going through uint8_t keeps a char of 0x80 or more from being
    // sign-extended over the higher bytes.
    auto u32 = [&f](std::size_t at) {
        return static_cast<uint32_t>(
            static_cast<uint8_t>(f[at]) << 24 | static_cast<uint8_t>(f[at + 1]) << 16 |
            static_cast<uint8_t>(f[at + 2]) << 8 | static_cast<uint8_t>(f[at + 3]));
    };
    if (f.size() < 8 || f.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    RgbImage image;
    int depth = 0, type = 0, interlace = 0;
    std::string idat, plte;
    // A chunk is a length, a four-letter kind, the data and a CRC: 12 bytes besides the data. An
    // IHDR at 8 with 13 bytes of data puts the next chunk at 33.
    for (std::size_t at = 8; at + 8 <= f.size();) {
        const uint32_t length = u32(at);
        const std::string kind = f.substr(at + 4, 4);
        if (at + 12 + length > f.size()) return std::nullopt;
        const std::string data = f.substr(at + 8, length);
        if (kind == "IHDR") {
            image.width = static_cast<int>(u32(at + 8));
            image.height = static_cast<int>(u32(at + 12));
            depth = static_cast<uint8_t>(data[8]);
            type = static_cast<uint8_t>(data[9]);
            interlace = static_cast<uint8_t>(data[12]);
        } else if (kind == "PLTE") {
            plte = data;
        } else if (kind == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so the pieces are joined
            // before inflating.
            idat += data;
        }
        at += 12 + length;
    }
    // A palette pixel is one index byte. Types not listed, such as grey with alpha (4), get 0
    // channels and are refused below.
    const int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 6 ? 4 : 0;
    if (depth != 8 || channels == 0 || interlace != 0 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each line has a filter byte ahead of its pixels: 10 RGB pixels take 31 bytes here and 30 in
    // rows.
    std::vector<uint8_t> raw((stride + 1) * image.height);
    uLongf raw_length = static_cast<uLongf>(raw.size());
    // uncompress sets raw_length to what it wrote; a stream shorter than the header promises is
    // refused too.
    if (uncompress(raw.data(), &raw_length, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        raw_length != raw.size()) {
        return std::nullopt;
    }
    std::vector<uint8_t> rows(stride * image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* src = &raw[y * (stride + 1) + 1];
        uint8_t* row = &rows[y * stride];
        const uint8_t* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The same channel of the pixel to the left, the one above and the one above left, 0
            // outside the picture. They come from rows, not raw, since the filters predict from
            // bytes already restored.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 0: predicted = 0; break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                // The Paeth filter takes the neighbour nearest to a + b - c, ties going to a, then
                // b. With a = 100, b = 50, c = 60, p is 90 and the distances are 10, 40 and 30: a.
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pcd = std::abs(p - c);
                    predicted = pa <= pb && pa <= pcd ? a : pb <= pcd ? b : c;
                    break;
                }
                default: return std::nullopt;
            }
            // The sum wraps at 256, as the filters want: 200 + 100 gives 44.
            row[i] = static_cast<uint8_t>(src[i] + predicted);
        }
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t* p = &rows[i * channels];
        if (type == 3) {
            // The entry's last byte must exist: index 5 reads bytes 15 to 17, so plte needs at
            // least 18.
            if (p[0] * 3u + 2 >= plte.size()) return std::nullopt;
            image.pixels[i] = {static_cast<uint8_t>(plte[p[0] * 3]),
                               static_cast<uint8_t>(plte[p[0] * 3 + 1]),
                               static_cast<uint8_t>(plte[p[0] * 3 + 2])};
        } else if (type == 0) {
            image.pixels[i] = {p[0], p[0], p[0]};
        } else {
            image.pixels[i] = {p[0], p[1], p[2]};
        }
    }
    return image;
}

// Decodes one sixel string through sixel2png in the directory given; nullopt when that fails.
inline std::optional<RgbImage> decode_sixel(const std::string& sixel, const std::string& dir) {
    const std::string in = dir + "/frame.six", out = dir + "/frame.png";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(in, std::ios::binary) << sixel;
    // Without this, a run that wrote nothing could pass off the previous frame's PNG as its own.
    std::remove(out.c_str());
    const std::string command =
        std::string(sixel2png_path()) + " -i '" + in + "' -o '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return read_png(out);
}

// Pixels whose colour differs from the indexed image's by more than one level in a channel
// (sixel registers hold percent, so 0xAA comes back as 171).
inline int pixels_off_by_more_than_one(const RgbImage& got, const IndexedImage& want,
                                       const Palette& palette) {
    // Sizes must agree first, as both images are read at the same x and y below.
    if (got.width != want.width || got.height != want.height) return -1;
    int off = 0;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const Rgb& g = got.at(x, y);
            const Rgb& w = palette[want.at(x, y)];
            // 170 of 255 is 66.7 percent, kept as 67, and 67 percent of 255 is 170.85, so 171: one
            // level off.
            if (std::abs(g.r - w.r) > 1 || std::abs(g.g - w.g) > 1 || std::abs(g.b - w.b) > 1)
                ++off;
        }
    }
    return off;
}

}  // namespace tambrix
