#pragma once
#include <cstdint>
#include <ostream>

namespace tambrix {

// The register image exchanged with sys_interrupt. Byte registers use the low byte of their word.
// A DS or ES of 0 on input leaves that segment register as it was.
struct RegisterBlock {
    uint16_t ds, es, si, di, ah, al, bh, bl, ch, cl, dh, dl;
    friend bool operator==(const RegisterBlock&, const RegisterBlock&) = default;
};

std::ostream& operator<<(std::ostream& os, const RegisterBlock& r);

}  // namespace tambrix
