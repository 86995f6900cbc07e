#pragma once
// The printer sinks of the real program. TAMBRIX_PRINTER, read when the first print starts,
// says where prints go:
//   unset or empty  each print becomes a new file in the current directory, under the first
//                   free name of tambrix-print-001.prn, tambrix-print-002.prn, ...
//   PATH            every print is appended to that file or device (created when missing)
//   |COMMAND        each print is piped to `sh -c COMMAND` (e.g. "|lp -o raw"); the command's
//                   exit status is collected, and anything but 0 fails the print
// A destination that cannot be opened or written fails the print: the printer reports an I/O
// error and the dumps stop with their failure status, while the run goes on. Nothing that was
// there before is overwritten or truncated. Every print is recorded for the run's closing list.
//
// A print never holds the run up: the destination is opened and written without blocking (a
// FIFO nobody reads is refused), and while its last bytes wait to be taken the keyboard is
// still read, so Esc gives up the rest of the print and Ctrl-C brings its prompt. A command is
// given a moment to end after its print; one that takes longer is reaped when it ends, or when
// the run ends (waited for a few seconds at most, then listed as still running).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/printer_sink.h"

namespace tambrix {

struct PrinterSetting {
    enum class Kind { numbered_files, path, command };
    Kind kind = Kind::numbered_files;
    std::string target;  // the path, or the command
};

// What a value of TAMBRIX_PRINTER (null when unset) asks for.
PrinterSetting printer_setting(const char* value);

class HostPrinter final : public PrinterSink {
public:
    HostPrinter() = default;  // reads TAMBRIX_PRINTER when the first print starts
    explicit HostPrinter(PrinterSetting setting);
    ~HostPrinter() override;  // a print still open ends as cut short
    HostPrinter(const HostPrinter&) = delete;
    HostPrinter& operator=(const HostPrinter&) = delete;

    void begin_print(const char* what) override;
    bool put(uint8_t byte) override;
    bool end_print(PrintEnd how) override;

private:
    bool open_destination();
    bool start_command();
    bool flush(bool wait);
    bool keys_say_stop();
    void finish_command(std::size_t record, bool wait);
    void fail(const std::string& why);

    PrinterSetting setting_{};
    bool configured_ = false;
    bool in_print_ = false;
    bool opened_ = false;
    bool failed_ = false;
    bool broken_pipe_ = false;
    bool given_up_ = false;      // Esc while the last bytes waited
    bool created_file_ = false;  // a numbered file of ours, removed again if the print fails
    std::string what_;
    std::string destination_;
    std::string problem_;
    int fd_ = -1;
    pid_t child_ = -1;
    uint64_t written_ = 0;
    std::vector<uint8_t> buffer_;
    std::size_t sent_ = 0;  // of buffer_, already taken
};

// The commands of earlier prints still running: waits up to `most_ms` for them (0: only
// collects those that have ended) and lists those it did not see end.
void reap_print_commands(int most_ms);

// The program's sink (main attaches it with pc_attach_printer).
HostPrinter& host_printer();

}  // namespace tambrix
