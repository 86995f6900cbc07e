// A small program on the window front end, for looking at it by hand (under Xvfb, with a
// screenshot): a test screen with the last key's BIOS value; G shows the typical plot until a
// key, B sounds a tone, Q ends. Ctrl-C counts interrupts; closing the window ends with 1.
// Usage: window_driver [SCALE]
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/graphics_screen.h"
#include "platform/bios_video.h"
#include "platform/frontend.h"
#include "platform/pc.h"
#include "platform/window/window_frontend.h"
#include "tests/plot/typical_plot.h"

namespace {

using namespace tambrix;

int interrupts = 0;

void put_text(int row, int col, const std::string& text, uint8_t attr) {
    for (unsigned char ch : text) {
        if (col >= text_cols) break;
        pc.text_memory[(row * text_cols + col) * 2] = ch;
        pc.text_memory[(row * text_cols + col) * 2 + 1] = attr;
        ++col;
    }
}

void draw_window(int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r) put_text(r, left, std::string(right - left + 1, ' '), attr);
    const std::string h(right - left - 1, '\xCD');
    put_text(top, left, "\xC9" + h + "\xBB", attr);
    put_text(bottom, left, "\xC8" + h + "\xBC", attr);
    for (int r = top + 1; r < bottom; ++r) {
        put_text(r, left, "\xBA", attr);
        put_text(r, right, "\xBA", attr);
    }
}

void draw_screen(uint16_t last_key) {
    draw_window(0, 0, 24, 79, 0x1F);
    put_text(0, 28, " TAMBRIX window driver ", 0x1E);
    put_text(2, 4, "G plot   B tone   Q quit   Ctrl-C interrupt   Alt-Enter full screen", 0x17);
    for (int r = 10; r <= 16; ++r) put_text(r, 20, std::string(40, ' '), 0x70);
    put_text(12, 24, "\x01 A light-grey window \x10 with shadow", 0x70);
    put_text(14, 24, "\xDA\xC4\xC4\xC4\xBF  \xB0\xB1\xB2\xDB  \xE0\xE1\xE2 \xF1\xFD", 0x70);
    for (int r = 11; r <= 17; ++r) put_text(r, 60, "  ", 0x08);
    put_text(17, 22, std::string(40, ' '), 0x08);
    put_text(22, 4, "status: blinking", 0x9E);
    char line[64];
    std::snprintf(line, sizeof line, "last key: %04X   interrupts: %d ", last_key, interrupts);
    put_text(4, 4, line, 0x1F);
    bios_video_set_cursor(0, 6, 4);
    bios_video_set_cursor_shape(6, 7);
}

void on_interrupt() {
    ++interrupts;
    draw_screen(0);
}

}  // namespace

int main(int argc, char** argv) {
    WindowOptions options;
    if (argc > 1) options.scale = std::atoi(argv[1]);
    if (const int rc = window_start(options)) return rc;
    pc_set_interrupt_handler(on_interrupt);
    draw_screen(0);
    for (;;) {
        const uint16_t key = pc_wait_key();
        switch (key >> 8) {
            case 0x10: return 0;  // Q
            case 0x22: {          // G
                const std::array<uint8_t, text_memory_bytes> saved = pc.text_memory;
                draw_typical_plot();
                pc_wait_key();
                gr_set_mode(video_mode_text, 0, 0);
                pc.text_memory = saved;
                break;
            }
            case 0x30:  // B: a quarter second of 440 Hz
                pc_port_out(0x43, 0xB6);
                pc_port_out(0x42, 0x9B);
                pc_port_out(0x42, 0x0A);
                pc_port_out(0x61, 0x03);
                for (const uint64_t end = pc_clock().now_ms() + 250; pc_clock().now_ms() < end;)
                    pc_idle();
                pc_port_out(0x61, 0x00);
                break;
            default: break;
        }
        draw_screen(key);
    }
}
