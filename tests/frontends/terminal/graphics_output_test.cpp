#include "frontends/terminal/graphics_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontends/terminal/kitty_encoder.h"
#include "tests/frontends/terminal/vterm_oracle.h"

namespace tambrix {
namespace {

const TerminalSize xterm_size{80, 25, {804, 504}};
// The terminal painted in colour 0 (black, by default) before a whole new picture.
const std::string clear_first = "\x1b[0m\x1b[?25l\x1b[40m\x1b[2J";
const std::string xterm_sixel_at = "\x1b[1;1H";  // where the text screen is

std::unique_ptr<PcState> graphics_screen() {
    auto s = std::make_unique<PcState>();
    s->video.mode = video_mode_vga;
    s->planes[2][raster_row_bytes * 100 + 10] = 0xFF;  // a short red line
    return s;
}

std::string present(GraphicsOutput& g, const PcState& s, uint64_t ms, bool before_wait,
                    const TerminalSize& size = xterm_size) {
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
    EXPECT_TRUE(starts_with(first, clear_first + xterm_sixel_at + "\x1bP")) << first.substr(0, 40);
    EXPECT_EQ(present(g, *s, 1001, true), "");

    int frames = 0;
    for (uint64_t t = 1016; t < 2016; t += 16) {
        ++s->raster_version;
        const std::string out = present(g, *s, t, false);
        if (out.empty()) continue;
        ++frames;
        EXPECT_TRUE(starts_with(out, xterm_sixel_at + "\x1bP"))
            << "later frames paint over in place";
    }
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);

    ++s->raster_version;
    present(g, *s, 2020, true);
    EXPECT_FALSE(g.pending(*s));
    ++s->raster_version;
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
    // 10 x 20 cells: 64 x 24 of them are 4:3 above the bottom row; kitty scales 640 x 480 to them.
    EXPECT_TRUE(starts_with(frame, clear_first +
                                       "\x1b[1;1H\x1b_Ga=T,f=24,o=z,s=640,v=480,c=64,r=24,i=1868,"
                                       "q=2,C=1,"))
        << frame.substr(0, 80);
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
        GraphicsOutput g(c.method, RenderOptions{}, c.limit);
        EXPECT_EQ(g.bitmap_size_for(c.size), c.want) << c.name;
    }
}

// Bitmaps sit at the top left, where the text screen is, and above the bottom row.
TEST(GraphicsOutput, BitmapsAreWhereTheTextScreenIs) {
    struct Case {
        const char* name;
        GraphicsMethod method;
        TerminalSize size;
        BitmapPlacement want;
    };
    for (const Case& c : {
             Case{"xterm", GraphicsMethod::sixel, xterm_size, {{640, 480}, {}}},
             // 1200 x 800: all of the 780 pixels above the bottom row.
             Case{"large xterm", GraphicsMethod::sixel, {120, 40, {1200, 800}}, {{1040, 780}, {}}},
             Case{"sixel, area unknown", GraphicsMethod::sixel, {80, 25, {}}, {{512, 384}, {}}},
             // kitty 0.26's 9 x 20 cells: 71 x 24 of them, 639 x 480 pixels.
             Case{"kitty", GraphicsMethod::kitty, {80, 25, {720, 500}}, {{639, 480}, {71, 24}}},
             Case{"large kitty",
                  GraphicsMethod::kitty,
                  {120, 40, {1080, 800}},
                  {{640, 480}, {116, 39}}},
             Case{"small kitty: scaled down here",
                  GraphicsMethod::kitty,
                  {80, 25, {480, 300}},
                  {{384, 288}, {64, 24}}},
             Case{"kitty, area unknown",
                  GraphicsMethod::kitty,
                  {80, 25, {}},
                  {{640, 480}, {64, 24}}},
             Case{"tall kitty: width decides",
                  GraphicsMethod::kitty,
                  {80, 50, {720, 1000}},
                  {{640, 480}, {80, 27}}},
         }) {
        GraphicsOutput g(c.method, RenderOptions{});
        EXPECT_EQ(g.bitmap_placement(c.size), c.want) << c.name;
    }
}

// The whole terminal takes the screen's colour 0, so no frame of the terminal's own background
// shows around the picture; a palette change paints it again.
TEST(GraphicsOutput, TerminalIsPaintedInTheScreensBackground) {
    struct Case {
        GraphicsMethod method;
        bool truecolor;
        uint8_t palette0;
        const char* paint;
        int ansi;  // the background libvterm shows, -1 for RGB 0x0000AA
    };
    for (const Case& c : {Case{GraphicsMethod::sixel, false, 0, "\x1b[40m", 0},
                          Case{GraphicsMethod::sixel, false, 0x01, "\x1b[44m", 4},
                          Case{GraphicsMethod::kitty, false, 0x3F, "\x1b[107m", 15},
                          Case{GraphicsMethod::kitty, true, 0x01, "\x1b[48;2;0;0;170m", -1}}) {
        SCOPED_TRACE(c.paint);
        auto s = graphics_screen();
        s->video.palette0 = c.palette0;
        GraphicsOutput g(c.method, RenderOptions{.truecolor = c.truecolor});
        const std::string out = present(g, *s, 0, true);
        EXPECT_TRUE(starts_with(out, std::string("\x1b[0m\x1b[?25l") + c.paint + "\x1b[2J"));
        VtermOracle vt;
        vt.write(out);
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < 80; ++col) {
                const VTermScreenCell cell = vt.cell(r, col);
                if (c.ansi >= 0) {
                    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg)) << r << "," << col;
                    ASSERT_EQ(cell.bg.indexed.idx, c.ansi) << r << "," << col;
                } else {
                    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&cell.bg)) << r << "," << col;
                    ASSERT_EQ(cell.bg.rgb.blue, 0xAA);
                }
            }
        }
        ++s->raster_version;
        EXPECT_TRUE(starts_with(present(g, *s, 1000, true), "\x1b[1;")) << "painted once";
        s->video.palette0 = 0x02;
        ++s->raster_version;
        EXPECT_TRUE(starts_with(present(g, *s, 2000, true), "\x1b[0m\x1b[?25l\x1b["));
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
        EXPECT_EQ(out.find("\x1bP"), std::string::npos);
    }
}

}  // namespace
}  // namespace tambrix
