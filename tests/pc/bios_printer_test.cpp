/*
 * Sends bytes through interrupt 17h and compares the status returned in AH with what a printer
 * sink in memory has recorded. Bytes belong to a print, opened by pc_printer_begin or by the first
 * byte outside one, and closed by pc_printer_end. A sink failure stays in the status until that
 * close.
 */
#include "pc/bios_printer.h"

#include <gtest/gtest.h>

#include "pc/interrupt.h"
#include "tests/support/fresh_program.h"

namespace tambrix {
namespace {

class BiosPrinter : public FreshPc {};

RegisterBlock printer_call(uint8_t function, uint8_t al, uint8_t port = 0) {
    RegisterBlock in{}, out{};
    in.ah = function;
    in.al = al;
    in.dl = port;
    EXPECT_EQ(sys_interrupt(0x17, &in, &out), 0);  // the printer BIOS never sets carry
    return out;
}

TEST_F(BiosPrinter, PrintCharacterSendsAlAndReportsReady) {
    // NUL and 0xFF are among the bytes because printer data is binary and must arrive unchanged.
    for (uint8_t c : {0x1B, 0x00, 0x0A, 0xFF}) {
        const RegisterBlock out = printer_call(0x00, c);
        EXPECT_EQ(out.ah, 0x90) << int(c);  // selected, not busy
        EXPECT_EQ(out.al, c);
    }
    EXPECT_EQ(memory_printer().bytes, (std::vector<uint8_t>{0x1B, 0x00, 0x0A, 0xFF}));
    EXPECT_EQ(printer_call(0x02, 0).ah, 0x90);
    EXPECT_EQ(printer_call(0x01, 0).ah, 0x90);
    EXPECT_EQ(memory_printer().bytes.size(), 4u);  // status and initialise send nothing
}

TEST_F(BiosPrinter, OnlyTheFirstPortHasAPrinter) {
    for (uint8_t function : {0x00, 0x01, 0x02}) {
        EXPECT_EQ(printer_call(function, 'x', 1).ah, printer_timeout) << int(function);
    }
    EXPECT_TRUE(memory_printer().bytes.empty());
}

TEST_F(BiosPrinter, AFailedSinkReportsAnIoErrorUntilThePrintEnds) {
    // The sink takes 'a' and fails on 'b', so the print below ends with a byte_count of 1.
    memory_printer().accept_bytes = 1;
    pc_printer_begin("test print");
    EXPECT_EQ(printer_call(0x00, 'a').ah, 0x90);
    EXPECT_EQ(printer_call(0x00, 'b').ah, printer_io_error | printer_selected);
    EXPECT_EQ(printer_call(0x02, 0).ah, printer_io_error | printer_selected);
    // The result tells whether the sink took everything, whatever ending the caller passes: false
    // here for done, true for an aborted print without a sink failure.
    EXPECT_FALSE(pc_printer_end(PrintEnd::done));
    EXPECT_EQ(printer_call(0x02, 0).ah, 0x90);  // the next print starts afresh
    ASSERT_EQ(memory_printer().prints.size(), 1u);
    EXPECT_EQ(memory_printer().prints[0].what, "test print");
    EXPECT_EQ(memory_printer().prints[0].byte_count, 1u);
}

TEST_F(BiosPrinter, FramesReachTheSinkAndAStrayByteStartsAPrint) {
    pc_printer_begin("first");
    printer_call(0x00, '1');
    EXPECT_TRUE(pc.printer.in_print);
    EXPECT_TRUE(pc_printer_end(PrintEnd::aborted));
    EXPECT_FALSE(pc.printer.in_print);
    printer_call(0x00, '2');
    const auto& prints = memory_printer().prints;
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_TRUE(prints[0].ended);
    EXPECT_EQ(prints[0].how, PrintEnd::aborted);
    EXPECT_EQ(prints[1].what, "printer output");
    // first_byte counts from the start of all output, not of this print: '1' took position 0, so
    // '2' is at 1.
    EXPECT_EQ(prints[1].first_byte, 1u);
}

}  // namespace
}  // namespace tambrix
