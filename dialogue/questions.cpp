/*
 * Answers come from one replaceable source pointer; while it is null, requests fall through to a
 * keyboard object that passes them on to the key, line-editor and file-list routines.
 */
#include "dialogue/questions.h"

#include "dialogue/line_editor.h"
#include "textwin/file_chooser.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

class KeyboardAnswers final : public AnswerSource {
public:
    uint16_t key(Question) override { return kbd_read_key(); }
    void line(Question, WindowRecord* window, const AnswerField& field, char* line) override {
        edit_line(window, line, field.kind, field.allowed, field.max);
    }
    void file(Question, char* name) override { choose_file(name); }
};

// Not owned: an installed source must stay alive until it is replaced.
AnswerSource* current = nullptr;

}  // namespace

AnswerSource& keyboard_answers() {
    static KeyboardAnswers keyboard;
    return keyboard;
}

void set_answer_source(AnswerSource* source) { current = source; }

AnswerSource& answer_source() { return current != nullptr ? *current : keyboard_answers(); }

}  // namespace tambrix
