#include "plots/plot_pause.h"

#include "graphics/graphics_screen.h"
#include "hardcopy/printer_channel.h"
#include "hardcopy/screen_picture.h"
#include "pc/frontend.h"
#include "stats/series_store.h"
#include "textwin/screen.h"

namespace tambrix {

int16_t last_scan = 0;
uint16_t (*plot_pause_key)() = kbd_read_key;

namespace {

// Scan codes of the pause's keys.
constexpr int16_t scan_e = 0x12, scan_o = 0x18, scan_g = 0x22, scan_l = 0x26;
constexpr int16_t scan_f7 = 0x41, scan_f8 = 0x42, scan_f9 = 0x43, scan_f10 = 0x44;

}  // namespace

void plot_pause_reset() {
    last_scan = 0;
    plot_pause_key = kbd_read_key;
}

void plot_pause() {
    const uint16_t key = plot_pause_key();
    last_scan = static_cast<int16_t>(key >> 8);
    // A failed or interrupted print ends the pause like any other key: its status is not shown.
    switch (last_scan) {
        case scan_l:
        case scan_f10:
            prt_select_laser();
            prt_hardcopy(3, 3, 80, 20, 0, 1, 0);
            break;
        case scan_g:
        case scan_f9:
            prt_select_dot_matrix();
            prt_hardcopy(1, 1, 0, 0, 0, 1, 0);
            break;
        case scan_e:
        case scan_f8:
            prt_select_dot_matrix();
            prt_hardcopy(0, 1, 0, 0, 0, 1, 0);
            break;
        case scan_o:
        case scan_f7: save_screen_picture(); break;
        default: break;
    }
    // Keys pressed during a print do not carry over to the next pause, those the front end still
    // holds included: a paced poll right after the print's own polls would not ask it for them.
    while (pc_poll_key_unpaced()) kbd_read_key();
    if (series_store.interactive == 1) gr_set_mode(3, 0, 0);
}

}  // namespace tambrix
