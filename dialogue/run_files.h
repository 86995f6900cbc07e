#pragma once
// The files a generating run writes (its history and results files): every write is checked,
// and the run settles them when it ends. A file that could not be written whole, or that holds
// nothing, does not stay: one the run made is removed, one it replaced is put back from its
// '~' backup, and the backup from before the run is kept as it was.
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace tambrix {

enum class RunFile { history, results };

// Opens the run's history or results file for writing, as open_run_file does ("w": an existing
// file is kept as its '~' backup). Null with errno when it cannot be opened.
std::FILE* create_run_file(RunFile which, const char* name);

// After writing to a run file: pushes what it holds to the disk, and on its first failure tells
// the person in the top window (once the text screen is back). False once it has failed; a
// failed file takes nothing more.
bool run_file_written(std::FILE* stream);
bool run_file_failed(RunFile which);
// The reason it failed ("No space left on device"), or "".
std::string run_file_problem(RunFile which);
// Whether the run replaced a file of that name (which a failure put back).
bool run_file_replaced(RunFile which);

// Closes a run file's stream, checking that its last bytes reached the disk (and telling, as
// above, when they did not).
void close_run_file(std::FILE* stream);

// At the run's end: closes what is open and settles every run file as above. Returns true when
// every file the run wrote was saved whole.
bool settle_run_files();

// Program start: no run files.
void run_files_reset();

// The write the run files go through: ::write, or a test's stand-in (a full disk).
extern ssize_t (*run_file_write)(int fd, const void* data, std::size_t bytes);

}  // namespace tambrix
