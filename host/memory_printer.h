#pragma once
// The printer sink tests read: every byte in order, and each print's frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/printer_sink.h"

namespace tambrix {

// The sink tests read: every byte in order, and each print's frame. It can be told to fail.
class MemoryPrinter final : public PrinterSink {
public:
    struct Print {
        std::string what;
        std::size_t first_byte = 0;  // index into bytes
        std::size_t byte_count = 0;
        bool ended = false;
        PrintEnd how = PrintEnd::done;
    };

    void begin_print(const char* what) override;
    bool put(uint8_t byte) override;
    bool end_print(PrintEnd how) override;

    std::vector<uint8_t> bytes;  // every byte accepted, prints and strays alike
    std::vector<Print> prints;
    long accept_bytes = -1;    // bytes accepted before every further one fails; -1: no limit
    bool fail_at_end = false;  // end_print reports a failure (a command that exits non-zero)

private:
    bool failed_ = false;
};

MemoryPrinter& memory_printer();

}  // namespace tambrix
