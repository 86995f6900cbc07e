#include "pc/printer_sink.h"

namespace tambrix {
namespace {

// No printer attached: every byte fails, as a printer that is not there would.
class NoPrinter final : public PrinterSink {
public:
    void begin_print(const char*) override {}
    bool put(uint8_t) override { return false; }
    bool end_print(PrintEnd) override { return false; }
};

NoPrinter no_printer;
PrinterSink* attached_printer = nullptr;

}  // namespace

void pc_attach_printer(PrinterSink& sink) { attached_printer = &sink; }
void pc_detach_printer() { attached_printer = nullptr; }
PrinterSink& pc_printer() { return attached_printer ? *attached_printer : no_printer; }

}  // namespace tambrix
