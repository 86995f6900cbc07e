/*
 * Turns palette indices into RGB bytes, compresses them, encodes the result as base64 and cuts
 * that into escape sequences. kitty_encode runs the whole chain and builds the control keys;
 * kitty_chunks does the framing and can carry other keys and payloads. Output is appended to the
 * caller's string, and kitty_delete names the same image id that kitty_encode sends.
 */
#include "frontends/terminal/kitty_encoder.h"

#include <zlib.h>

#include <algorithm>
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
    // One or two bytes are left over; the missing ones count as zero bits and '=' fills the group
    // to four. The single byte 4Dh gives digits 19 and 16, so "TQ==".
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
    // Goes into compress2 as the buffer's capacity and comes back as the size used, so only that
    // much of packed is encoded.
    uLongf packed_length = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packed_length);
    // Level 3 packs a typical plot to a third of level 1's size in the same time; from level 4
    // on the time doubles.
    if (compress2(packed.data(), &packed_length, rgb.data(), static_cast<uLong>(rgb.size()), 3) !=
        Z_OK) {
        // Nothing has been appended yet, so a failure leaves out as it was.
        return;
    }
    std::string encoded;
    encoded.reserve((packed_length + 2) / 3 * 4);
    base64_append(packed.data(), packed_length, encoded);

    std::string keys =
        "a=T,f=24,o=z,s=" + std::to_string(image.width) + ",v=" + std::to_string(image.height);
    if (cells.cols > 0 && cells.rows > 0) {
        keys += ",c=" + std::to_string(cells.cols) + ",r=" + std::to_string(cells.rows);
    }
    keys += ",i=" + std::to_string(kitty_image_id) + ",q=2,C=1";
    kitty_chunks(keys, encoded, out);
}

// An empty payload still makes one sequence, so the keys are sent. 4097 characters make two, of
// 4096 and 1.
void kitty_chunks(const std::string& keys, const std::string& payload, std::string& out) {
    // The chunk count is rounded up, so a payload of an exact multiple ends on a full chunk
    // with m=0 and never on one that promises more.
    const std::size_t count =
        std::max<std::size_t>(1, (payload.size() + kitty_chunk_bytes - 1) / kitty_chunk_bytes);
    for (std::size_t i = 0; i < count; ++i) {
        out += "\x1b_G";
        if (i == 0) {
            out += keys;
            out += ',';
        }
        out += i + 1 < count ? "m=1;" : "m=0;";
        if (i * kitty_chunk_bytes < payload.size()) {
            // append stops at the payload's end, which makes the last chunk short.
            out.append(payload, i * kitty_chunk_bytes, kitty_chunk_bytes);
        }
        out += "\x1b\\";
    }
}

std::string kitty_delete() {
    return "\x1b_Ga=d,d=I,i=" + std::to_string(kitty_image_id) + ",q=2\x1b\\";
}

}  // namespace tambrix
