#pragma once
// Every typed answer and every line of a history or results file passes through here.
#include <cstdint>

#include "dialogue/questions.h"

namespace tambrix {

struct WindowRecord;

// Character classes of edit_line.
constexpr int16_t edit_any = 1;      // space to 7Fh
constexpr int16_t edit_integer = 2;  // digits, - and +
constexpr int16_t edit_real = 3;     // digits, -, + and .
constexpr int16_t edit_letters = 4;  // A-Z, a-z
constexpr int16_t edit_upper = 5;    // letters, stored and shown in upper case
constexpr int16_t edit_listed = 6;   // only the characters of `allowed`

constexpr int line_buf_size = 256;

// The keyboard line editor, echoing into `window`; at most `max` characters. Returns buf,
// always NUL-terminated. Pre: buf holds at least min(max, 256) + 1 bytes.
char* edit_line(WindowRecord* window, char* buf, int16_t kind, const char* allowed, int16_t max);

// One answer from the keyboard (edit_line) while the input stream is standard input, otherwise
// one line of the input file, its newline kept; at the end of the file buf is left as it was.
// A file line longer than 255 characters is cut there and its rest skipped, so that every
// read takes exactly one line of the file. Pre: buf holds 256 bytes.
char* read_line(WindowRecord* window, char* buf, int16_t kind, const char* allowed, int16_t max);

// One answer: the next line of the input file while there is one (as read_line), otherwise the
// source of answers'. Pre: buf holds 256 bytes.
char* read_answer(Question question, WindowRecord* window, char* buf, const AnswerField& field);

// An answer left empty: Enter alone, or an empty file line.
inline bool empty_answer(const char* text) {
    return text[0] == '\0' || text[0] == '\r' || text[0] == '\n';
}

// Asks for a file name (at most 9 characters) and keeps its first word as `name`, cut to a stem
// of at most 8 characters; an empty answer keeps `name` as it was. Pre: name holds 80 bytes.
void read_file_stem(Question question, WindowRecord* window, char* name, char* line);

}  // namespace tambrix
