#include "frontends/terminal/kitty_encoder.h"

#include <zlib.h>

#include <vector>

namespace tambrix {

void base64_append(const uint8_t* data, std::size_t length, std::string& out) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < length) {
        const uint32_t v = data[i] << 16 | (i + 1 < length ? data[i + 1] << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < length ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

void kitty_encode(const IndexedImage& image, const Palette& palette, CellArea cells,
                  std::string& out) {
    std::vector<uint8_t> rgb(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& c = palette[image.pixels[i] & 15];
        rgb[i * 3] = c.r;
        rgb[i * 3 + 1] = c.g;
        rgb[i * 3 + 2] = c.b;
    }
    uLongf packed_length = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packed_length);
    // Level 3 packs a typical plot to a third of level 1's size in the same time; from level 4
    // on the time doubles.
    if (compress2(packed.data(), &packed_length, rgb.data(), static_cast<uLong>(rgb.size()), 3) !=
        Z_OK) {
        return;
    }
    std::string encoded;
    encoded.reserve((packed_length + 2) / 3 * 4);
    base64_append(packed.data(), packed_length, encoded);

    for (std::size_t at = 0; at < encoded.size(); at += kitty_chunk_bytes) {
        const bool first = at == 0;
        const bool more = at + kitty_chunk_bytes < encoded.size();
        out += "\x1b_G";
        if (first) {
            out += "a=T,f=24,o=z,s=" + std::to_string(image.width) +
                   ",v=" + std::to_string(image.height);
            if (cells.cols > 0 && cells.rows > 0) {
                out += ",c=" + std::to_string(cells.cols) + ",r=" + std::to_string(cells.rows);
            }
            out += ",i=" + std::to_string(kitty_image_id) + ",q=2,C=1,";
        }
        out += more ? "m=1;" : "m=0;";
        out.append(encoded, at, kitty_chunk_bytes);
        out += "\x1b\\";
    }
}

std::string kitty_delete() {
    return "\x1b_Ga=d,d=I,i=" + std::to_string(kitty_image_id) + ",q=2\x1b\\";
}

}  // namespace tambrix
