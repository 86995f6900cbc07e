/*
 * Runs a selected dump driver as one print job and supplies the byte-level routines the drivers
 * send with. prt_hardcopy checks the request, opens the job, calls the driver once or once per
 * copy, and closes the job. Output from the helpers ends in prt_byte, which makes one BIOS call
 * per byte, and a failed byte travels back up as -1 until a driver turns it into prt_failed. A
 * driver must be selected before the first print; the choice then holds until it is changed or
 * reset.
 */
#include "hardcopy/printer_channel.h"

#include <cstdlib>

#include "hardcopy/dot_matrix_dump.h"
#include "hardcopy/laser_dump.h"
#include "pc/bios_printer.h"
#include "pc/interrupt.h"
#include "pc/register_block.h"
#include "textwin/screen.h"

namespace tambrix {

DumpDriver selected_dump_driver = nullptr;

namespace {

constexpr int16_t key_esc = 27;
constexpr uint8_t form_feed_byte = 0x0C;

// The name of a print in the run's closing list.
const char* print_name(int16_t variant) {
    if (selected_dump_driver == dump_laser) return "page-printer dump (PCL)";
    if (selected_dump_driver == dump_dot_matrix) {
        return variant == 0 ? "dot-matrix dump (Epson)" : "dot-matrix dump (IBM)";
    }
    return "screen print";
}

int16_t run_copies(int16_t variant, int16_t p1, int16_t p2, int16_t p3, int16_t form_feed,
                   int16_t copies, int16_t p4) {
    int16_t status = prt_done;
    // An aborted copy still gets its form feed and the next copy starts, while any other bad
    // status ends the loop. The status returned is that of the last copy run.
    for (int16_t copy = 0; copy < copies; ++copy) {
        status = selected_dump_driver(variant, p1, p2, p3, p4);
        if (status != prt_done && status != prt_aborted) return status;
        if (form_feed == 1 && prt_byte(form_feed_byte) != 0) return prt_failed;
    }
    return status;
}

}  // namespace

void hardcopy_reset() { selected_dump_driver = nullptr; }

void prt_select_dot_matrix() { selected_dump_driver = dump_dot_matrix; }
void prt_select_laser() { selected_dump_driver = dump_laser; }

int16_t prt_hardcopy(int16_t variant, int16_t p1, int16_t p2, int16_t p3, int16_t form_feed,
                     int16_t copies, int16_t p4) {
    // All refusals come before pc_printer_begin, so each job that is opened also reaches
    // pc_printer_end.
    if (copies < 1 || copies > 99) return prt_copies_out_of_range;
    if (variant < 0 || variant > 3) return prt_variant_out_of_range;
    if (variant == 2 || selected_dump_driver == nullptr) return prt_layout_not_offered;
    pc_printer_begin(print_name(variant));
    // The argument order decides which driver fits. Variant 3 passes copies as the fifth argument,
    // which the laser dump takes as its copy count but the dot-matrix dump refuses as a non-zero
    // colours value. Variants 0 and 1 give the dot-matrix dump its family, while the laser dump
    // refuses them as a layout.
    const int16_t status = variant == 3 ? selected_dump_driver(p1, p2, p3, form_feed, copies)
                                        : run_copies(variant, p1, p2, p3, form_feed, copies, p4);
    const bool finished =
        pc_printer_end(status == prt_aborted ? PrintEnd::aborted : PrintEnd::done);
    return finished ? status : prt_failed;
}

// Only the low byte of c is sent. The printer status comes back in AH, where the two error bits
// are tested and the others ignored.
int16_t prt_byte(int16_t c) {
    RegisterBlock in{}, out{};
    in.ah = 0x00;
    in.al = static_cast<uint16_t>(c & 0xFF);
    in.dh = 0;  // DX = 0: the first parallel port
    in.dl = 0;
    sys_interrupt(0x17, &in, &out);
    return (out.ah & (printer_io_error | printer_timeout)) != 0 ? int16_t{-1} : int16_t{0};
}

int16_t prt_bytes(const uint8_t** pointer, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        if (prt_byte(**pointer) != 0) return -1;
        ++*pointer;
    }
    return 0;
}

int16_t prt_string(const char* text) {
    for (; *text != 0; ++text) {
        // A line feed that must reach the printer has to go through prt_byte, as in
        // prt_line_feeds.
        if (*text == '\n') continue;
        if (prt_byte(static_cast<uint8_t>(*text)) != 0) return -1;
    }
    return 0;
}

void int_to_text(char* buffer, int16_t n) {
    int magnitude = n < 0 ? -static_cast<int>(n) : n;  // -32768 has no 16-bit magnitude
    char* p = buffer;
    // Digits come out lowest first and the sign last, so -120 is built as "021-" and then
    // reversed. Testing at the end of the loop makes 0 produce one digit.
    do {
        *p++ = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) *p++ = '-';
    *p = 0;
    reverse_text(buffer);
}

void reverse_text(char* text) {
    char* end = text;
    while (*end != 0) ++end;
    // Swaps the outer pair and moves inward; an empty or one-character text is left alone, as is
    // the middle character of an odd length.
    while (end - text > 1) {
        --end;
        const char c = *text;
        *text++ = *end;
        *end = c;
    }
}

int16_t prt_line_feeds(int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        if (prt_byte(0x0A) != 0 || prt_byte(0x0D) != 0) return -1;
    }
    return 0;
}

int16_t prt_line_spacing_8() {
    // The literal is split because a hex escape takes every hex digit after it, and A would be
    // read as part of \x1b.
    return prt_string(
        "\x1b"
        "A\x08");
}

int16_t prt_bit_image_header(int16_t n, char letter) {
    if (prt_byte(0x1B) != 0 || prt_byte(static_cast<uint8_t>(letter)) != 0) return -1;
    // For n = 480 the two bytes are 224 and 1, since 480 = 1 * 256 + 224.
    if (prt_byte(n % 256) != 0 || prt_byte(n / 256) != 0) return -1;
    return 0;
}

int16_t prt_restore(int16_t family) {
    switch (family) {
        case 1:
            return prt_string(
                "\x1b"
                "A\x0c\x1b"
                "2");
        case 2: return prt_string("\x1b*rB");
        default: return 0;
    }
}

bool prt_poll_abort(int16_t* last_code) {
    int16_t code = 0;
    // A negative result means no new key, and the earlier code is kept. A later key would replace
    // an Esc, so the drivers stop at the first true.
    if (kbd_poll_key(&code) >= 0) *last_code = code;
    return *last_code == key_esc;
}

}  // namespace tambrix
