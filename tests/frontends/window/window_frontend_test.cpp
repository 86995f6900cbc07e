// The window front end on SDL's offscreen video driver, with the headless fake clock for its
// time: frames as pixels read back from the renderer, keys pushed as SDL events.
#include "frontends/window/window_frontend.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "graphics/graphics_screen.h"
#include "pc/bios_video.h"
#include "pc/pc.h"
#include "pc/raster_image.h"
#include "tests/support/machine_reset.h"
#include "tests/support/typical_plot.h"

namespace tambrix {
namespace {

struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class WindowFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("TAMBRIX_BRIGHT_BACKGROUND");
        reset_machine();
        graphics_state_reset();
    }
    void TearDown() override {
        window_stop();
        reset_machine();
    }
    void start(int scale = 1) {
        WindowOptions options;
        options.scale = scale;
        options.clock = &fake_clock();
        ASSERT_EQ(window_start(options), 0);
        pc_attach_clock(fake_clock());
    }
    // A frame is drawn at most every 16 ms: each present here comes later than that.
    static void present() {
        fake_clock().ms += 20;
        pc_present();
    }
    static Picture picture() {
        Picture p;
        EXPECT_TRUE(window_read_pixels(p.pixels, p.width, p.height));
        return p;
    }
    static void put(int row, int col, uint8_t ch, uint8_t attr) {
        pc.text_memory[(row * text_cols + col) * 2] = ch;
        pc.text_memory[(row * text_cols + col) * 2 + 1] = attr;
    }
    static void push_key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

TEST_F(WindowFrontendTest, TextScreenAtFourToThreeInTheFontsDots) {
    start(1);
    bios_video_set_cursor_shape(0x20, 0);
    put(0, 0, 0xDB, 0x0E);  // a yellow block
    put(0, 1, 0xC4, 0x0F);  // a line-drawing line: through the ninth dot into the next cell
    put(0, 2, 0xC4, 0x0F);
    present();
    const Picture p = picture();
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 540);
    // 400 lines over 540 rows: row 0 is line 0; the block's nine dots, then the line's cell.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(p.at(x, 0), 0xFFFF55u) << x;
    EXPECT_EQ(p.at(9, 0), 0x000000u);
    // The box line is line 7 of its cell, shared by rows 9 ([6.67, 7.41) of the lines) and 10
    // ([7.41, 8.15)). Row 10 is 0.59 of line 7 and 0.15 of line 8: 205/256 of white, CCh, all
    // along the two cells and the ninth dots between them.
    const int row = 10;
    for (int x = 9; x < 27; ++x) EXPECT_EQ(p.at(x, row), 0xCCCCCCu) << x;
    EXPECT_EQ(p.at(27, row), 0x000000u);
}

TEST_F(WindowFrontendTest, BlinkingTextChangesOnlyWithItsPhase) {
    start(1);
    bios_video_set_cursor_shape(0x20, 0);
    put(3, 3, 0xDB, 0x9E);  // a blinking yellow block on blue
    present();              // t = 20: on
    const long frames = window_frames_drawn();
    EXPECT_EQ(picture().at(3 * 9, 3 * 16 * 540 / 400 + 2), 0xFFFF55u);
    present();  // t = 40: nothing changed, nothing drawn
    EXPECT_EQ(window_frames_drawn(), frames);
    fake_clock().ms = 230;  // past 16 frames at 70 Hz: the text's off phase
    present();
    EXPECT_EQ(window_frames_drawn(), frames + 1);
    EXPECT_EQ(picture().at(3 * 9, 3 * 16 * 540 / 400 + 2), 0x0000AAu);
    fake_clock().ms = 460;
    present();
    EXPECT_EQ(picture().at(3 * 9, 3 * 16 * 540 / 400 + 2), 0xFFFF55u);
}

TEST_F(WindowFrontendTest, BrightBackgroundsInsteadOfBlinkWhenAsked) {
    setenv("TAMBRIX_BRIGHT_BACKGROUND", "1", 1);
    start(1);
    bios_video_set_cursor_shape(0x20, 0);
    put(3, 3, ' ', 0x9E);  // light blue, steady
    present();
    const long frames = window_frames_drawn();
    EXPECT_EQ(picture().at(3 * 9, 3 * 16 * 540 / 400 + 2), 0x5555FFu);
    fake_clock().ms = 230;
    present();
    EXPECT_EQ(window_frames_drawn(), frames);  // nothing blinks, nothing to draw
}

// (The way back needs a window manager; the offscreen driver keeps the full size.)
TEST_F(WindowFrontendTest, AltEnterSwitchesToTheFullScreen) {
    start(1);
    present();
    EXPECT_EQ(picture().width, 720);
    push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    push_key(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
    EXPECT_EQ(pc_wait_key(), 0x1E61);  // Alt-Enter is no key of the PC's here
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    present();
    const Picture p = picture();
    EXPECT_EQ(p.width, mode.w);
    EXPECT_EQ(p.height, mode.h);
}

TEST_F(WindowFrontendTest, FramesAtMostEvery16MsAndTheLastOneNotLost) {
    start(1);
    present();
    const long frames = window_frames_drawn();
    put(0, 0, 'x', 0x07);
    fake_clock().ms += 5;
    pc_present();  // too soon: held back
    EXPECT_EQ(window_frames_drawn(), frames);
    fake_clock().ms += 20;
    pc_poll_key();  // the poll after its time draws it
    EXPECT_EQ(window_frames_drawn(), frames + 1);
}

// Each window pixel of a picture spread over w x h at (x0, y0) is the mix of the raster dots it
// covers, by the share of its area each covers; counts the pixels more than 2 off in a channel.
int pixels_off_the_area_mix(const Picture& p, int x0, int y0, int w, int h,
                            const IndexedImage& image, const Palette& palette) {
    auto shares = [](int i, int out, int source) {
        // Dots [i * source / out, (i + 1) * source / out) and how much of pixel i each covers.
        std::vector<std::pair<int, double>> s;
        const double from = static_cast<double>(i) * source / out;
        const double to = static_cast<double>(i + 1) * source / out;
        for (int d = static_cast<int>(from); d < to && d < source; ++d) {
            const double part = std::min<double>(d + 1, to) - std::max<double>(d, from);
            if (part > 1e-9) s.push_back({d, part / (to - from)});
        }
        return s;
    };
    std::vector<std::vector<std::pair<int, double>>> columns;
    for (int x = 0; x < w; ++x) columns.push_back(shares(x, w, image.width));
    int off = 0;
    for (int y = 0; y < h; ++y) {
        const auto ys = shares(y, h, image.height);
        for (int x = 0; x < w; ++x) {
            const auto& xs = columns[x];
            double r = 0, g = 0, b = 0;
            for (const auto& [dy, wy] : ys) {
                for (const auto& [dx, wx] : xs) {
                    const Rgb c = palette[image.at(dx, dy)];
                    r += c.r * wx * wy;
                    g += c.g * wx * wy;
                    b += c.b * wx * wy;
                }
            }
            const uint32_t got = p.at(x0 + x, y0 + y);
            const double channels[3][2] = {{r, static_cast<double>(got >> 16 & 0xFF)},
                                           {g, static_cast<double>(got >> 8 & 0xFF)},
                                           {b, static_cast<double>(got & 0xFF)}};
            bool bad = false;
            for (const auto& c : channels) bad = bad || std::abs(c[0] - c[1]) > 2;
            if (bad && ++off <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    return off;
}

// The bounding box of the pixels of one colour.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool operator==(const Box&) const = default;
};
Box box_of(const Picture& p, uint32_t colour) {
    Box b;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != colour) continue;
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        }
    }
    return b;
}

// The plot fills the rectangle the text screen fills (a 720 x 540 window: all of it), each
// pixel the mix of the dots it covers, so the picture does not jump at a switch.
TEST_F(WindowFrontendTest, GraphicsFrameFillsTheTextScreensRectangle) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        reset_machine();
        graphics_state_reset();
        start(scale);
        bios_video_set_cursor_shape(0x20, 0);
        for (int r = 0; r < text_rows; ++r) {
            for (int c = 0; c < text_cols; ++c) put(r, c, ' ', 0x10);  // all blue
        }
        present();
        const Box text_box = box_of(picture(), 0x0000AA);

        draw_typical_plot();
        bios_video_set_palette(0, 0x01);  // a blue background
        present();
        const Picture p = picture();
        ASSERT_EQ(p.width, 720 * scale);
        ASSERT_EQ(p.height, 540 * scale);
        EXPECT_EQ(box_of(p, 0x0000AA), text_box);
        EXPECT_EQ(text_box, (Box{0, 0, 720 * scale - 1, 540 * scale - 1}));
        EXPECT_EQ(pixels_off_the_area_mix(p, 0, 0, p.width, p.height, raster_image(pc),
                                          raster_palette(0x01)),
                  0);
        window_stop();
    }
}

TEST_F(WindowFrontendTest, KeysArriveAsBiosValues) {
    start(1);
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint16_t mod;
        uint16_t bios;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 0x1E01},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LALT, 0x1E00},
        {SDL_SCANCODE_L, SDLK_l, KMOD_NONE, 0x266C},
        {SDL_SCANCODE_L, SDLK_l, KMOD_RSHIFT, 0x264C},
        {SDL_SCANCODE_L, SDLK_l, KMOD_RCTRL, 0x260C},
        {SDL_SCANCODE_L, SDLK_l, KMOD_RALT, 0x2600},
        {SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS, 0x1051},                // Caps Lock shifts letters
        {SDL_SCANCODE_Q, SDLK_q, KMOD_CAPS | KMOD_LSHIFT, 0x1071},  // ... and Shift undoes it
        {SDL_SCANCODE_1, SDLK_1, KMOD_CAPS, 0x0231},                // ... but not digits
        {SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, 0x2C7A},                // a German keyboard's Z
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F2, SDLK_F2, KMOD_NONE, 0x3C00},
        {SDL_SCANCODE_F3, SDLK_F3, KMOD_NONE, 0x3D00},
        {SDL_SCANCODE_F4, SDLK_F4, KMOD_NONE, 0x3E00},
        {SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, 0x3F00},
        {SDL_SCANCODE_F6, SDLK_F6, KMOD_NONE, 0x4000},
        {SDL_SCANCODE_F7, SDLK_F7, KMOD_NONE, 0x4100},
        {SDL_SCANCODE_F8, SDLK_F8, KMOD_NONE, 0x4200},
        {SDL_SCANCODE_F9, SDLK_F9, KMOD_NONE, 0x4300},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT, 0x5D00},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, 0x5E00},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, 0x6800},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, 0x5000},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0x4B00},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, 0x4D00},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, 0x7400},
        {SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, 0x4700},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, 0x1C0A},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0x3920},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, KMOD_NONE, 0x342E},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, 0x353F},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 0x4800},    // Num Lock off: Up
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, 0x4838},     // on: the digit
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LSHIFT, 0x4838},  // Shift turns it round
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, 0x4C35},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 0x5230},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 0x532E},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, 0x5300},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, 0x4E2B},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, 0x4A2D},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NONE, 0x372A},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, 0x352F},
    };
    for (const Case& c : cases) {
        push_key(c.scancode, c.sym, c.mod);
        const uint16_t key = pc_wait_key();
        EXPECT_EQ(key, c.bios) << SDL_GetScancodeName(c.scancode) << " mod " << std::hex << c.mod
                               << ": got " << key;
        EXPECT_FALSE(pc_key_waiting());
    }
    // Keys the PC does not have, and Alt-Enter (full screen), give nothing; the next key does.
    push_key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE);
    push_key(SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE);
    push_key(SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL);
    push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    push_key(SDL_SCANCODE_B, SDLK_b, KMOD_NONE);
    EXPECT_EQ(pc_wait_key(), 0x3062);
    EXPECT_FALSE(pc_key_waiting());
}

// A paste typed in by a tool goes on arriving after the program stopped reading it: the keys
// queued and those that follow without a pause go; a key after a pause is the person's.
TEST_F(WindowFrontendTest, ForgettingTypedKeysTakesTheRestOfAPasteStillArriving) {
    start(1);
    for (int i = 0; i < 300; ++i) push_key(SDL_SCANCODE_1, SDLK_1, KMOD_NONE);
    fake_clock().ms += 1;
    EXPECT_TRUE(pc_poll_key());
    push_key(SDL_SCANCODE_2, SDLK_2, KMOD_NONE);  // queued, not yet looked at
    pc_forget_typed_keys();
    EXPECT_FALSE(pc_key_waiting());
    for (int i = 0; i < 5; ++i) {
        fake_clock().ms += 30;
        push_key(SDL_SCANCODE_3, SDLK_3, KMOD_NONE);
        EXPECT_FALSE(pc_poll_key()) << "key " << i << " of the paste's rest";
    }
    fake_clock().ms += 250;
    push_key(SDL_SCANCODE_Q, SDLK_q, KMOD_NONE);
    EXPECT_EQ(pc_wait_key(), 0x1071);
    push_key(SDL_SCANCODE_4, SDLK_4, KMOD_NONE);  // typing goes on as before
    EXPECT_EQ(pc_wait_key(), 0x0534);
}

int interrupts = 0;
void count_interrupt() { ++interrupts; }

TEST_F(WindowFrontendTest, CtrlCCtrlBreakAndSigintRaiseTheInterrupt) {
    start(1);
    interrupts = 0;
    ASSERT_EQ(pc_set_interrupt_handler(count_interrupt), 0);
    push_key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    fake_clock().ms += 1;
    EXPECT_FALSE(pc_poll_key());  // the handler ran; no key reached the buffer
    EXPECT_EQ(interrupts, 1);
    push_key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL);
    push_key(SDL_SCANCODE_X, SDLK_x, KMOD_NONE);
    EXPECT_EQ(pc_wait_key(), 0x2D78);  // the interrupt first, then the key after it
    EXPECT_EQ(interrupts, 2);
    std::raise(SIGINT);  // Ctrl-C in the terminal the window was started from
    fake_clock().ms += 1;
    pc_poll_key();
    EXPECT_EQ(interrupts, 3);
    // A blocking wait returns for an interrupt too.
    push_key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    push_key(SDL_SCANCODE_Y, SDLK_y, KMOD_NONE);
    EXPECT_EQ(pc_wait_key(), 0x1579);
    EXPECT_EQ(interrupts, 4);
}

// In the child of a death test: the mode the program left the screen in, as it exits.
void report_mode() { std::fprintf(stderr, "mode %d at exit\n", pc.video.mode); }

TEST_F(WindowFrontendTest, ClosingTheWindowEndsTheRunInTextModeWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto close_with = [this](Uint32 type) {
        start(1);
        bios_video_set_mode(video_mode_vga);
        std::atexit(report_mode);
        SDL_Event event{};
        event.type = type;
        if (type == SDL_WINDOWEVENT) event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
        pc_wait_key();
    };
    EXPECT_EXIT(close_with(SDL_QUIT), testing::ExitedWithCode(1), "mode 3 at exit");
    EXPECT_EXIT(close_with(SDL_WINDOWEVENT), testing::ExitedWithCode(1), "mode 3 at exit");
    EXPECT_EXIT(
        {
            start(1);
            std::atexit(report_mode);
            std::raise(SIGTERM);
            fake_clock().ms += 1;
            pc_poll_key();
        },
        testing::ExitedWithCode(1), "mode 3 at exit");
}

// The closing lines, where no terminal shows them: on a text screen of their own until a key,
// which the PC never sees; closing the window ends the showing as well, without ending the
// process a second time.
TEST_F(WindowFrontendTest, ClosingLinesShowUntilAKey) {
    start(1);
    bios_video_set_mode(video_mode_vga);  // the histogram was the last screen
    auto lit_in_row = [](const Picture& p, int text_row) {
        int lit = 0;  // 25 rows of 16 lines over 540 pixel rows
        for (int y = text_row * 540 / 25; y < (text_row + 1) * 540 / 25; ++y) {
            for (int x = 0; x < p.width; ++x) lit += p.at(x, y) != 0;
        }
        return lit;
    };
    push_key(SDL_SCANCODE_SPACE, SDLK_SPACE, 0);
    window_show_closing_lines("\n\nREMINDER(S) :\n\tTAMBRIX\np-value: 0.250000 (...)\n");
    const Picture p = picture();
    EXPECT_EQ(lit_in_row(p, 0), 0);
    EXPECT_EQ(lit_in_row(p, 1), 0);
    EXPECT_GT(lit_in_row(p, 2), 0);  // REMINDER(S)
    EXPECT_GT(lit_in_row(p, 4), 0);  // the p-value
    EXPECT_EQ(lit_in_row(p, 5), 0);
    EXPECT_GT(lit_in_row(p, 24), 0);  // what ends it
    // The tab puts TAMBRIX at column 8: nothing lit left of it.
    for (int y = 3 * 540 / 25; y < 4 * 540 / 25; ++y) {
        for (int x = 0; x < 8 * 9; ++x) ASSERT_EQ(p.at(x, y), 0u) << x << "," << y;
    }
    EXPECT_FALSE(pc_key_waiting());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window_show_closing_lines("more\n");       // returns: the window is being closed
    EXPECT_EQ(pc.video.mode, video_mode_vga);  // the PC itself untouched
}

TEST_F(WindowFrontendTest, SpeakerSoundsOrStaysSilentWithoutAnError) {
    // SDL's dummy device plays; a driver that is not there, and ALSA with a device that is not
    // there (whose library would complain on stderr), are silent.
    setenv("AUDIODEV", "tambrix-no-such-device", 1);
    for (const char* driver : {"dummy", "no-such-audio", "alsa"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        start(1);
        testing::internal::CaptureStderr();
        pc_port_out(0x43, 0xB6);
        pc_port_out(0x42, 0x52);  // 1193180 / 2386: 500 Hz
        pc_port_out(0x42, 0x09);
        pc_port_out(0x61, 0x03);
        EXPECT_EQ(pc.speaker.sounding_hz, 500);
        // The tone reached SDL: the dummy driver opened a device for it.
        if (std::string(driver) == "dummy") {
            EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        }
        pc_port_out(0x61, 0x00);
        push_key(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
        EXPECT_EQ(pc_wait_key(), 0x1E61);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        window_stop();
    }
    unsetenv("AUDIODEV");
}

TEST_F(WindowFrontendTest, WithoutADisplayItSaysWhyAndReturnsTwo) {
    setenv("SDL_VIDEODRIVER", "no-such-video", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(window_start({}), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tambrix: cannot open a window: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

// Where no desktop answers, SDL's drivers that show nothing are not taken for a window: the
// message names the display tried, on one line.
TEST_F(WindowFrontendTest, NoWindowOpensUnseenWhereNoDesktopAnswers) {
    struct Case {
        const char* display;  // null: unset
        const char* message;
    };
    const Case cases[] = {
        {":7391", "tambrix: cannot open a window: display \":7391\": "},
        {nullptr,
         "tambrix: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not "
         "set)\n"},
        {"", "tambrix: cannot open a window: no display"},
    };
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "(unset)");
        if (c.display) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_start({}), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

}  // namespace
}  // namespace tambrix
