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

void FrameScaler::resize(int source_w, int source_h, int out_w, int out_h) {
    source_w_ = source_w;
    source_h_ = source_h;
    out_w_ = out_w;
    out_h_ = out_h;
    across_ = out_w / source_w;
    out_.assign(static_cast<std::size_t>(out_w) * out_h, 0);
    last_.assign(static_cast<std::size_t>(source_w) * source_h, 0);
    have_last_ = false;
    // Output row y covers source lines [y * sh / oh, (y + 1) * sh / oh): counted in units of
    // 1 / oh of a line, it spans [y * sh, (y + 1) * sh), at most two lines as oh >= sh.
    rows_.assign(out_h, {});
    for (int y = 0; y < out_h; ++y) {
        const int64_t top = static_cast<int64_t>(y) * source_h;
        const int64_t bottom = top + source_h;
        const int a = static_cast<int>(top / out_h);
        const int64_t boundary = static_cast<int64_t>(a + 1) * out_h;
        RowSource& r = rows_[y];
        r.a = a;
        if (bottom > boundary && a + 1 < source_h) {
            r.weight_b = static_cast<int>(((bottom - boundary) * 256 + source_h / 2) / source_h);
        }
    }
}

void FrameScaler::draw_row(int y, const IndexedImage& source) {
    const RowSource& r = rows_[y];
    uint32_t* out = out_.data() + static_cast<std::size_t>(y) * out_w_;
    const uint8_t* a = source.pixels.data() + static_cast<std::size_t>(r.a) * source_w_;
    if (r.weight_b == 0) {
        // The row above drawn from the same line alone is this row already.
        if (y > 0 && rows_[y - 1].a == r.a && rows_[y - 1].weight_b == 0) {
            std::memcpy(out, out - out_w_, static_cast<std::size_t>(out_w_) * 4);
            return;
        }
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
    const uint32_t wb = static_cast<uint32_t>(weight_b), wa = 256 - wb;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            const uint32_t ci = colours_[i], cj = colours_[j];
            uint32_t c = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t mix =
                    (((ci >> shift) & 0xFF) * wa + ((cj >> shift) & 0xFF) * wb + 128) >> 8;
                c |= mix << shift;
            }
            pair[i * 16 + j] = c;
        }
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
    }
    std::vector<bool> dirty(source_h_, all);
    if (!all) {
        for (int line = 0; line < source_h_; ++line) {
            const std::size_t at = static_cast<std::size_t>(line) * source_w_;
            dirty[line] = std::memcmp(&last_[at], &source.pixels[at], source_w_) != 0;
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
