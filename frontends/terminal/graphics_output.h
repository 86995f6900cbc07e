#pragma once
// The graphics screen (mode 18) in the terminal, by the method chosen at start: when a frame is
// due, how it is drawn, and how the picture is taken away again. Writes into a string, with time
// given by the caller, so it is tested without a terminal or a clock.
#include <cstdint>
#include <string>

#include "frontends/terminal/cell_graphics.h"
#include "frontends/terminal/graphics_probe.h"
#include "frontends/terminal/raster_scaler.h"
#include "frontends/terminal/screen_diff.h"
#include "pc/pc.h"

namespace tambrix {

constexpr int graphics_frame_interval_ms = 100;  // at most ten frames a second while polling

struct TerminalSize {
    int cols = text_cols;
    int rows = text_rows;
    PixelSize area{};  // the text area in pixels; 0 x 0 when nobody said
};

// What a bitmap at the top-left cell takes: its size, and for kitty the block of cells it fills.
struct BitmapPlacement {
    PixelSize image{};
    CellArea cells{};  // 0 x 0: shown pixel for pixel (sixel)
    bool operator==(const BitmapPlacement&) const = default;
};

class GraphicsOutput {
public:
    // sixel_limit: the largest sixel image the terminal takes (XTSMGRAPHICS), 0 x 0 if unknown.
    GraphicsOutput(GraphicsMethod method, const RenderOptions& render, PixelSize sixel_limit = {});

    GraphicsMethod method() const { return method_; }
    // The next frame clears the terminal and goes out whether or not the raster changed.
    void invalidate() { dirty_ = true; }
    // Appends a frame when the raster changed since the last one (or after invalidate) and one
    // is due: before a key wait at once, otherwise once graphics_frame_interval_ms have passed.
    void present(const PcState& state, const TerminalSize& size, uint64_t now_ms, bool before_wait,
                 std::string& out);
    // Whether a changed raster waits for its frame.
    bool pending(const PcState& state) const {
        return dirty_ || state.raster_version != sent_version_;
    }
    // Appends what takes the picture away before text or the too-small notice replace it.
    void leave(std::string& out);

    // The size the bitmap gets in a pixel area of `rows` rows (unknown area: 8 x 16 cells).
    PixelSize bitmap_size_for(const TerminalSize& size) const;
    // At the top left, where the text screen is. Sixel: that size. Kitty: the largest 4:3 block
    // of cells above the bottom row, which kitty scales the picture to; the picture is sent
    // smaller than the raster only where the block has fewer pixels, scaled here so one-pixel
    // lines stay.
    BitmapPlacement bitmap_placement(const TerminalSize& size) const;

private:
    void frame(const PcState& state, const TerminalSize& size, std::string& out);

    GraphicsMethod method_;
    RenderOptions render_;
    CellGraphics cells_;
    PixelSize sixel_limit_;
    bool dirty_ = true;
    int surround_palette0_ = -1;  // palette register 0 when the terminal was last painted
    bool showing_ = false;
    bool sent_any_ = false;
    uint32_t sent_version_ = 0;
    uint64_t sent_ms_ = 0;
};

}  // namespace tambrix
