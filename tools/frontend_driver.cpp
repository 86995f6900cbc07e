// A small program on the terminal front end, for the tmux tests: it shows a test screen, the
// last keys' BIOS values and the Ctrl-C count, and leaves by the way a key asks for.
//   Q return from main   X exit(3) deep down   A abort()   T uncaught exception
//   S segfault           O stack overflow      B a tone (bell)
//   P switch between waiting for keys and polling for them
//   G the graphics screen: a typical plot until a key, then the text screen as it was
//   M the same, with a bar drawn along its foot for a second of polling before the key wait
// Usage: frontend_driver [PIDFILE]
#include <sys/mman.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "frontends/terminal/terminal_frontend.h"
#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "tests/support/test_desk.h"
#include "tests/support/typical_plot.h"

namespace {

using namespace tambrix;

int interrupts = 0;
bool polling = false;
std::string history;
std::string last_key = "none";

void show_status() {
    char line[64];
    std::snprintf(line, sizeof line, "last key: %-6s", last_key.c_str());
    desk_text(4, 4, line, 0x1F);
    desk_text(5, 4, "keys: " + history + std::string(60 - history.size(), ' '), 0x1F);
    std::snprintf(line, sizeof line, "interrupts: %d", interrupts);
    desk_text(6, 4, line, 0x1F);
    desk_text(7, 4, polling ? "mode: polling" : "mode: waiting", 0x1F);
}

void draw_screen() {
    draw_test_desk(" TAMBRIX front end driver ",
                   "Q return  X exit(3)  A abort  T terminate  S segfault  O overflow  G plot");
    show_status();
    pc.video.cursor_row[0] = 9;
    pc.video.cursor_col[0] = 4;
}

void on_interrupt() {
    ++interrupts;
    show_status();
}

// The bar grows with time, as a plot drawn point by point does, while the driver polls.
void animate_bar() {
    gr_world(0);
    const uint64_t start = pc_clock().now_ms();
    int drawn = 0;
    for (;;) {
        const uint64_t ms = pc_clock().now_ms() - start;
        const int upto = ms >= 1000 ? raster_width : static_cast<int>(ms * raster_width / 1000);
        for (; drawn < upto; ++drawn) {
            gr_line(static_cast<int16_t>(drawn), 470, static_cast<int16_t>(drawn), 475, 15);
        }
        if (drawn == raster_width) return;
        pc_poll_key();
        pc_idle();
    }
}

// As the program's plots do: the text screen kept aside, the plot shown until a key, the text
// screen put back. The key that ends the plot is not one of the driver's commands.
void show_plot(bool animated) {
    static std::array<uint8_t, text_memory_bytes> saved;
    saved = pc.text_memory;
    const VideoState video = pc.video;
    draw_typical_plot();
    if (animated) animate_bar();
    pc_wait_key();
    gr_set_mode(video_mode_text, 0, 0);
    pc.text_memory = saved;
    pc.video = video;
}

[[noreturn]] void exit_deep(int depth) {
    if (depth == 0) std::exit(3);
    exit_deep(depth - 1);
}

// A real fault (not a null pointer, which the sanitizers would catch first).
void segfault() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// Not a tail call and not foldable: every frame keeps a live buffer.
int overflow(int depth) {
    if (depth < 0) return 0;
    volatile char buf[1024];
    buf[0] = static_cast<char>(depth);
    return overflow(depth + 1) + buf[0];
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = tambrix::terminal_start()) return rc;
    if (argc > 1) {
        if (FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    std::printf("held: written to stdout while the screen was up\n");
    std::fprintf(stderr, "held: written to stderr while the screen was up\n");
    pc_set_interrupt_handler(on_interrupt);
    draw_screen();
    for (;;) {
        if (polling) {
            while (!pc_poll_key()) pc_idle();
        }
        const uint16_t key = pc_wait_key();
        if (key == 0x2247 || key == 0x2267 || key == 0x324D || key == 0x326D) {  // G, g, M, m
            show_plot((key >> 8) == 0x32);
            continue;
        }
        char value[8];
        std::snprintf(value, sizeof value, "%04X", key);
        last_key = value;
        history += last_key + ' ';
        if (history.size() > 55) history.erase(0, 5);
        show_status();
        switch (key) {
            case 0x1051: return 0;                               // Q
            case 0x2D58: exit_deep(5);                           // X
            case 0x1E41: std::abort();                           // A
            case 0x1454: throw std::runtime_error("driver: T");  // T
            case 0x1F53: segfault(); break;                      // S
            case 0x184F: return overflow(0);                     // O
            case 0x1950:                                         // P
                polling = !polling;
                show_status();
                break;
            case 0x3042:  // B
                pc_sound(880);
                pc_sound(0);
                break;
            default: break;
        }
    }
}
