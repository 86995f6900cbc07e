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

// Power-on state (pc_reset) attaches no printer: every byte is refused, so nothing is lost
// silently; the program (or a test) attaches the host's printer.
void pc_attach_printer(PrinterSink& sink);
void pc_detach_printer();
PrinterSink& pc_printer();

}  // namespace tambrix
