#include "frontends/frame/frame_scaler.h"

#include <algorithm>
#include <cstring>

namespace tambrix {

FrameLayout fit_frame(int window_w, int window_h, int shown_w, int shown_h) {
    FrameLayout layout;
    const int scale = std::min(window_w / shown_w, window_h / shown_h);
    if (scale >= 1) {
        layout.scale = scale;
        layout.w = layout.frame_w = shown_w * scale;
        layout.h = layout.frame_h = shown_h * scale;
    } else {
        layout.frame_w = shown_w;
        layout.frame_h = shown_h;
        layout.smooth = true;
        // The largest rectangle of the frame's shape: full width, or full height.
        if (static_cast<int64_t>(window_w) * shown_h <= static_cast<int64_t>(window_h) * shown_w) {
            layout.w = std::max(window_w, 1);
            layout.h =
                std::max(static_cast<int>(static_cast<int64_t>(window_w) * shown_h / shown_w), 1);
        } else {
            layout.h = std::max(window_h, 1);
            layout.w =
                std::max(static_cast<int>(static_cast<int64_t>(window_h) * shown_w / shown_h), 1);
        }
    }
    layout.x = (window_w - layout.w) / 2;
    layout.y = (window_h - layout.h) / 2;
    return layout;
}

uint32_t pixel_of(Rgb rgb) {
    return 0xFF000000u | static_cast<uint32_t>(rgb.r) << 16 | static_cast<uint32_t>(rgb.g) << 8 |
           rgb.b;
}

namespace {

// Output pixel i of `out` covers source dots [i * source / out, (i + 1) * source / out): counted
// in units of 1 / out of a dot it spans [i * source, (i + 1) * source), at most two dots as
// out >= source. Gives the first dot and the share of the second, 0-256.
template <typename Span>
std::vector<Span> spans_of(int source, int out) {
    std::vector<Span> spans(out);
    for (int i = 0; i < out; ++i) {
        const int64_t top = static_cast<int64_t>(i) * source;
        const int64_t bottom = top + source;
        const int a = static_cast<int>(top / out);
        const int64_t boundary = static_cast<int64_t>(a + 1) * out;
        spans[i].a = a;
        if (bottom > boundary && a + 1 < source) {
            spans[i].weight_b = static_cast<int>(((bottom - boundary) * 256 + source / 2) / source);
        }
    }
    return spans;
}

// Red and blue in one multiply, green in another: each lane's sum stays below 2^16.
uint32_t blend(uint32_t a, uint32_t b, int weight_b) {
    const uint32_t wb = static_cast<uint32_t>(weight_b), wa = 256 - wb;
    const uint32_t rb =
        (((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb + 0x008000u) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace

void FrameScaler::resize(int source_w, int source_h, int out_w, int out_h) {
    source_w_ = source_w;
    source_h_ = source_h;
    out_w_ = out_w;
    out_h_ = out_h;
    across_ = out_w % source_w == 0 ? out_w / source_w : 0;
    out_.assign(static_cast<std::size_t>(out_w) * out_h, 0);
    last_.assign(static_cast<std::size_t>(source_w) * source_h, 0);
    have_last_ = false;
    rows_ = spans_of<RowSource>(source_h, out_h);
    columns_ = across_ == 0 ? spans_of<RowSource>(source_w, out_w) : std::vector<RowSource>{};
    spread_.assign(across_ == 0 ? static_cast<std::size_t>(source_h) * out_w : 0, 0);
}

void FrameScaler::draw_line(const uint8_t* line, uint32_t* out) {
    // Each column's blend table, made ready by update; weight 0 is the dot's own colour.
    for (int x = 0; x < out_w_; ++x) {
        const RowSource& c = columns_[x];
        const std::array<uint32_t, 256>& pair = pairs_[c.weight_b];
        out[x] = pair[(line[c.a] & 15) << 4 | (line[c.a + (c.weight_b != 0)] & 15)];
    }
}

void FrameScaler::draw_row(int y, const IndexedImage& source) {
    const RowSource& r = rows_[y];
    uint32_t* out = out_.data() + static_cast<std::size_t>(y) * out_w_;
    const uint8_t* a = source.pixels.data() + static_cast<std::size_t>(r.a) * source_w_;
    if (r.weight_b == 0 && y > 0 && rows_[y - 1].a == r.a && rows_[y - 1].weight_b == 0) {
        // The row above drawn from the same line alone is this row already.
        std::memcpy(out, out - out_w_, static_cast<std::size_t>(out_w_) * 4);
        return;
    }
    if (across_ == 0) {
        // Dots that straddle two pixels across blend too (update spreads each changed line
        // once); a row that straddles two lines blends the two lines so spread.
        const uint32_t* line = spread_.data() + static_cast<std::size_t>(r.a) * out_w_;
        if (r.weight_b == 0) {
            std::memcpy(out, line, static_cast<std::size_t>(out_w_) * 4);
            return;
        }
        const uint32_t* next = line + out_w_;
        for (int x = 0; x < out_w_; ++x) out[x] = blend(line[x], next[x], r.weight_b);
        return;
    }
    if (r.weight_b == 0) {
        if (across_ == 1) {
            for (int x = 0; x < source_w_; ++x) out[x] = colours_[a[x] & 15];
        } else if (across_ == 2) {
            for (int x = 0; x < source_w_; ++x) out[2 * x] = out[2 * x + 1] = colours_[a[x] & 15];
        } else {
            for (int x = 0; x < source_w_; ++x, out += across_) {
                std::fill_n(out, across_, colours_[a[x] & 15]);
            }
        }
        return;
    }
    const std::array<uint32_t, 256>& pair = pair_colours(r.weight_b);
    const uint8_t* b = a + source_w_;
    if (across_ == 2) {
        for (int x = 0; x < source_w_; ++x) {
            out[2 * x] = out[2 * x + 1] = pair[(a[x] & 15) << 4 | (b[x] & 15)];
        }
    } else {
        for (int x = 0; x < source_w_; ++x, out += across_) {
            std::fill_n(out, across_, pair[(a[x] & 15) << 4 | (b[x] & 15)]);
        }
    }
}

const std::array<uint32_t, 256>& FrameScaler::pair_colours(int weight_b) {
    std::array<uint32_t, 256>& pair = pairs_[weight_b];
    if (pairs_ready_[weight_b]) return pair;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) pair[i * 16 + j] = blend(colours_[i], colours_[j], weight_b);
    }
    pairs_ready_[weight_b] = true;
    return pair;
}

RowBand FrameScaler::update(const IndexedImage& source, const Palette& palette) {
    const bool all = !have_last_ || palette != last_palette_;
    if (all) {
        for (int i = 0; i < 16; ++i) colours_[i] = pixel_of(palette[i]);
        pairs_ready_.fill(false);
        last_palette_ = palette;
        if (across_ == 0) {
            pair_colours(0);
            for (const RowSource& c : columns_) pair_colours(c.weight_b);
        }
    }
    std::vector<bool> dirty(source_h_, all);
    if (!all) {
        for (int line = 0; line < source_h_; ++line) {
            const std::size_t at = static_cast<std::size_t>(line) * source_w_;
            dirty[line] = std::memcmp(&last_[at], &source.pixels[at], source_w_) != 0;
        }
    }
    if (across_ == 0) {
        for (int line = 0; line < source_h_; ++line) {
            if (!dirty[line]) continue;
            draw_line(source.pixels.data() + static_cast<std::size_t>(line) * source_w_,
                      spread_.data() + static_cast<std::size_t>(line) * out_w_);
        }
    }
    RowBand band{out_h_, -1};
    for (int y = 0; y < out_h_; ++y) {
        const RowSource& r = rows_[y];
        if (!(dirty[r.a] || (r.weight_b != 0 && dirty[r.a + 1]))) continue;
        // A copied row needs the row above it drawn: a band is drawn top down without gaps.
        draw_row(y, source);
        band.first = std::min(band.first, y);
        band.last = y;
    }
    std::memcpy(last_.data(), source.pixels.data(), last_.size());
    have_last_ = true;
    return band;
}

}  // namespace tambrix
