/*
 * Keeps the one shared graphics state and turns requests into BIOS calls, pixels and character
 * cells. Mode, viewport, window, world switch and pen are stored in graphics_state, and the raster
 * routines read it back for clipping and mapping. The driver must be installed before drawing, and
 * the viewport set before the window, because the scale factors are worked out from the viewport
 * present at that moment. Solid lines go to gr_line and dashed lines point by point to gr_point,
 * while text goes to the text screen routines and ignores the world window and clip rectangle.
 */
#include "graphics/graphics_screen.h"

#include <cmath>
#include <cstdlib>

#include "pc/interrupt.h"
#include "textwin/screen.h"

namespace tambrix {

constinit GraphicsState graphics_state{};

// The fresh value also clears the driver's function pointers, so gr_init_driver must run again
// before anything can be drawn.
void graphics_state_reset() { graphics_state = GraphicsState{}; }

namespace {

constexpr int16_t mode_vga = 18;
constexpr int vga_columns = 80;

int16_t video_bios(uint8_t ah, uint8_t al, uint8_t bh = 0, uint8_t bl = 0,
                   RegisterBlock* result = nullptr) {
    RegisterBlock in{};
    in.ah = ah;
    in.al = al;
    in.bh = bh;
    in.bl = bl;
    RegisterBlock out{};
    const int16_t status = sys_interrupt(0x10, &in, &out);
    if (result) *result = out;
    return status;
}

float scale_factor(int16_t view1, int16_t view2, int16_t win1, int16_t win2) {
    const int32_t pixels = int32_t{view2} - view1;
    const int32_t units = int32_t{win2} - win1;
    // A window of no extent would divide by zero; with factor 0 each coordinate lands on view1. A
    // reversed window gives a negative factor and flips the axis: viewport 0..400 with window
    // 100..0 gives -4, so 25 maps to (25 - 100) * -4 = 300.
    if (units == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(pixels) / static_cast<double>(units));
}

// The product is formed in double from the float factor, cut toward zero, and only its low
// 16 bits are kept, so a window far outside the viewport wraps as the PC's 16-bit maths did.
int16_t world_to_pixel_axis(int16_t w, int16_t win1, float scale, int16_t view1) {
    const double product = static_cast<double>(int32_t{w} - win1) * static_cast<double>(scale);
    const int64_t cut = static_cast<int64_t>(product);  // |product| < 2^33: always representable
    // The detour through uint16_t keeps the low 16 bits: with factor 4 and both origins 0, world
    // 10000 gives 40000, which becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(cut + view1));
}

}  // namespace

void gr_init_driver() {
    RasterDriver& d = graphics_state.driver;
    d.put_pixel = planar_put_pixel;
    d.vspan = planar_vspan;
    d.hspan = planar_hspan;
    d.pixel_offset = planar_pixel_offset;
    d.screen_segment = 0xA000;
    d.bytes_per_row = 80;
}

// The return value is 0 in every case; a caller learns whether the mode was entered from
// current_mode, which keeps its old value when a mode other than 18 is refused.
int16_t gr_set_mode(int16_t mode, int16_t /*border: no border in mode 18*/, int16_t background) {
    GraphicsState& g = graphics_state;
    const int16_t status = video_bios(0x00, static_cast<uint8_t>(mode));
    if (mode == mode_vga) {
        g.current_mode = mode_vga;
        // The background goes into palette register 0, whose values have six bits. Outside 0..63,
        // -1 for instance, the palette is left as the mode set made it.
        if (background >= 0 && background <= 63) {
            video_bios(0x10, 0x00, static_cast<uint8_t>(background), 0);
        }
    } else if (mode < 4 || mode == 7) {
        if (status == 0) g.current_mode = mode;
    } else if (status == 0) {
        // A mode the PC cannot show is refused without carry; record only what it entered.
        RegisterBlock out{};
        video_bios(0x0F, 0, 0, 0, &out);
        if (out.al == mode) g.current_mode = mode;
    }
    return 0;
}

// The clip rectangle follows the viewport, but clip_on is not touched. The scale factors are not
// recomputed here, so gr_window must be called again after a viewport change.
void gr_viewport(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    GraphicsState& g = graphics_state;
    g.view_x1 = g.clip_x1 = x1;
    g.view_y1 = g.clip_y1 = y1;
    g.view_x2 = g.clip_x2 = x2;
    g.view_y2 = g.clip_y2 = y2;
}

void gr_window(int16_t wx1, int16_t wy1, int16_t wx2, int16_t wy2) {
    GraphicsState& g = graphics_state;
    g.win_x1 = wx1;
    g.win_y1 = wy1;
    g.win_x2 = wx2;
    g.win_y2 = wy2;
    g.scale_x = scale_factor(g.view_x1, g.view_x2, wx1, wx2);
    g.scale_y = scale_factor(g.view_y1, g.view_y2, wy1, wy2);
}

// World mode forces clipping on and puts the earlier setting back when it ends: with clip_on 0,
// switching on saves 0 and sets 1, and switching off restores 0. Switching off when nothing was
// ever saved leaves clip_on alone, which is what the -1 marks.
void gr_world(int16_t on) {
    GraphicsState& g = graphics_state;
    if (on) {
        g.world_on = 1;
        g.saved_clip_on = g.clip_on;
        g.clip_on = 1;
    } else {
        g.world_on = 0;
        if (g.saved_clip_on != -1) g.clip_on = g.saved_clip_on;
    }
}

// Maps whether or not world_on is set; callers test the switch. The inputs are copies, so px and
// py may point at the caller's own wx and wy.
void gr_world_to_pixel(int16_t wx, int16_t wy, int16_t* px, int16_t* py) {
    const GraphicsState& g = graphics_state;
    *px = world_to_pixel_axis(wx, g.win_x1, g.scale_x, g.view_x1);
    *py = world_to_pixel_axis(wy, g.win_y1, g.scale_y, g.view_y1);
}

void gr_moveto(int16_t x, int16_t y) {
    graphics_state.pen_x = x;
    graphics_state.pen_y = y;
}

// The pen is handed over unmapped because gr_line maps both ends itself. It moves only after the
// line is drawn, since the old position is the line's other end.
void gr_lineto(int16_t x, int16_t y, int16_t colour) {
    gr_line(x, y, graphics_state.pen_x, graphics_state.pen_y, colour);
    gr_moveto(x, y);
}

// Walks the line one major step at a time and returns the number of positions visited, gaps
// included: the longer distance plus 1, or 1 for a single point.
int16_t gr_dashed_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    GraphicsState& g = graphics_state;
    const int16_t world = g.world_on;
    if (world) {
        gr_world_to_pixel(x1, y1, &x1, &y1);
        gr_world_to_pixel(x2, y2, &x2, &y2);
        // gr_point maps again while world_on is set, so mapped ends would be transformed twice.
        // The switch is put back before returning.
        g.world_on = 0;  // the pixels below are plotted as they are
    }
    const int adx = std::abs(x2 - x1);
    const int ady = std::abs(y2 - y1);
    int count = 1;
    if (adx == 0 && ady == 0) {
        gr_point(x1, y1, colour);
    } else {
        const int xstep = x1 > x2 ? -1 : 1;
        const int ystep = y1 > y2 ? -1 : 1;
        int x = x1, y = y1;
        gr_point(x1, y1, colour);
        // The major axis moves every step and reaches its end after exactly its distance; the
        // error terms are the ones that make the minor axis arrive there at the same step.
        const bool x_major = ady <= adx;
        const int major = x_major ? adx : ady;
        // The divisor is the longer distance, which cannot be 0 here because the single point was
        // handled above.
        const int add = x_major ? ady % adx : adx % ady;
        const bool diagonal = adx == ady;
        // On a diagonal add is 0, so error stays 1 above threshold 0 and the minor axis moves
        // every step. Otherwise, for distances 5 and 2, error starts at 2 and runs 4, 6, 3, 5, 7:
        // it exceeds 5 at the second and fifth steps, giving the two minor moves needed.
        const int threshold = diagonal ? 0 : major;
        int error = diagonal ? 1 : major / 2;
        for (int i = 0; i < major; ++i) {
            error += add;
            const bool minor_step = error > threshold;
            if (minor_step) error -= threshold;
            if (x_major) {
                if (minor_step) y += ystep;
                x += xstep;
            } else {
                if (minor_step) x += xstep;
                y += ystep;
            }
            // Positions are numbered from 0 at the start point, and every fourth one after it is
            // left blank: 0 to 3 are drawn, 4 is a gap, 5 to 7 are drawn, 8 is a gap.
            if (count % 4 != 0) gr_point(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
            ++count;
        }
    }
    g.world_on = world;
    return static_cast<int16_t>(count);
}

int16_t gr_text(const char* text, int16_t colour, int16_t column, int16_t row) {
    int16_t mode = 0, columns = 0, page = 0;
    scr_get_mode(&mode, &columns, &page);
    // Mode 18 is taken as 80 columns whatever the query reports; other modes use the reported
    // width.
    const int width = mode == mode_vga ? vga_columns : columns;
    // Text is cut at the right edge and never wraps. Characters left of column 0 are consumed
    // without being shown: "ABCD" at column -2 puts C in column 0.
    for (int i = 0; column + i < width && text[i] != '\0'; ++i) {
        if (column + i < 0) continue;  // left of the screen: nowhere to put it
        scr_set_cursor(row, static_cast<int16_t>(column + i));
        scr_teletype(static_cast<uint8_t>(text[i]), colour);
    }
    return 0;
}

}  // namespace tambrix
