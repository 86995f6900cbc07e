#pragma once
// The printer channel and the hardcopy dispatcher: the choice of dump driver, the copies loop,
// the byte channel to the printer, the status codes, the Esc abort rule, and the small routines
// that emit printer commands. The dump drivers are dot_matrix_dump.h and laser_dump.h.
#include <cstddef>
#include <cstdint>

namespace tambrix {

// Status codes of the dispatcher and the drivers.
constexpr int16_t prt_done = 0;
constexpr int16_t prt_layout_not_offered = -1;
constexpr int16_t prt_mode_not_printable = -2;
constexpr int16_t prt_copies_out_of_range = -3;
constexpr int16_t prt_aborted = -5;
constexpr int16_t prt_variant_out_of_range = -6;
constexpr int16_t prt_failed = -7;  // no memory for a line buffer, or the channel failed

// A dump driver: five arguments whose meaning is the driver's, and a status.
using DumpDriver = int16_t (*)(int16_t, int16_t, int16_t, int16_t, int16_t);

// The driver the next prt_hardcopy runs; none until one is selected.
extern DumpDriver selected_dump_driver;
void hardcopy_reset();  // program start: no driver selected

void prt_select_dot_matrix();
void prt_select_laser();

// Variants 0 and 1 run the selected driver `copies` times as (variant, p1, p2, p3, p4), with a
// form feed after each copy when form_feed is 1; an Esc ends only the copy in progress. Variant
// 3 runs it once as (p1, p2, p3, form_feed, copies). Variant 2, or no driver selected: -1 with
// nothing sent. The whole call is one screen print for the printer sink, so a sink that fails
// to finish it (a command that exits non-zero, say) turns the result into -7.
int16_t prt_hardcopy(int16_t variant, int16_t p1, int16_t p2, int16_t p3, int16_t form_feed,
                     int16_t copies, int16_t p4);

// One byte to the printer (printer BIOS, LPT1): 0, or -1 when the printer reports an I/O error
// or a time-out (the sink has failed).
int16_t prt_byte(int16_t c);
// `count` bytes through prt_byte, advancing *pointer past each one sent; -1 at the first
// failure, *pointer then on the failed byte.
int16_t prt_bytes(const uint8_t** pointer, int16_t count);
// The bytes of a NUL-terminated text, leaving out every line feed. The routines below return
// 0, or -1 as soon as a byte fails (the rest is not sent).
int16_t prt_string(const char* text);

constexpr std::size_t int_text_bytes = 7;  // "-32768" and its NUL
// n in decimal: no leading zeros, no plus sign. Pre: buffer holds int_text_bytes.
void int_to_text(char* buffer, int16_t n);
void reverse_text(char* text);

int16_t prt_line_feeds(int16_t n);  // n times LF CR
int16_t prt_line_spacing_8();       // ESC A 8: 8/72 inch
// ESC, letter, n mod 256, n / 256: the head of an 8-pin bit-image line of n columns.
int16_t prt_bit_image_header(int16_t n, char letter);
// How a dump ends for a printer family: 0 Epson nothing, 1 IBM ESC A 12 ESC 2, 2 PCL ESC * r B.
int16_t prt_restore(int16_t family);

// The abort rule of both drivers, called just before each pixel is read: polls the keyboard
// and keeps the last key code received in *last_code (0 at the start of each copy). True once
// that code is Esc.
bool prt_poll_abort(int16_t* last_code);

}  // namespace tambrix
