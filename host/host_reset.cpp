/*
 * Resets the shared memory printer by assignment, so references to it stay valid.
 */
#include "host/host_reset.h"

#include "host/memory_printer.h"
#include "host/print_log.h"

namespace tambrix {

void host_reset() {
    memory_printer() = MemoryPrinter{};
    pc_attach_printer(memory_printer());
    print_log_reset();
}

}  // namespace tambrix
