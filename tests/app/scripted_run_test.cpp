// The scripted run answers the dialogue by question, never from what the screen shows.
#include "app/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontends/headless/headless.h"
#include "pc/pc.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"

namespace tambrix {
namespace {

class ScriptedRunTest : public FreshProgram {
protected:
    static ScriptedRun run_walk() {
        TempDir dir;
        TempDir::write("walk.hst", "3.1\n2.7\n4.4\n3.9\n5.2\n4.1\n6.3\n5.5\n4.8\n6.9\nq\n");
        ScriptedAnswers answers;
        answers.history = "walk";
        answers.startup_count = 2;
        answers.seed = 7;
        answers.permutations = 40;
        answers.pictures = true;
        return run_scripted_dialogue(answers);
    }
};

// Whenever the run looks for keys, the text screen is overwritten: a run that read its questions
// back off the screen would lose its way; one that is asked them by id writes the same files.
TEST_F(ScriptedRunTest, WritesTheSameFilesWhateverTheScreenShows) {
    const ScriptedRun plain = run_walk();
    ASSERT_EQ(plain.end, ScriptedRun::End::done) << plain.problem;

    SetUp();
    static int scribbles = 0;
    scribbles = 0;
    for (int i = 0; i < 1000; ++i) {
        headless_frontend().then([] {
            std::fill(pc.text_memory.begin(), pc.text_memory.end(), 'X');
            ++scribbles;
        });
        headless_frontend().quiet_polls(1);
    }
    const ScriptedRun scribbled = run_walk();
    ASSERT_EQ(scribbled.end, ScriptedRun::End::done) << scribbled.problem;
    EXPECT_EQ(scribbled.results, plain.results);
    EXPECT_EQ(scribbled.lof_png, plain.lof_png);
    EXPECT_EQ(scribbled.data_png, plain.data_png);
    EXPECT_EQ(scribbled.histogram_png, plain.histogram_png);
    EXPECT_EQ(scribbled.tallied, 41);
    EXPECT_GT(scribbles, 30);  // after every permutation at the least
    EXPECT_FALSE(plain.lof_png.empty());
}

// A series the dialogue refuses ends the run through its return, with the reason.
TEST_F(ScriptedRunTest, ASeriesTheDialogueRefusesEndsTheRunWithItsReason) {
    struct Case {
        const char* series;
        ScriptedRun::End end;
    };
    const Case cases[] = {{"5\nq\n", ScriptedRun::End::too_few},
                          {"5\n5\n5\n5\nq\n", ScriptedRun::End::too_flat}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.series);
        SetUp();
        TempDir dir;
        TempDir::write("flat.hst", c.series);
        ScriptedAnswers answers;
        answers.history = "flat";
        const ScriptedRun run = run_scripted_dialogue(answers);
        EXPECT_EQ(run.end, c.end) << run.problem;
        EXPECT_TRUE(run.results.empty());
    }
}

// A history the dialogue cannot open sends it to the keyboard, which the run does not answer.
TEST_F(ScriptedRunTest, AHistoryTheDialogueCannotTakeIsAProblemNotAHang) {
    TempDir dir;
    ScriptedAnswers answers;
    answers.history = "absent";
    const ScriptedRun run = run_scripted_dialogue(answers);
    EXPECT_EQ(run.end, ScriptedRun::End::failed);
    EXPECT_EQ(run.problem, "the dialogue did not take the history file");
}

// The dialogue holds 500 values: a longer history is read to the 500th, and its closing
// reminders say once that the file held more. One of exactly 500 says nothing of it.
TEST_F(ScriptedRunTest, TheRemindersSayWhenTheHistoryHeldMoreThanTheDialogueRead) {
    for (const int n : {500, 501, 900}) {
        SCOPED_TRACE(n);
        SetUp();
        TempDir dir;
        std::string series;
        for (int i = 0; i < n; ++i) series += std::to_string(10 + (i * 37) % 23) + "\n";
        TempDir::write("long.hst", series + "q\n");
        ScriptedAnswers answers;
        answers.history = "long";
        answers.seed = 3;
        answers.permutations = 2;
        testing::internal::CaptureStdout();
        const ScriptedRun run = run_scripted_dialogue(answers);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(run.end, ScriptedRun::End::done) << run.problem;
        EXPECT_EQ(run.count, 500);
        const std::string note = "\nTAMBRIX read the first 500 values of... long.hst\n";
        const std::size_t at = out.find(note);
        EXPECT_EQ(at != std::string::npos, n > 500) << out;
        if (at != std::string::npos) {
            EXPECT_EQ(out.find(note, at + 1), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tambrix
