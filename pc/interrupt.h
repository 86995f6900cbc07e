#pragma once
// The emulated BIOS and DOS dispatcher: software interrupts by number over a register image.
#include <cstdint>

#include "pc/register_block.h"

namespace tambrix {

struct CpuRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;
    bool zero = false;
};

// Runs one service. Services nobody names return with carry clear and change nothing.
void pc_interrupt(uint8_t number, CpuRegisters& regs);

// Issues interrupt `number` with the input registers and stores what it left in `out`.
// Status 0 when carry came back clear, else AX (99 when AX was 0). Number 0 issues nothing.
int16_t sys_interrupt(int16_t number, const RegisterBlock* in, RegisterBlock* out);

}  // namespace tambrix
