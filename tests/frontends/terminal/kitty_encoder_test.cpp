/*
 * Tests the kitty graphics output mainly by undoing it: the escape text is cut into chunks, their
 * payloads are joined, decoded from base64 and unpacked with zlib, and the pixels are compared
 * with the palette. Further tests pin the base64 coding, the chunk sizes, the placement keys and
 * the delete command. The image id 1868 appears in both the transmit and the delete expectations,
 * and the two must agree or the delete would miss the picture.
 */
#include "frontends/terminal/kitty_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace tambrix {
namespace {

// One APC sequence: keys is the text between "\x1b_G" and the first semicolon, data what follows
// up to the terminator.
struct Chunk {
    std::string keys;
    std::string data;
};

// Splits the output into its APC sequences; fails on anything between them.
std::vector<Chunk> chunks_of(const std::string& out) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at < out.size()) {
        EXPECT_EQ(out.compare(at, 3, "\x1b_G"), 0) << "at " << at;
        const std::size_t end = out.find("\x1b\\", at);
        const std::size_t semi = out.find(';', at);
        // A semicolon beyond the terminator belongs to a later chunk, so a sequence without its
        // own is reported as broken too.
        if (end == std::string::npos || semi == std::string::npos || semi > end) {
            ADD_FAILURE() << "unterminated chunk at " << at;
            break;
        }
        // For "\x1b_Gm=0;QQ==\x1b\\" the semicolon is at 6 and the terminator at 11, giving keys
        // "m=0" and data "QQ==", and the next chunk would start at 13.
        chunks.push_back({out.substr(at + 3, semi - at - 3), out.substr(semi + 1, end - semi - 1)});
        at = end + 2;
    }
    return chunks;
}

// Collects six bits per character and emits a byte once eight are there. "Zg==" gives 25 and 32,
// so acc is 1632 with 12 bits; shifted right by 4 that is 102, or "f", and the spare 4 bits are
// dropped. Decoding stops at the first character outside the alphabet, so padding in the middle of
// a joined payload would cut it short.
std::vector<uint8_t> base64_decode(const std::string& s) {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : s) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            break;  // padding
        // Old bits are never masked off: they fall out of the top of the unsigned value, and the
        // cast below keeps just the low eight.
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return bytes;
}

TEST(Base64, StandardAlphabetWithPadding) {
    // The lengths cover both kinds of padding and none. The last row has bytes above 0x7F and
    // needs "/", index 63, which a URL-safe alphabet would write differently.
    for (const auto& [plain, coded] : {std::pair<std::string, std::string>{"", ""},
                                       {"f", "Zg=="},
                                       {"fo", "Zm8="},
                                       {"foo", "Zm9v"},
                                       {"foobar", "Zm9vYmFy"},
                                       {"\xff\xfe", "//4="}}) {
        std::string out;
        base64_append(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), out);
        EXPECT_EQ(out, coded) << plain;
    }
}

// A noisy image packs badly, so it takes many chunks: the first carries the keys, the rest only
// m=1 until the last m=0, and what they carry unpacks to the image's RGB.
TEST(KittyEncoder, ChunksUnpackToTheImage) {
    struct Case {
        const char* name;
        int width, height;
        bool noisy;
        std::size_t min_chunks;
    };
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const Case& c : {Case{"noisy", 320, 240, true, 10}, Case{"flat", 64, 48, false, 1}}) {
        SCOPED_TRACE(c.name);
        IndexedImage image{c.width, c.height,
                           std::vector<uint8_t>(static_cast<std::size_t>(c.width) * c.height, 2)};
        if (c.noisy) {
            // Sixteen equally likely values carry 4 bits per pixel, so 76,800 pixels cannot pack
            // much below 38,400 bytes, or about 51,200 in base64.
            for (uint8_t& p : image.pixels) p = static_cast<uint8_t>(rng() % 16);
        }
        const Palette palette = raster_palette(0x01);
        std::string out;
        kitty_encode(image, palette, {}, out);
        const std::vector<Chunk> chunks = chunks_of(out);
        ASSERT_GE(chunks.size(), c.min_chunks);
        EXPECT_EQ(chunks[0].keys, "a=T,f=24,o=z,s=" + std::to_string(c.width) +
                                      ",v=" + std::to_string(c.height) + ",i=1868,q=2,C=1," +
                                      (chunks.size() > 1 ? "m=1" : "m=0"));
        std::string all;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(chunks[i].keys, i + 1 < chunks.size() ? "m=1" : "m=0") << i;
            }
            EXPECT_LE(chunks[i].data.size(), kitty_chunk_bytes);
            if (i + 1 < chunks.size()) {
                // Four base64 characters make three bytes, so a chunk cut elsewhere could not be
                // decoded on its own; only the last is exempt.
                EXPECT_EQ(chunks[i].data.size() % 4, 0u) << i;
            }
            all += chunks[i].data;
        }
        const std::vector<uint8_t> packed = base64_decode(all);
        std::vector<uint8_t> rgb(image.pixels.size() * 3);
        // Goes in as the buffer's capacity and comes back as the unpacked size. Too much data
        // makes uncompress fail, and too little is caught by the length check.
        uLongf length = static_cast<uLongf>(rgb.size());
        ASSERT_EQ(uncompress(rgb.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
                  Z_OK);
        ASSERT_EQ(length, rgb.size());
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const Rgb& want = palette[image.pixels[i]];
            ASSERT_EQ((Rgb{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}), want) << "pixel " << i;
        }
    }
}

// The chunk boundaries: a payload of an exact multiple of the chunk size ends on a full chunk
// that says m=0, never on one that promises more.
TEST(KittyEncoder, ChunkBoundaries) {
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> sizes;
    };
    const std::size_t n = kitty_chunk_bytes;
    for (const Case& c : {Case{4, {4}}, Case{n - 4, {n - 4}}, Case{n, {n}}, Case{n + 4, {n, 4}},
                          Case{2 * n, {n, n}}, Case{2 * n + 4, {n, n, 4}}}) {
        SCOPED_TRACE(c.bytes);
        std::string payload(c.bytes, 'A');
        // Each stretch of n bytes gets its own letter, so 2n+4 bytes are n of A, n of B and four
        // of C. Swapped or repeated chunks then show up when the payload is joined again.
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = "ABCD"[i / n % 4];
        std::string out;
        kitty_chunks("a=T,i=1", payload, out);
        const std::vector<Chunk> chunks = chunks_of(out);
        ASSERT_EQ(chunks.size(), c.sizes.size());
        std::string all;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::string more = i + 1 < chunks.size() ? "m=1" : "m=0";
            // The caller's keys go on the first chunk alone, with the m flag added after them.
            EXPECT_EQ(chunks[i].keys, i == 0 ? "a=T,i=1," + more : more) << i;
            EXPECT_EQ(chunks[i].data.size(), c.sizes[i]) << i;
            all += chunks[i].data;
        }
        EXPECT_EQ(all, payload);
    }
}

// With a block of cells, kitty scales the picture to fill it: c= columns, r= rows.
TEST(KittyEncoder, PlacementCarriesTheCellSize) {
    const IndexedImage image{4, 3, std::vector<uint8_t>(12, 1)};
    std::string out;
    kitty_encode(image, raster_palette(0), {74, 25}, out);
    const std::vector<Chunk> chunks = chunks_of(out);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].keys, "a=T,f=24,o=z,s=4,v=3,c=74,r=25,i=1868,q=2,C=1,m=0");
}

TEST(KittyEncoder, DeleteFreesTheImageById) {
    EXPECT_EQ(kitty_delete(), "\x1b_Ga=d,d=I,i=1868,q=2\x1b\\");
}

}  // namespace
}  // namespace tambrix
