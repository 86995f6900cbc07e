#pragma once
// The printer BIOS (interrupt 17h) as typed calls over the attached printer sink, and the frame
// that makes a run of bytes one screen print. Port 0 (LPT1) is the only printer; asking for
// another reports a time-out and sends nothing.
#include <cstdint>

#include "pc/printer_sink.h"

namespace tambrix {

// Status bits as AH carries them back.
constexpr uint8_t printer_timeout = 0x01;
constexpr uint8_t printer_io_error = 0x08;
constexpr uint8_t printer_selected = 0x10;
constexpr uint8_t printer_not_busy = 0x80;
constexpr uint8_t printer_ready = printer_selected | printer_not_busy;

uint8_t bios_printer_print(uint16_t port, uint8_t byte);  // 00h: sends the byte
uint8_t bios_printer_init(uint16_t port);                 // 01h: sends nothing, reports status
uint8_t bios_printer_status(uint16_t port);               // 02h

// A screen print is the bytes from pc_printer_begin to pc_printer_end. End reports false
// when the sink could not finish the print, or failed during it.
void pc_printer_begin(const char* what);
bool pc_printer_end(PrintEnd how);

}  // namespace tambrix
