/*
 * Checks when GraphicsOutput sends a frame, how large it makes the bitmap and which escape
 * sequences each method uses. The output tests hand present a PC state and a time in milliseconds
 * and read the returned string, where empty means that nothing was sent. A change of the raster is
 * announced by raster_version, which the pacing test raises without touching a pixel.
 * GraphicsOutput remembers what it last showed, so the order of the calls within a test matters.
 */
#include "platform/terminal/graphics_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/kitty_encoder.h"

namespace tambrix {
namespace {

// 80 x 25 cells on 804 x 504 pixels, so a cell is not a whole number of pixels, yet the full 640 x
// 480 picture fits.
const TerminalSize xterm_size{80, 25, {804, 504}};
const std::string clear_first = "\x1b[0m\x1b[?25l\x1b[2J";

std::unique_ptr<PcState> graphics_screen() {
    auto s = std::make_unique<PcState>();
    s->video.mode = video_mode_vga;
    // Eight pixels in row 100, from x = 80 on; plane 2 alone gives colour 4.
    s->planes[2][raster_row_bytes * 100 + 10] = 0xFF;  // a short red line
    return s;
}

std::string present(GraphicsOutput& g, const PcState& s, uint64_t ms, bool before_wait,
                    const TerminalSize& size = xterm_size) {
    // A new string for each call, so the result holds the bytes of that call alone.
    std::string out;
    g.present(s, size, ms, before_wait, out);
    return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Polling at 60 Hz with the raster changing every time: ten frames a second. A key wait gets
// the latest raster at once; an unchanged raster sends nothing.
TEST(GraphicsOutput, FramesOnlyOnChangeAtMostTenASecondWhilePolling) {
    auto s = graphics_screen();
    GraphicsOutput g(GraphicsMethod::sixel, RenderOptions{});
    const std::string first = present(g, *s, 1000, false);
    EXPECT_TRUE(starts_with(first, clear_first + "\x1b[H\x1bP")) << first.substr(0, 40);
    // A key wait lifts the limit on the rate but does not force a frame when the version is
    // unchanged.
    EXPECT_EQ(present(g, *s, 1001, true), "");

    int frames = 0;
    // Polls come every 16 ms, so a gap of 100 ms ends at the seventh, after 112 ms. Counted from
    // the frame at 1000 this gives 1112, 1224 and so on to 2008, which is nine frames.
    for (uint64_t t = 1016; t < 2016; t += 16) {
        ++s->raster_version;
        const std::string out = present(g, *s, t, false);
        if (out.empty()) continue;
        ++frames;
        EXPECT_TRUE(starts_with(out, "\x1b[H\x1bP")) << "later frames paint over in place";
    }
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);

    ++s->raster_version;
    present(g, *s, 2020, true);
    EXPECT_FALSE(g.pending(*s));
    ++s->raster_version;
    // Only 10 ms after the last frame, a plain poll is held back. The change is not lost: it stays
    // pending until the key wait sends it.
    EXPECT_EQ(present(g, *s, 2030, false), "");
    EXPECT_TRUE(g.pending(*s));
    EXPECT_NE(present(g, *s, 2031, true), "");  // before a key wait: no holding back

    g.invalidate();  // a resize, Ctrl-L, an interrupt: everything again, from a cleared screen
    EXPECT_TRUE(starts_with(present(g, *s, 2040, true), clear_first));
}

TEST(GraphicsOutput, KittyImageIsDeletedOnLeaving) {
    auto s = graphics_screen();
    GraphicsOutput g(GraphicsMethod::kitty, RenderOptions{});
    std::string out;
    g.leave(out);
    EXPECT_EQ(out, "");  // nothing shown yet
    const std::string frame = present(g, *s, 0, true);
    EXPECT_TRUE(
        starts_with(frame, clear_first + "\x1b[H\x1b_Ga=T,f=24,o=z,s=640,v=480,i=1868,q=2,C=1,"));
    // The first leave added nothing to out, so the comparison below sees the output of this one
    // alone.
    g.leave(out);
    EXPECT_EQ(out, kitty_delete());
    EXPECT_TRUE(g.pending(*s));  // back in graphics mode, the picture goes out again

    GraphicsOutput sixel(GraphicsMethod::sixel, RenderOptions{});
    present(sixel, *s, 0, true);
    std::string none;
    sixel.leave(none);
    EXPECT_EQ(none, "");  // the text frame's ED 2 erases a sixel image
}

TEST(GraphicsOutput, BitmapSizeFromTheAreaTheLimitOrAGuess) {
    struct Case {
        const char* name;
        GraphicsMethod method;
        PixelSize limit;
        TerminalSize size;
        PixelSize want;
    };
    for (const Case& c : {
             Case{"xterm", GraphicsMethod::sixel, {}, xterm_size, {640, 480}},
             Case{"unknown area: 8x16 cells", GraphicsMethod::sixel, {}, {80, 25, {}}, {512, 384}},
             Case{"sixel limit", GraphicsMethod::sixel, {600, 450}, xterm_size, {600, 450}},
             Case{"kitty has no sixel limit",
                  GraphicsMethod::kitty,
                  {600, 450},
                  xterm_size,
                  {640, 480}},
         }) {
        // Each wanted size is 4:3. The sixel limit of 600 x 450 replaces 640 x 480 only when the
        // method is sixel.
        GraphicsOutput g(c.method, RenderOptions{}, c.limit);
        EXPECT_EQ(g.bitmap_size_for(c.size), c.want) << c.name;
    }
}

TEST(GraphicsOutput, CellMethodsDrawCells) {
    auto s = graphics_screen();
    struct Case {
        GraphicsMethod method;
        RenderOptions render;
        std::string glyph;
    };
    RenderOptions console;
    console.linux_console = true;
    // Block elements are U+2580-259F (UTF-8 E2 96 ..), braille from U+2800 (E2 A0 ..).
    for (const Case& c : {Case{GraphicsMethod::quad, {}, "\xe2\x96"},
                          Case{GraphicsMethod::half, console, "\xe2\x96"},
                          Case{GraphicsMethod::braille, {}, "\xe2\xa0"}}) {
        GraphicsOutput g(c.method, c.render);
        const std::string out = present(g, *s, 0, true);
        EXPECT_TRUE(starts_with(out, clear_first)) << graphics_method_name(c.method);
        EXPECT_NE(out.find(c.glyph), std::string::npos) << graphics_method_name(c.method);
        // ESC P would open a sixel image; the cell methods send text and colours only.
        EXPECT_EQ(out.find("\x1bP"), std::string::npos);
    }
}

}  // namespace
}  // namespace tambrix
