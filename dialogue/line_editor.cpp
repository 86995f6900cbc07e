/*
 * Brings one answer into the caller's buffer, from the input file or from a person. read_answer
 * looks at run_state.in_stream: an open file goes to read_line, while null or stdin goes to the
 * source of answers. read_line makes the same test and falls back to edit_line, the key-by-key
 * editor. read_file_stem asks the source of answers directly, so a file name is not taken from the
 * input file.
 */
#include "dialogue/line_editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "dialogue/run_driver.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

bool accepted(int16_t kind, char ch, const char* allowed) {
    const auto c = static_cast<unsigned char>(ch);
    switch (kind) {
        case edit_any: return c >= 0x20 && c <= 0x7F;
        case edit_integer: return std::isdigit(c) || c == '-' || c == '+';
        case edit_real: return std::isdigit(c) || c == '-' || c == '+' || c == '.';
        case edit_letters:
        case edit_upper: return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // strchr also finds the terminating NUL, so a zero character has to be ruled out first.
        case edit_listed: return allowed != nullptr && c != 0 && std::strchr(allowed, c) != nullptr;
        default: return false;
    }
}

}  // namespace

char* edit_line(WindowRecord* window, char* buf, int16_t kind, const char* allowed, int16_t max) {
    if (max > line_buf_size) max = line_buf_size;
    win_to_top(window);
    int count = 0;
    // Enter alone then returns an empty string, not the previous answer.
    buf[0] = '\0';
    while (count < max) {
        const char ch = static_cast<char>(kbd_read_key() & 0x7F);
        if (ch == 0) continue;  // arrows, function keys and every other extended key
        // Escape ends the line just as Enter does and keeps what was typed.
        if (ch == 13 || ch == 27) {
            win_printf(window, "%c", 13);
            win_printf(window, "%c", 10);
            break;
        }
        if (ch == 8) {
            if (count > 0) {
                // Steps back, blanks the character and steps back again.
                win_printf(window, "\b \b");
                buf[--count] = '\0';
            }
            continue;
        }
        // Ctrl-C, Ctrl-U and Ctrl-X wipe the whole line, and editing goes on.
        if (ch == 3 || ch == 21 || ch == 24) {
            for (; count > 0; --count) win_printf(window, "\b \b");
            buf[0] = '\0';
            continue;
        }
        // Stands after the control keys handled above, which it would otherwise swallow.
        if (ch < 32) continue;
        if (accepted(kind, ch, allowed)) {
            const char stored = kind == edit_upper ? static_cast<char>(std::toupper(ch)) : ch;
            buf[count++] = stored;
            buf[count] = '\0';
            win_print_raw(window, "%c", stored);
            // A full typed answer ends here; the Enter a person presses after it still belongs
            // to it. A one-key answer (the yes/no questions) is answered by its key alone.
            if (count == max && max > 1) kbd_take_next_enter();
        } else {
            win_printf(window, "%c", 7);
        }
    }
    return buf;
}

char* read_line(WindowRecord* window, char* buf, int16_t kind, const char* allowed, int16_t max) {
    if (max > line_buf_size) max = line_buf_size;
    std::FILE* in = run_state.in_stream.get();
    if (in == nullptr || in == stdin) return edit_line(window, buf, kind, allowed, max);
    char line[line_buf_size];
    if (std::fgets(line, sizeof line, in) == nullptr) return buf;
    const size_t length = std::strlen(line);
    // A full buffer without a newline means the line was cut. With 254 characters and a newline
    // the buffer is full too, but draining would then eat the next line.
    if (length == sizeof line - 1 && line[length - 1] != '\n') {
        int c = 0;
        while ((c = std::fgetc(in)) != EOF && c != '\n') {}
    }
    std::memcpy(buf, line, length + 1);
    return buf;
}

char* read_answer(Question question, WindowRecord* window, char* buf, const AnswerField& field) {
    std::FILE* in = run_state.in_stream.get();
    if (in != nullptr && in != stdin)
        return read_line(window, buf, field.kind, field.allowed, field.max);
    answer_source().line(question, window, field, buf);
    return buf;
}

void read_file_stem(Question question, WindowRecord* window, char* name, char* line) {
    answer_source().line(question, window, {edit_any, "", 9}, line);
    // Takes the first word only; an answer of blanks leaves name alone. The cut below applies to a
    // kept default as well.
    if (!empty_answer(line)) std::sscanf(line, "%79s", name);
    cut_file_stem(name);
}

}  // namespace tambrix
