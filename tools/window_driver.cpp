// A small program on the window front end, for looking at it by hand (under Xvfb, with a
// screenshot): a test screen with the last key's BIOS value; G shows the typical plot until a
// key, B sounds a tone, Q ends. Ctrl-C counts interrupts; closing the window ends with 1.
// Usage: window_driver [SCALE]
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/window/window_frontend.h"
#include "graphics/graphics_screen.h"
#include "pc/bios_video.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "tests/support/test_desk.h"
#include "tests/support/typical_plot.h"

namespace {

using namespace tambrix;

int interrupts = 0;

void draw_screen(uint16_t last_key) {
    draw_test_desk(" TAMBRIX window driver ",
                   "G plot   B tone   Q quit   Ctrl-C interrupt   Alt-Enter full screen");
    char line[64];
    std::snprintf(line, sizeof line, "last key: %04X   interrupts: %d ", last_key, interrupts);
    desk_text(4, 4, line, 0x1F);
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
