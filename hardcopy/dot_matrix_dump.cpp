/*
 * Prints the screen sideways, one strip of eight pixel columns per print line. For each strip
 * build_pass gathers the dots into a single reused buffer and send_pass writes it out with its
 * header and line end. All refusals and the buffer allocation come before the first byte, and
 * after that a failed send stops the loop. Esc stops it too, but with the status still good, so
 * the printer's settings are restored before the abort is reported.
 */
#include "hardcopy/dot_matrix_dump.h"

#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "hardcopy/printer_channel.h"
#include "pc/pc.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

constexpr int16_t max_left_margin = 480;  // wider than any 8-pin carriage at 60 dpi

// One pass into the buffer: false when Esc came first (the pass is then dropped).
bool build_pass(int pass, int16_t left_margin, uint8_t* buffer, int16_t* last_key) {
    // Dots are only ever ORed in, so the previous strip must be wiped. The zeros in front of the
    // image form the left margin, counted in print columns.
    gr_fill_bytes(static_cast<int16_t>(left_margin + dot_matrix_columns), 0, buffer);
    for (int j = 0; j < dot_matrix_columns; ++j) {
        const auto y = static_cast<int16_t>(raster_height - 1 - j);
        uint8_t& column = buffer[left_margin + j];
        for (int k = 0; k < 8; ++k) {
            if (prt_poll_abort(last_key)) return false;
            // In pass 2, k = 3 and j = 10 read pixel (19, 469) and set bit 0x10 of the byte ten
            // columns after the margin.
            if (gr_read_pixel(static_cast<int16_t>(8 * pass + k), y) != 0) column |= 0x80 >> k;
        }
    }
    return true;
}

int16_t send_pass(int16_t family, int16_t n, const uint8_t* buffer) {
    const uint8_t* p = buffer;
    if (prt_bit_image_header(n, 'K') != 0 || prt_bytes(&p, n) != 0) return prt_failed;
    // ESC 2 puts the spacing stored by ESC A 8 into force on IBM-compatible printers.
    const char* line_end = family == 1 ? "\r\x1b"
                                         "2\n\r"
                                       : "\r\n\r";
    // Sent byte by byte because prt_string would leave out the line feed.
    for (; *line_end != 0; ++line_end) {
        if (prt_byte(static_cast<uint8_t>(*line_end)) != 0) return prt_failed;
    }
    return prt_done;
}

}  // namespace

int16_t dump_dot_matrix(int16_t family, int16_t layout, int16_t left_margin, int16_t top_lines,
                        int16_t colours) {
    if (graphics_state.current_mode != video_mode_vga) return prt_mode_not_printable;
    if (layout != 1 || family < 0 || family > 1 || colours != 0 || left_margin < 0 ||
        left_margin > max_left_margin) {
        return prt_layout_not_offered;
    }
    // With the widest margin n is 480 + 480 = 960, which the header sends as 192 and 3.
    const auto n = static_cast<int16_t>(left_margin + dot_matrix_columns);
    auto* buffer = static_cast<uint8_t*>(tw_alloc(static_cast<std::size_t>(n)));
    if (buffer == nullptr) return prt_failed;

    int16_t status = prt_done;
    int16_t last_key = 0;
    if (prt_line_spacing_8() != 0 || prt_line_feeds(top_lines) != 0) status = prt_failed;
    for (int pass = 0; status == prt_done && pass < dot_matrix_passes; ++pass) {
        // Leaving here keeps status at prt_done; last_key is what later tells an Esc from a
        // finished dump.
        if (!build_pass(pass, left_margin, buffer, &last_key)) break;
        status = send_pass(family, n, buffer);
    }
    if (status == prt_done) {
        // Runs after an Esc as well, so an aborted dump does not leave its line spacing behind.
        // After a channel failure nothing more is sent.
        if (prt_restore(family) != 0)
            status = prt_failed;
        else if (last_key == 27)
            status = prt_aborted;
    }
    tw_free(buffer);
    return status;
}

}  // namespace tambrix
