#pragma once
// Where the bytes of the printer service go. A screen print is framed: begin_print, the bytes,
// end_print. A sink opens its destination at a print's first byte, so a print that sends
// nothing leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tambrix {

enum class PrintEnd {
    done,       // the print was sent whole (or refused before its first byte)
    aborted,    // the person stopped it with Esc; what was sent ends properly
    cut_short,  // the run ended in the middle of it
};

class PrinterSink {
public:
    virtual ~PrinterSink() = default;
    // A print starts; `what` names it in the run's closing list ("dot-matrix dump (IBM)").
    virtual void begin_print(const char* what) = 0;
    // One byte. False when the destination failed; it then refuses every byte until the print
    // ends. A byte outside a print starts one of its own.
    virtual bool put(uint8_t byte) = 0;
    // False when the print could not be finished (its last bytes or its command failed), or had
    // failed before.
    virtual bool end_print(PrintEnd how) = 0;
};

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

// Power-on state (pc_reset) attaches the memory printer.
MemoryPrinter& memory_printer();
void pc_attach_printer(PrinterSink& sink);
PrinterSink& pc_printer();

}  // namespace tambrix
