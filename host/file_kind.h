#pragma once
// What a name stands for, before the program reads or replaces it: only regular files are read
// or replaced. A FIFO, a device, a socket or a directory (or a link to one) is refused without
// being opened in a way that could block, so nobody's pipe is waited on and no device is
// clobbered.
#include <cstddef>
#include <string>

namespace tambrix {

// "a FIFO", "a character device", "a block device", "a socket", "a directory" for what the
// name stands for (links followed); "" for a regular file or when nothing is there.
std::string irregular_kind(const char* path);

// Opens a regular file for reading (blocking as usual once open): its descriptor, or -1 with
// errno set when it cannot be opened, or with `kind` set when the name is no regular file.
int open_regular_file(const char* path, std::string& kind);

// Reads a whole regular file of at most `most` bytes. False with errno set when it cannot be
// read (EFBIG when larger); false with `kind` set when the name is no regular file.
bool read_regular_file(const char* path, std::size_t most, std::string& bytes, std::string& kind);

}  // namespace tambrix
