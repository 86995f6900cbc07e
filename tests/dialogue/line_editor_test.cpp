#include "dialogue/line_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/run_driver.h"
#include "pc/bios_keyboard.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

class LineEditorTest : public FreshProgram {
protected:
    void SetUp() override {
        FreshProgram::SetUp();
        word_wrap = 1;
        w = win_open(0, 0, 23, 78, 0, 2, 1, 0, 2, " T ", 0, 2, "", 0, 2);
    }
    std::string edit(const char* keys, int16_t kind, const char* allowed, int16_t max) {
        fe().type_text(keys);
        char buf[257];
        std::memset(buf, 'Z', sizeof buf);
        edit_line(w, buf, kind, allowed, max);
        return buf;
    }
    WindowRecord* w = nullptr;
};

TEST_F(LineEditorTest, EachKindAcceptsItsCharactersOnly) {
    struct Case {
        int16_t kind;
        const char* allowed;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {edit_any, "", "a B-1.~\r", "a B-1.~"},
        {edit_integer, "", "-12+3.4e\r", "-12+34"},
        {edit_real, "", "-1.5e+3x\r", "-1.5+3"},
        {edit_letters, "", "ab1C-d\r", "abCd"},
        {edit_upper, "", "ab1C-d\r", "ABCD"},
        {edit_listed, "qQ-.1234567890", "1x2.5 q\r", "12.5q"},
        {0, "", "abc\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(edit(c.typed, c.kind, c.allowed, 20), c.kept);
    }
}

TEST_F(LineEditorTest, EchoesAcceptedCharactersAndEndsTheLine) {
    edit("ab1C\r", edit_upper, "", 20);
    EXPECT_EQ(screen_text(1, 1, 1, 4), "ABC ");
    EXPECT_EQ(w->cursor_row, 1);  // Enter ended the line
    EXPECT_EQ(w->cursor_col, 0);
}

TEST_F(LineEditorTest, AnswerEndsByItselfAtTheMaximum) {
    EXPECT_EQ(edit("y", edit_listed, "yYnN", 1), "y");
    EXPECT_EQ(w->cursor_row, 0);  // no Enter was needed or echoed
    EXPECT_EQ(edit("\r", edit_listed, "yYnN", 1), "");
    EXPECT_EQ(edit("1234567890\r", edit_listed, "qQ-.1234567890", 9), "123456789");
    fe().type_text("0\r");  // the tenth key is left for whoever reads next
    EXPECT_EQ(kbd_read_key(), 0x0B30);
}

// The Enter a person presses after an answer that ended by itself is that answer's own: it is
// not the next answer, nor the key of a pause. Any other key first, or a one-key answer, and
// Enter is an answer again.
TEST_F(LineEditorTest, TheEnterAfterAFullAnswerIsNotTheNextAnswer) {
    struct Case {
        const char* first;  // typed to a nine-character answer, or one key of yYnN
        int16_t max;
        const char* then;  // typed to the next answer
        const char* next;
    };
    const Case cases[] = {
        {"999999999", 9, "\r5\r", "5"},
        {"999999999", 9, "\r\r", ""},  // the described Enter default, one Enter later
        {"99999999\r", 9, "\r", ""},   // ended by Enter: the next Enter is an answer
        {"999999999", 9, "7\r", "7"},
        {"y", 1, "\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.then);
        edit(c.first, edit_listed, c.max == 1 ? "yYnN" : "0123456789", c.max);
        EXPECT_EQ(edit(c.then, edit_listed, "0123456789", 9), c.next);
        EXPECT_FALSE(kbd_key_ready());
    }
}

TEST_F(LineEditorTest, ThePauseAfterAFullAnswerWaitsForAKeyOfItsOwn) {
    edit("123456789", edit_listed, "0123456789", 9);
    pc_push_key(0x1C0D);  // Enter, then Q, both waiting
    pc_push_key(0x1071);
    EXPECT_TRUE(kbd_key_ready());  // the Enter is taken away while looking
    EXPECT_EQ(kbd_read_key(), 0x1071);
    fe().type_text("\r");
    EXPECT_EQ(kbd_read_key() & 0xFF, 13);  // only the one Enter
}

TEST_F(LineEditorTest, EscEndsTheLineLikeEnterAndKeepsTheText) {
    EXPECT_EQ(edit("ab\x1b", edit_any, "", 9), "ab");
    EXPECT_EQ(w->cursor_row, 1);
}

TEST_F(LineEditorTest, BackspaceAndLineKillsEraseFromScreenAndBuffer) {
    EXPECT_EQ(edit("\babc\bd\r", edit_any, "", 9), "abd");
    EXPECT_EQ(screen_text(1, 1, 1, 4), "abd ");
    win_clear(w);
    fe().type_text("abc");
    fe().type_key(0x1615);  // Ctrl-U
    fe().type_text("x");
    fe().type_key(0x2D18);  // Ctrl-X
    fe().type_text("yz\r");
    char buf[16];
    EXPECT_STREQ(edit_line(w, buf, edit_any, "", 9), "yz");
    EXPECT_EQ(screen_text(1, 1, 1, 4), "yz  ");
}

TEST_F(LineEditorTest, ExtendedAndControlKeysAreIgnoredWithoutASign) {
    fe().type_keys({key_up, key_f10, key_left, 0x1E01, 0x2E03});
    fe().type_text("ok\r");
    char buf[16];
    EXPECT_STREQ(edit_line(w, buf, edit_any, "", 9), "ok");
    EXPECT_TRUE(fe().tones_hz.empty());
    EXPECT_EQ(screen_text(1, 1, 1, 3), "ok ");
}

TEST_F(LineEditorTest, ReadLineTakesOneFileLineAndLeavesTheBufferAtTheEnd) {
    TempDir dir;
    TempDir::write("lines.txt", "first\n" + std::string(300, '7') + "\nthird");
    run_state.in_stream.reset(std::fopen("lines.txt", "r"));
    char buf[256];
    EXPECT_STREQ(read_line(w, buf, 0, "", 255), "first\n");
    read_line(w, buf, 0, "", 255);
    EXPECT_EQ(std::string(buf), std::string(255, '7'));  // cut, and its rest skipped
    EXPECT_STREQ(read_line(w, buf, 0, "", 255), "third");
    EXPECT_STREQ(read_line(w, buf, 0, "", 255), "third");  // at the end: unchanged
    run_state.in_stream.reset();
}

TEST_F(LineEditorTest, ReadLineAtTheKeyboardEdits) {
    run_state.in_stream.reset(stdin);
    fe().type_text("12\r");
    char buf[256];
    EXPECT_STREQ(read_line(w, buf, edit_listed, "0123456789", 4), "12");
}

TEST_F(LineEditorTest, YesNoQuestionsTakeOneAcceptedKeyAndDefaultToYes) {
    struct Case {
        const char* typed;
        char answer;
    };
    const Case cases[] = {{"\r", 'y'}, {"\x1b", 'y'}, {"n", 'n'},
                          {"xN", 'N'}, {"Y", 'Y'},    {"q1y", 'y'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fe().type_text(c.typed);
        EXPECT_EQ(ask_yes_no(w, Question::stop, "\n\tView it ? [Y|n] : "), c.answer);
        EXPECT_FALSE(pc_key_waiting());
    }
    EXPECT_NE(screen_text(0, 0, 25, 80).find("View it ? [Y|n] : "), std::string::npos);
}

}  // namespace
}  // namespace tambrix
