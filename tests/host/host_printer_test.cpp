#include "host/host_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontends/headless/headless.h"
#include "host/print_log.h"
#include "pc/frontend.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unwritable_dir.h"

namespace tambrix {
namespace {

class HostPrinterTest : public FreshPc {
protected:
    TempDir dir;
};

// One print of `data`; true when every byte and the end went through.
bool print(HostPrinter& printer, const std::string& data, PrintEnd how = PrintEnd::done) {
    printer.begin_print("test print");
    bool ok = true;
    for (char c : data) ok = printer.put(static_cast<uint8_t>(c)) && ok;
    return printer.end_print(how) && ok;
}

std::string pattern(std::size_t n) {
    std::string s(n, 0);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

TEST(PrinterSettingTest, TheVariableNamesFilesPathsOrCommands) {
    using Kind = PrinterSetting::Kind;
    struct Case {
        const char* value;
        Kind kind;
        const char* target;
    };
    for (const Case& c :
         {Case{nullptr, Kind::numbered_files, ""}, Case{"", Kind::numbered_files, ""},
          Case{"/dev/usb/lp0", Kind::path, "/dev/usb/lp0"}, Case{"out.prn", Kind::path, "out.prn"},
          Case{"|lp -o raw", Kind::command, "lp -o raw"}, Case{"|", Kind::command, ""}}) {
        const PrinterSetting s = printer_setting(c.value);
        EXPECT_EQ(s.kind, c.kind) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(s.target, c.target) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(HostPrinterTest, EachPrintIsANewNumberedFileAndNothingIsOverwritten) {
    TempDir::write("tambrix-print-001.prn", "the person's own");
    ASSERT_EQ(symlink("/nonexistent/target", "tambrix-print-003.prn"), 0);
    HostPrinter printer(PrinterSetting{});
    const std::string big = pattern(150000);  // more than the sink holds back at once
    EXPECT_TRUE(print(printer, "first"));
    EXPECT_TRUE(print(printer, big, PrintEnd::aborted));
    printer.begin_print("nothing sent");
    EXPECT_TRUE(printer.end_print(PrintEnd::done));
    EXPECT_EQ(TempDir::read("tambrix-print-001.prn"), "the person's own");
    EXPECT_EQ(TempDir::read("tambrix-print-002.prn"), "first");
    EXPECT_EQ(TempDir::read("tambrix-print-004.prn"), big);
    EXPECT_FALSE(TempDir::exists("tambrix-print-005.prn"));  // an empty print makes nothing
    EXPECT_EQ(print_log_text(),
              "Screen prints of this run:\n"
              "    tambrix-print-002.prn: test print, 5 bytes\n"
              "    tambrix-print-004.prn: test print, 150000 bytes, aborted with Esc\n");
}

TEST_F(HostPrinterTest, APathIsAppendedTo) {
    TempDir::write("printer.out", "earlier\n");
    HostPrinter printer(printer_setting("printer.out"));
    EXPECT_TRUE(print(printer, "one"));
    EXPECT_TRUE(print(printer, "two"));
    EXPECT_EQ(TempDir::read("printer.out"), "earlier\nonetwo");
    ASSERT_EQ(print_log().size(), 2u);
    EXPECT_EQ(print_log()[1].destination, "printer.out (appended)");
    EXPECT_EQ(print_log()[1].bytes, 3u);

    HostPrinter fresh(printer_setting("new.out"));  // created when missing
    EXPECT_TRUE(print(fresh, "x"));
    EXPECT_EQ(TempDir::read("new.out"), "x");
}

TEST_F(HostPrinterTest, APathThatCannotBeWrittenFailsThePrint) {
    HostPrinter missing(printer_setting("no/such/dir/out.prn"));
    missing.begin_print("test print");
    EXPECT_FALSE(missing.put('a'));
    EXPECT_FALSE(missing.put('b'));  // and every byte after
    EXPECT_FALSE(missing.end_print(PrintEnd::done));
    ASSERT_EQ(print_log().size(), 1u);
    EXPECT_EQ(print_log()[0].problem,
              "failed: cannot open no/such/dir/out.prn: No such file or directory");
    EXPECT_EQ(print_log()[0].bytes, 0u);
    if (access("/dev/full", W_OK) == 0) {
        HostPrinter full(printer_setting("/dev/full"));
        EXPECT_FALSE(print(full, "abc"));  // the write fails when the bytes go out
        ASSERT_EQ(print_log().size(), 2u);
        EXPECT_EQ(print_log()[1].problem, "failed: cannot write: No space left on device");
    }
}

TEST_F(HostPrinterTest, ACommandReceivesEachPrintOnItsInput) {
    HostPrinter printer(printer_setting("|cat > piped.bin; echo done >> ends"));
    const std::string big = pattern(200000);
    EXPECT_TRUE(print(printer, big));
    EXPECT_TRUE(print(printer, "second"));
    EXPECT_EQ(TempDir::read("piped.bin"), "second");  // a command of its own for each print
    EXPECT_EQ(TempDir::read("ends"), "done\ndone\n");
    ASSERT_EQ(print_log().size(), 2u);
    EXPECT_EQ(print_log()[0].destination, "|cat > piped.bin; echo done >> ends");
    EXPECT_EQ(print_log()[0].bytes, 200000u);
    EXPECT_EQ(print_log()[0].problem, "");
}

TEST_F(HostPrinterTest, ACommandThatFailsFailsThePrintAndTheProgramGoesOn) {
    struct Case {
        const char* setting;
        std::size_t bytes;
        const char* problem;
    };
    for (const Case& c :
         {Case{"|cat > /dev/null; exit 3", 10, "failed: the command exited with status 3"},
          Case{"|tambrix-no-such-command-here 2>/dev/null", 10,
               "failed: the command exited with status 127"},
          // Stops reading after 10 bytes: the writes meet a closed pipe, not a fatal SIGPIPE.
          Case{"|head -c 10 > /dev/null", 300000, "failed: the command stopped reading its input"},
          Case{"|kill -9 $$", 10, "failed: the command was ended by signal 9"},
          Case{"|  ", 10, "failed: TAMBRIX_PRINTER names no command after the |"}}) {
        print_log_reset();
        HostPrinter printer(printer_setting(c.setting));
        EXPECT_FALSE(print(printer, pattern(c.bytes))) << c.setting;
        ASSERT_EQ(print_log().size(), 1u) << c.setting;
        EXPECT_EQ(print_log()[0].problem, c.problem) << c.setting;
    }
}

TEST_F(HostPrinterTest, AnUnwritableDirectoryFailsThePrintAndTheNextOneGoesThrough) {
    UnwritableDir locked;
    if (locked.path().empty()) GTEST_SKIP() << "no directory refuses this process";
    HostPrinter printer(PrinterSetting{});
    {
        InDirectory in(locked.path());
        EXPECT_FALSE(print(printer, "lost"));
    }
    EXPECT_TRUE(print(printer, "kept"));
    EXPECT_EQ(TempDir::read("tambrix-print-001.prn"), "kept");
    ASSERT_EQ(print_log().size(), 2u);
    EXPECT_EQ(print_log()[0].problem.rfind("failed: cannot create tambrix-print-001.prn: ", 0), 0u)
        << print_log()[0].problem;
}

TEST_F(HostPrinterTest, TheVariableIsReadWhenTheFirstPrintStarts) {
    unsetenv("TAMBRIX_PRINTER");
    HostPrinter printer;
    setenv("TAMBRIX_PRINTER", "late.prn", 1);  // as a start-up option would, after construction
    EXPECT_TRUE(print(printer, "abc"));
    setenv("TAMBRIX_PRINTER", "later.prn", 1);  // one destination for the whole run
    EXPECT_TRUE(print(printer, "def"));
    unsetenv("TAMBRIX_PRINTER");
    EXPECT_EQ(TempDir::read("late.prn"), "abcdef");
    EXPECT_FALSE(TempDir::exists("later.prn"));
}

TEST_F(HostPrinterTest, APrintTheRunCutsShortIsKeptAndListed) {
    {
        HostPrinter printer(PrinterSetting{});
        printer.begin_print("test print");
        for (char c : std::string("half")) printer.put(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(TempDir::read("tambrix-print-001.prn"), "half");
    ASSERT_EQ(print_log().size(), 1u);
    EXPECT_EQ(print_log()[0].problem, "cut short by the end of the run");
}

// Destinations that never take the print, or never end: the print does not hold the run. While
// the last bytes wait the keyboard is read, so Esc gives up the print and Ctrl-C brings its
// prompt; a command that outlasts its print is listed as it ends, or as still running.
int interrupts_served = 0;

TEST_F(HostPrinterTest, ADestinationThatNeverTakesThePrintDoesNotHoldTheRun) {
    ASSERT_EQ(mkfifo("unread.prn", 0600), 0);
    ASSERT_EQ(mkfifo("stuck.prn", 0600), 0);
    // A reader that never reads: the FIFO fills, and then takes nothing.
    const int reader = open("stuck.prn", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pc_set_interrupt_handler([] { ++interrupts_served; });
    struct Case {
        const char* setting;
        std::size_t bytes;
        bool esc;     // Esc after some polls that find nothing
        bool ctrl_c;  // Ctrl-C before it
        bool ok;
        const char* problem;  // in the list as the print ends
    };
    const Case cases[] = {
        {"unread.prn", 10, false, false, false,
         "failed: cannot open unread.prn: nobody reads the FIFO"},
        {"stuck.prn", 300000, true, false, true, "aborted with Esc"},
        {"stuck.prn", 300000, true, true, true, "aborted with Esc"},
        {"|exec sleep 30", 300000, true, false, true, "aborted with Esc"},
        {"|exec sleep 30", 10, true, false, true, ""},   // Esc does not wait for its end
        {"|exec sleep 30", 10, false, false, true, ""},  // nor does the run, for long
    };
    alarm(20);  // a print that holds the run ends the test here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + std::string(c.esc ? " + Esc" : "") +
                     (c.ctrl_c ? " + Ctrl-C" : ""));
        print_log_reset();
        interrupts_served = 0;
        fe().quiet_polls(5);
        if (c.ctrl_c) fe().press_ctrl_c();
        fe().quiet_polls(5);
        if (c.esc) fe().type_key(0x011B);
        HostPrinter printer(printer_setting(c.setting));
        EXPECT_EQ(print(printer, pattern(c.bytes)), c.ok);
        ASSERT_EQ(print_log().size(), 1u);
        EXPECT_EQ(print_log()[0].problem, c.problem);
        EXPECT_EQ(interrupts_served, c.ctrl_c ? 1 : 0);
        if (c.setting[0] == '|') {
            // A pipe holds a small print whole, reader or not; a large one only in part.
            if (c.bytes == 10) {
                EXPECT_EQ(print_log()[0].bytes, 10u);
            } else {
                EXPECT_LT(print_log()[0].bytes, 300000u);
            }
            reap_print_commands(50);  // as at the run's end, briefly
            const std::string& listed = print_log()[0].problem;
            EXPECT_NE(listed.find("still running (process "), std::string::npos) << listed;
            EXPECT_NE(listed.find(") when the run ended"), std::string::npos) << listed;
            const pid_t pid = std::atoi(listed.c_str() + listed.find("process ") + 8);
            ASSERT_GT(pid, 0);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    alarm(0);
    close(reader);
}

// A command that ends after the run went on is reaped then: its failure is listed.
TEST_F(HostPrinterTest, ACommandThatEndsLaterIsListedAsItEnded) {
    HostPrinter printer(printer_setting("|cat > /dev/null; sleep 1.5; exit 4"));
    EXPECT_TRUE(print(printer, "abc"));  // the run goes on before it ends
    EXPECT_EQ(print_log().at(0).problem, "");
    reap_print_commands(5000);
    EXPECT_EQ(print_log().at(0).problem, "failed: the command exited with status 4");
}

}  // namespace
}  // namespace tambrix
