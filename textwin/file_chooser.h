#pragma once
// The file chooser: lists the current directory's files with a given extension in a pick list and
// hands back the chosen name without its extension.
#include <cstddef>
#include <cstdint>

namespace tambrix {

constexpr int choose_file_buffer_bytes = 80;
constexpr int choose_file_visible = 10;  // names shown at a time; every matching file is offered
// Room for one full path in the name store: drive, colon, '\', 63 characters of directory, '\',
// an 8.3 name and the NUL.
constexpr int dir_scan_entry_bytes = 80;

// buffer: at least choose_file_buffer_bytes, holding the extension ("hst", "sav") on entry. On
// return it holds the chosen name (at most 8 characters, no extension; append "." and the
// extension and open it with dos_fopen), "ESCKEY" when the user left the list with Escape, or
// "notfound" when no file matched (the user has been told in a pop-up). Without memory for the
// name store it holds the search pattern, after a message and a key.
void choose_file(char* buffer);

// Collects the full paths ("C:\dir\NAME.EXT") of up to `limit` ordinary files matching the
// pattern, in the order the search returns them, one after another into `store` (store_bytes
// long), their addresses into `names`. Returns how many it collected; a path that would not fit
// the rest of the store ends the collection.
int16_t dir_scan(const char* pattern, int16_t limit, char** names, char* store,
                 std::size_t store_bytes);

// The text cut to `room` characters by dropping its head behind "...", so its end (the file
// mask) stays in sight; a text that fits, or a room under 4, is copied (cut at the room).
void fit_tail(const char* text, std::size_t room, char* out, std::size_t out_size);

// DOS services through sys_interrupt: the current drive (0 = A:), and the current directory of a
// drive (0 = the current one) without drive letter or leading '\' into a buffer of at least 64
// bytes; status 0 or the DOS error.
int16_t sys_get_drive();
int16_t sys_get_cwd(int16_t drive, char* buffer);

}  // namespace tambrix
