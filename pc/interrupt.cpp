/*
 * Routes emulated PC interrupts to the BIOS and DOS services, unpacking 8-bit register halves into
 * arguments and packing results back into the same registers. Callers holding a RegisterBlock
 * enter through sys_interrupt, which builds the CPU registers, runs pc_interrupt and copies
 * everything back; pc_interrupt picks a service by interrupt number, and the BIOS handlers here
 * then choose by AH. Unknown interrupt numbers and functions fall through with the general
 * registers unchanged.
 */
#include "pc/interrupt.h"

#include <iomanip>

#include "pc/bios_keyboard.h"
#include "pc/bios_printer.h"
#include "pc/bios_video.h"
#include "pc/dos_services.h"
#include "pc/pc.h"

namespace tambrix {
namespace {

uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w); }
uint16_t word(uint8_t h, uint8_t l) { return static_cast<uint16_t>(h << 8 | l); }

void video_service(CpuRegisters& r) {
    switch (hi(r.ax)) {
        case 0x00: bios_video_set_mode(lo(r.ax)); break;
        case 0x01: bios_video_set_cursor_shape(hi(r.cx), lo(r.cx)); break;
        case 0x02: bios_video_set_cursor(hi(r.bx), hi(r.dx), lo(r.dx)); break;
        case 0x03: {
            const CursorInfo c = bios_video_get_cursor(hi(r.bx));
            r.dx = word(c.row, c.col);
            r.cx = word(c.start, c.end);
            break;
        }
        case 0x06:
        case 0x07:
            bios_video_scroll(hi(r.ax) == 0x07, lo(r.ax), hi(r.bx), hi(r.cx), lo(r.cx), hi(r.dx),
                              lo(r.dx));
            break;
        case 0x09: bios_video_write_cells(hi(r.bx), lo(r.ax), lo(r.bx), r.cx); break;
        case 0x0E: bios_video_teletype(lo(r.ax), lo(r.bx)); break;
        case 0x0F: {
            const VideoModeInfo m = bios_video_get_mode();
            r.ax = word(m.columns, m.mode);
            // Only BH carries a result, so the caller's BL is put back.
            r.bx = word(m.page, lo(r.bx));
            break;
        }
        case 0x10:
            if (lo(r.ax) == 0x00) bios_video_set_palette(lo(r.bx), hi(r.bx));
            break;
        default: break;
    }
}

void keyboard_service(CpuRegisters& r) {
    switch (hi(r.ax)) {
        case 0x00: r.ax = bios_keyboard_read(); break;
        case 0x01: {
            uint16_t key = 0;
            // The zero flag means no key is waiting; AX then keeps its old value, so callers must
            // test the flag first.
            r.zero = !bios_keyboard_peek(&key);
            if (!r.zero) r.ax = key;
            break;
        }
        default: break;
    }
}

void printer_service(CpuRegisters& r) {
    uint8_t status = 0;
    switch (hi(r.ax)) {
        case 0x00: status = bios_printer_print(r.dx, lo(r.ax)); break;
        case 0x01: status = bios_printer_init(r.dx); break;
        case 0x02: status = bios_printer_status(r.dx); break;
        default: return;
    }
    // Status goes to AH while AL survives: status 90h after printing 41h gives AX = 9041h.
    r.ax = word(status, lo(r.ax));
}

}  // namespace

void pc_interrupt(uint8_t number, CpuRegisters& r) {
    // Cleared before dispatch, so a carry left from an earlier call can't look like a failure of
    // this one.
    r.carry = false;
    switch (number) {
        case 0x10: video_service(r); break;
        case 0x11: r.ax = pc.equipment; break;
        case 0x12: r.ax = pc.memory_kb; break;
        case 0x16: keyboard_service(r); break;
        case 0x17: printer_service(r); break;
        case 0x21: dos_service(r); break;
        default: break;
    }
}

int16_t sys_interrupt(int16_t number, const RegisterBlock* in, RegisterBlock* out) {
    // Number 0 does nothing: neither block is touched, so out keeps its old contents.
    if (number == 0) return 0;
    CpuRegisters r;
    r.ax = word(lo(in->ah), lo(in->al));
    r.bx = word(lo(in->bh), lo(in->bl));
    r.cx = word(lo(in->ch), lo(in->cl));
    r.dx = word(lo(in->dh), lo(in->dl));
    r.si = in->si;
    r.di = in->di;
    // A zero segment means "not given" and leaves the CpuRegisters default in place.
    if (in->ds != 0) r.ds = in->ds;
    if (in->es != 0) r.es = in->es;
    pc_interrupt(static_cast<uint8_t>(number), r);
    *out = RegisterBlock{};
    out->ds = r.ds;
    out->es = r.es;
    out->si = r.si;
    out->di = r.di;
    out->ah = hi(r.ax);
    out->al = lo(r.ax);
    out->bh = hi(r.bx);
    out->bl = lo(r.bx);
    out->ch = hi(r.cx);
    out->cl = lo(r.cx);
    out->dh = hi(r.dx);
    out->dl = lo(r.dx);
    if (!r.carry) return 0;
    // Carry with AX = 0 becomes 99, since returning 0 would read as success; DOS error 2 comes
    // back as 2.
    return r.ax == 0 ? int16_t{99} : static_cast<int16_t>(r.ax);
}

std::ostream& operator<<(std::ostream& os, const RegisterBlock& r) {
    // Saved because hex and uppercase would otherwise stick to the caller's stream.
    const auto f = os.flags();
    os << std::hex << std::uppercase << "{ds=" << r.ds << " es=" << r.es << " si=" << r.si
       << " di=" << r.di << " ah=" << r.ah << " al=" << r.al << " bh=" << r.bh << " bl=" << r.bl
       << " ch=" << r.ch << " cl=" << r.cl << " dh=" << r.dh << " dl=" << r.dl << "}";
    os.flags(f);
    return os;
}

}  // namespace tambrix
