#pragma once
// The emulated PC at power-on with what the tests attach to it: the host's memory printer and the
// headless front end with its fake clock. Header only, for tests, fuzz targets and benchmarks.
#include "frontends/headless/headless.h"
#include "host/host_reset.h"
#include "host/memory_printer.h"
#include "pc/pc.h"

namespace tambrix {

inline void reset_machine() {
    pc_reset();
    host_reset();
    headless_reset();
}

}  // namespace tambrix
