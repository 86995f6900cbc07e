/*
 * Prints the screen upright as a sequence of PCL raster rows. dump_laser checks its arguments,
 * takes one buffer, sets the resolution, sends the blank rows of the top margin, then alternates
 * build_row and pcl_raster_row for each screen row. Copies, restore and eject follow only when the
 * whole image went out. An Esc is kept apart from a channel failure, because after an Esc the
 * printer still has to be told to finish the page.
 */
#include "hardcopy/laser_dump.h"

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "hardcopy/printer_channel.h"
#include "pc/pc.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

// One screen row into the buffer behind the margin; false when Esc came first. *n is the
// count of bytes up to the last one holding a dot (0 for an empty row).
bool build_row(int16_t y, int16_t margin_bytes, uint8_t* buffer, int16_t* n, int16_t* last_key) {
    // Clears the margin bytes as well as the image, including the byte that the blank rows used as
    // scratch space.
    gr_fill_bytes(laser_buffer_bytes, 0, buffer);
    int16_t last = 0;
    for (int i = 0; i < laser_image_bytes; ++i) {
        for (int k = 0; k < 8; ++k) {
            if (prt_poll_abort(last_key)) return false;
            if (gr_read_pixel(static_cast<int16_t>(8 * i + k), y) != 0) {
                buffer[margin_bytes + i] |= 0x80 >> k;
                // The count includes the margin: with 3 margin bytes and the last dot at x = 17, i
                // is 2 and the row is 3 + 2 + 1 = 6 bytes long.
                last = static_cast<int16_t>(margin_bytes + i + 1);
            }
        }
    }
    *n = last;
    return true;
}

int16_t send_copies(int16_t copies) {
    char digits[int_text_bytes];
    int_to_text(digits, copies);
    if (prt_string("\x1b&l") != 0 || prt_string(digits) != 0 || prt_string("X") != 0) return -1;
    return 0;
}

}  // namespace

int16_t pcl_raster_row(const uint8_t* buffer, int16_t n) {
    char digits[int_text_bytes];
    int_to_text(digits, n);
    if (prt_string("\x1b*r0A\x1b*b") != 0 || prt_string(digits) != 0 || prt_string("W") != 0) {
        return -1;
    }
    // The byte count sent above must match what follows, or the printer would take commands for
    // dots. An empty row has n = 0 and sends its commands with no data; the pointer advanced here
    // is this function's own copy.
    if (prt_bytes(&buffer, n) != 0) return -1;
    return prt_string("\x1b*rB");
}

int16_t pcl_blank_rows(int16_t k, uint8_t* place) {
    *place = 0;
    // A k of 0 or less sends nothing, though the byte at place has been zeroed by then.
    for (int16_t i = 0; i < k; ++i) {
        if (pcl_raster_row(place, 1) != 0) return -1;
    }
    return 0;
}

int16_t dump_laser(int16_t layout, int16_t left_margin, int16_t top_rows, int16_t eject,
                   int16_t copies) {
    if (graphics_state.current_mode != video_mode_vga) return prt_mode_not_printable;
    // The margin is given in dots but kept in whole bytes, so 30 dots become 3 bytes, or 24 dots.
    // With 80 image bytes in a 400-byte buffer at most 320 margin bytes fit, which admits values
    // up to 2567.
    if (layout != 3 || left_margin < 0 ||
        left_margin / 8 + laser_image_bytes > laser_buffer_bytes) {
        return prt_layout_not_offered;
    }
    const auto m = static_cast<int16_t>(left_margin / 8);
    // Taken before the first byte, so a missing buffer leaves the printer untouched, as the
    // dot-matrix dump does.
    auto* buffer = static_cast<uint8_t*>(tw_alloc(laser_buffer_bytes));
    if (buffer == nullptr) return prt_failed;

    int16_t status = prt_done;
    int16_t last_key = 0;
    bool aborted = false;
    // The scratch byte lies inside the buffer because m is at most 320.
    if (prt_string("\x1b*t100R") != 0 || pcl_blank_rows(top_rows, buffer + m) != 0) {
        status = prt_failed;
    }
    for (int16_t y = 0; status == prt_done && y < raster_height; ++y) {
        int16_t n = 0;
        if (!build_row(y, m, buffer, &n, &last_key)) {
            // Status stays prt_done so that the branch below can still send the closing commands.
            aborted = true;
            break;
        }
        if (pcl_raster_row(buffer, n) != 0) status = prt_failed;
    }
    if (status == prt_done && aborted) {
        // The page in progress is ejected.
        status = prt_string(
                     "\x1b*rB\x1b"
                     "E") != 0
                     ? prt_failed
                     : prt_aborted;
    } else if (status == prt_done && (copies < 1 || copies > 99)) {
        // Neither the copy count nor the restore or eject commands are sent in this case.
        status = prt_copies_out_of_range;
    } else if (status == prt_done) {
        // The copy count has to reach the printer before the page is ejected, so the eject comes
        // last. The first failure skips the remaining commands.
        if (send_copies(copies) != 0 || prt_restore(2) != 0 ||
            (eject == 1 && prt_string("\x1b"
                                      "E") != 0)) {
            status = prt_failed;
        }
    }
    tw_free(buffer);
    return status;
}

}  // namespace tambrix
