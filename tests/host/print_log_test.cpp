/*
 * Checks the text that lists a run's prints, and that it appears when the process ends. Because
 * the list is written on exit, those tests run a body in a forked child with standard output sent
 * to a file, then compare that file in the parent. The bodies end the child themselves, by a
 * normal exit, a quick exit or an interrupt handler. Two of them leave a print open, so ending the
 * run must also finish that print and list it.
 */
#include "host/print_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/headless/headless.h"
#include "host/host_printer.h"
#include "pc/bios_printer.h"
#include "pc/frontend.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"

namespace tambrix {
namespace {

class PrintLog : public FreshPc {
protected:
    // Standard output of a child, print files and FIFOs are all made in here under relative names.
    TempDir dir;
};

// Runs `body` in a child process whose standard output goes to a file; returns that output.
template <typename Body>
std::string child_output(Body body, int* exit_code) {
    // Text still in the buffer would be copied into the child by fork and could be written twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // _Exit runs no exit handlers, so a child that fails here, or whose body returns, writes
        // no list. The codes 98 and 97 tell the two apart.
        if (std::freopen("child.out", "w", stdout) == nullptr) std::_Exit(98);
        body();
        std::_Exit(97);  // the body ends the process itself
    }
    int status = 0;
    // Waits until the child is gone, so its output file is complete when read. A child killed by a
    // signal gives exit code -1.
    waitpid(pid, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return TempDir::read("child.out");
}

TEST_F(PrintLog, ListsEveryPrintWithWhatWentWrong) {
    EXPECT_EQ(print_log_text(), "");  // nothing printed, nothing said
    // An empty problem leaves out the last part of the line; a size of 1 is written as "1 byte".
    print_log_add({"tambrix-print-001.prn", "dot-matrix dump (IBM)", 39128, ""});
    print_log_add(
        {"|lp -o raw", "page-printer dump (PCL)", 1, "failed: the command exited with status 1"});
    print_log_add({"tambrix-screen-001.png", "screen picture (PNG)", 4711, ""});
    EXPECT_EQ(print_log_text(),
              "Screen prints of this run:\n"
              "    tambrix-print-001.prn: dot-matrix dump (IBM), 39128 bytes\n"
              "    |lp -o raw: page-printer dump (PCL), 1 byte, failed: the command exited with "
              "status 1\n"
              "    tambrix-screen-001.png: screen picture (PNG), 4711 bytes\n");
}

TEST_F(PrintLog, IsWrittenAfterTheRunsOwnLinesOnEveryExit) {
    int code = 0;
    const std::string out = child_output(
        [] {
            print_log_add({"tambrix-print-001.prn", "dot-matrix dump (Epson)", 38963, ""});
            std::printf("\nreminders of the run\n");
            std::exit(1);
        },
        &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out,
              "\nreminders of the run\n"
              "Screen prints of this run:\n"
              "    tambrix-print-001.prn: dot-matrix dump (Epson), 38963 bytes\n");

    const std::string quick = child_output(
        [] {
            print_log_add({"a.prn (appended)", "dot-matrix dump (IBM)", 2, ""});
            // quick_exit runs the handlers of at_quick_exit and not those of atexit, so the list
            // has to be hooked to both.
            std::quick_exit(0);
        },
        &code);
    EXPECT_EQ(quick,
              "Screen prints of this run:\n    a.prn (appended): dot-matrix dump (IBM), 2 bytes\n");
}

TEST_F(PrintLog, APrintInProgressAtExitIsFinishedAndListed) {
    int code = 0;
    const std::string out = child_output(
        [] {
            // Outlives the exit handlers, as the program's sink does.
            static HostPrinter* printer = new HostPrinter(PrinterSetting{});
            pc_attach_printer(*printer);
            pc_printer_begin("dot-matrix dump (IBM)");
            for (uint8_t b : {0x1B, 0x41, 0x08}) bios_printer_print(0, b);
            // No pc_printer_end was called, so the exit itself must put the three bytes in the
            // file and add the entry.
            std::exit(1);  // a Ctrl-C that ends the run in the middle of a dump
        },
        &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out,
              "Screen prints of this run:\n"
              "    tambrix-print-001.prn: dot-matrix dump (IBM), 3 bytes, cut short by the end "
              "of the run\n");
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \x1b escape.
    EXPECT_EQ(TempDir::read("tambrix-print-001.prn"),
              "\x1b"
              "A\x08");
}

// Esc at the Ctrl-C prompt while a print waits on a FIFO nobody empties: the run ends at once,
// and the print is listed with what got through.
TEST_F(PrintLog, APrintWaitingOnItsDestinationWhenTheRunEndsIsListed) {
    ASSERT_EQ(mkfifo("stuck.prn", 0600), 0);
    // A non-blocking open does not wait for a writer, and this open end is what lets the child
    // open the FIFO for writing.
    const int reader = open("stuck.prn", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Nobody reads, so what gets through is exactly what the FIFO holds: a capacity of 65536 is
    // listed as 65536 bytes.
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    int code = 0;
    // Ends the test program if the child hangs, since waitpid would otherwise wait without limit.
    alarm(20);
    const std::string out = child_output(
        [] {
            static HostPrinter* printer = new HostPrinter(printer_setting("stuck.prn"));
            pc_attach_printer(*printer);
            pc_set_interrupt_handler([] { std::exit(1); });
            // The first polls find no key, so the Ctrl-C arrives while the print is already
            // waiting.
            headless_frontend().quiet_polls(5);
            headless_frontend().press_ctrl_c();
            pc_printer_begin("dot-matrix dump (IBM)");
            // More than the FIFO takes, so the print cannot complete. The handler ends the child
            // during the wait; if the body returned, the code would be 97 and not 1.
            for (int i = 0; i < 300000; ++i) bios_printer_print(0, 'x');
            pc_printer_end(PrintEnd::done);
        },
        &code);
    alarm(0);
    // Closed only after the child has ended: with no reader left, its writes would fail instead of
    // waiting.
    close(reader);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Screen prints of this run:\n    stuck.prn (appended): dot-matrix dump (IBM), " +
                       std::to_string(capacity) + " bytes, cut short by the end of the run\n");
}

}  // namespace
}  // namespace tambrix
