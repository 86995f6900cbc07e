#pragma once
// Text the program writes to stdout or stderr while the front end owns the terminal would land
// on the alternate screen and vanish. Such text is held in a memory file and written out after
// the terminal is restored; a stdout redirected to a file or pipe is left alone.

namespace tambrix {

// Whether fd is this process's controlling terminal.
bool is_controlling_terminal(int fd);
// Holds fds 1 and 2 where they are the controlling terminal. True if it holds either.
bool hold_output();
// Puts fds 1 and 2 back and writes the held text to the terminal, once. Uses only dup2, lseek,
// read, write and close, so signal handlers may call it.
void release_output();

}  // namespace tambrix
