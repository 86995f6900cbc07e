/*
 * Decides when a changed raster goes out and turns it into escape sequences appended to the
 * caller's string. present() checks for a change and the frame interval, has frame() draw, then
 * records the version and time. Cell methods hand the raster to CellGraphics, which sends only
 * changed cells; kitty and sixel place, scale and encode a whole picture. dirty_ links the calls:
 * invalidate() and leave() set it to force a full repaint, and present() clears it only after
 * frame() has read it.
 */
#include "frontends/terminal/graphics_output.h"

#include <algorithm>

#include "frontends/terminal/ansi_text.h"
#include "frontends/terminal/kitty_encoder.h"
#include "frontends/terminal/sixel_encoder.h"

namespace tambrix {
namespace {

constexpr PixelSize assumed_cell{8, 16};  // a VGA text cell: small enough never to scroll

// Kitty and sixel fall into the default as well; their shape goes unused, since frame() renders
// cells_ only for cell methods.
CellShape shape_of(GraphicsMethod method) {
    switch (method) {
        case GraphicsMethod::half: return CellShape::half;
        case GraphicsMethod::sextant: return CellShape::sextant;
        case GraphicsMethod::braille: return CellShape::braille;
        default: return CellShape::quadrant;
    }
}

}  // namespace

// method_ is declared before cells_, so it is initialised first and shape_of() already sees quad
// in place of none.
GraphicsOutput::GraphicsOutput(GraphicsMethod method, const RenderOptions& render,
                               PixelSize sixel_limit)
    : method_(method == GraphicsMethod::none ? GraphicsMethod::quad : method),
      render_(render),
      cells_(CellOptions{shape_of(method_), !render.linux_console, render.truecolor}),
      sixel_limit_(sixel_limit) {}

PixelSize GraphicsOutput::bitmap_size_for(const TerminalSize& size) const {
    PixelSize area = size.area;
    if (area.width <= 0 || area.height <= 0) {
        // 80 x 25 cells of unknown size count as 640 x 400 pixels.
        area = {size.cols * assumed_cell.width, size.rows * assumed_cell.height};
    }
    // A terminal cuts a sixel image larger than its limit off.
    return bitmap_size(area, size.rows,
                       method_ == GraphicsMethod::sixel ? sixel_limit_ : PixelSize{});
}

BitmapPlacement GraphicsOutput::bitmap_placement(const TerminalSize& size) const {
    BitmapPlacement p;  // at the top left, where the text screen is
    if (method_ == GraphicsMethod::kitty) {
        const bool area_known = size.area.width > 0 && size.area.height > 0;
        // Rounding down keeps the block inside the real area: 1000 pixels over 80 columns give 12
        // each, not 12.5.
        const PixelSize cell =
            area_known ? PixelSize{size.area.width / size.cols, size.area.height / size.rows}
                       : PixelSize{};
        // Above the bottom row, as a sixel image is: the cursor waits there.
        p.cells = cell_area(size.cols, std::max(size.rows - 1, 1), cell);
        p.image = {raster_width, raster_height};
        const PixelSize block{p.cells.cols * cell.width, p.cells.rows * cell.height};
        if (area_known && (block.width < raster_width || block.height < raster_height)) {
            p.image = block;
        }
        return p;
    }
    p.image = bitmap_size_for(size);
    return p;
}

void GraphicsOutput::present(const PcState& state, const TerminalSize& size, uint64_t now_ms,
                             bool before_wait, std::string& out) {
    if (!pending(state)) return;
    // A frame held back stays pending because sent_version_ is untouched, so a later call sends
    // the newest raster: after one at 1000 ms, polling sends the next at 1100 or later.
    if (!before_wait && sent_any_ && now_ms - sent_ms_ < graphics_frame_interval_ms) return;
    frame(state, size, out);
    sent_version_ = state.raster_version;
    sent_ms_ = now_ms;
    sent_any_ = true;
    dirty_ = false;
    showing_ = true;
}

void GraphicsOutput::frame(const PcState& state, const TerminalSize& size, std::string& out) {
    const IndexedImage raster = raster_image(state);
    const Palette palette = raster_palette(state.video.palette0);
    if (!is_bitmap_method(method_)) {
        const bool area_known = size.area.width > 0 && size.area.height > 0;
        const PixelSize cell =
            area_known ? PixelSize{size.area.width / size.cols, size.area.height / size.rows}
                       : PixelSize{};
        // The cells keep their own shadow; without this they would skip cells that text has since
        // overwritten.
        if (dirty_) cells_.invalidate();
        cells_.render(raster, palette, size.cols, size.rows, cell, bios_video_drawn_text(state),
                      out);
        return;
    }
    const BitmapPlacement place = bitmap_placement(size);
    if (place.image.width <= 0 || place.image.height <= 0) return;
    // A whole new picture first paints the terminal in colour 0, so no frame of the terminal's
    // own background shows around it; later ones paint over it in place.
    if (dirty_ || surround_palette0_ != state.video.palette0) {
        // The CSI stays open for the background colour that follows; the m closes it, and 2J then
        // erases in that colour.
        out += "\x1b[0m\x1b[?25l\x1b[";
        if (render_.truecolor) {
            append_rgb(out, palette[0], true);
        } else {
            append_ansi_colour(out, nearest_ega_colour(palette[0]), true);
        }
        out += "m\x1b[2J";
        surround_palette0_ = state.video.palette0;
    }
    append_cup(out, 0, 0);
    IndexedImage scaled;
    const bool as_is = place.image.width == raster.width && place.image.height == raster.height;
    if (!as_is) scaled = scale_image(raster, place.image.width, place.image.height);
    const IndexedImage& image = as_is ? raster : scaled;
    if (method_ == GraphicsMethod::kitty) {
        kitty_encode(image, palette, place.cells, out);
    } else {
        sixel_encode(image, palette, out);
    }
}

// A kitty image lies apart from the text, so overwriting cells does not remove it; showing_ keeps
// a second leave() from deleting again. Setting dirty_ makes the next frame repaint what text has
// replaced.
void GraphicsOutput::leave(std::string& out) {
    if (showing_ && method_ == GraphicsMethod::kitty) out += kitty_delete();
    showing_ = false;
    dirty_ = true;
}

}  // namespace tambrix
