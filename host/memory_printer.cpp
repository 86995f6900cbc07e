/*
 * Gathers the bytes of all prints in one vector, each print marking its share by start index and
 * count. A byte put while no print is open starts one.
 */
#include "host/memory_printer.h"

#include "host/print_log.h"

namespace tambrix {

void MemoryPrinter::begin_print(const char* what) {
    print_log_arm();
    failed_ = false;
    prints.push_back({what, bytes.size(), 0, false, PrintEnd::done});
}

bool MemoryPrinter::put(uint8_t byte) {
    if (prints.empty() || prints.back().ended) begin_print("printer output");
    // The limit counts bytes across prints: at 3, the fourth fails, and failed_ refuses more until
    // the next begin_print.
    if (failed_ || (accept_bytes >= 0 && bytes.size() >= static_cast<std::size_t>(accept_bytes))) {
        failed_ = true;
        return false;
    }
    bytes.push_back(byte);
    ++prints.back().byte_count;
    return true;
}

bool MemoryPrinter::end_print(PrintEnd how) {
    if (prints.empty() || prints.back().ended) return true;
    prints.back().ended = true;
    prints.back().how = how;
    return !failed_ && !fail_at_end;
}

MemoryPrinter& memory_printer() {
    static MemoryPrinter instance;
    return instance;
}

}  // namespace tambrix
