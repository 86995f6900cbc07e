#pragma once
// Colour-index frames to the window's pixels. A frame that fits the output a whole number of
// times across or down is repeated that way; otherwise its dots or lines are spread over the
// output (the text screen's 400 lines at 4:3, the graphics screen's 640 x 480 in the text screen's
// rectangle), each output pixel that straddles two of them blending them by how much of each it
// covers. Only the rows whose source lines changed since the last frame are redrawn.
#include <array>
#include <cstdint>
#include <vector>

#include "pc/raster_image.h"

namespace tambrix {

// Where a frame shown at shown_w x shown_h (its 4:3 size at scale 1) goes in a window of the
// given pixels: the largest whole multiple that fits, centred; in a window too small for scale
// 1, scale 1 shrunk to fit (smooth).
struct FrameLayout {
    int scale = 1;
    int x = 0, y = 0, w = 0, h = 0;  // the picture's rectangle in the window
    int frame_w = 0, frame_h = 0;    // the frame the scaler draws
    bool smooth = false;             // the frame is shrunk to the rectangle, not copied
    bool operator==(const FrameLayout&) const = default;
};
FrameLayout fit_frame(int window_w, int window_h, int shown_w, int shown_h);

// Output rows [first, last] that changed; empty when first > last.
struct RowBand {
    int first = 0;
    int last = -1;
    bool empty() const { return first > last; }
};

// Pixels are 0xFFRRGGBB: opaque, as ARGB and as XRGB.
uint32_t pixel_of(Rgb rgb);

class FrameScaler {
public:
    // Sets the source and output sizes. Pre: out_w >= source_w and out_h >= source_h. The next
    // update redraws everything.
    void resize(int source_w, int source_h, int out_w, int out_h);
    void invalidate() { have_last_ = false; }
    // Redraws the rows that depend on source lines that differ from the last frame.
    // Pre: source is source_w x source_h.
    RowBand update(const IndexedImage& source, const Palette& palette);

    const uint32_t* pixels() const { return out_.data(); }
    int width() const { return out_w_; }
    int height() const { return out_h_; }

private:
    // Output row (or column): source line `a` alone (weight_b 0), or blended with the next.
    struct RowSource {
        int a = 0;
        int weight_b = 0;  // 0-256: the share of line a + 1
    };
    void draw_row(int y, const IndexedImage& source);
    // One source line spread across the output's width (no whole multiple across) into out.
    void draw_line(const uint8_t* line, uint32_t* out);
    // Every pair of colours (index 16 a + b) blended at a weight, made when first needed.
    const std::array<uint32_t, 256>& pair_colours(int weight_b);

    int source_w_ = 0, source_h_ = 0, out_w_ = 0, out_h_ = 0;
    int across_ = 1;  // pixels per dot; 0 when it is no whole number
    std::vector<RowSource> rows_;
    std::vector<RowSource> columns_;  // when across_ is 0
    std::vector<uint32_t> spread_;    // when across_ is 0: each source line spread across
    std::vector<uint32_t> out_;
    std::array<uint32_t, 16> colours_{};
    std::array<std::array<uint32_t, 256>, 257> pairs_{};
    std::array<bool, 257> pairs_ready_{};
    std::vector<uint8_t> last_;  // the source as last drawn
    Palette last_palette_{};
    bool have_last_ = false;
};

}  // namespace tambrix
