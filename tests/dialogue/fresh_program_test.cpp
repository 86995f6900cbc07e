// The one fixture puts every record of static storage back to program-start state.
#include "tests/support/fresh_program.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/print_log.h"
#include "pc/bios_keyboard.h"
#include "pc/bios_printer.h"
#include "tests/support/screen_text.h"

namespace tambrix {
namespace {

// These functions only give the hooks an address that differs from their program-start value, so
// the checks at the end can tell whether each pointer was put back.
int no_print(WindowRecord*, const char*) { return 0; }
void exit_nowhere(int) {}
uint16_t no_key() { return 0; }

// Answers nothing; only its address matters here.
class SilentAnswers final : public AnswerSource {
public:
    uint16_t key(Question) override { return 0; }
    void line(Question, WindowRecord*, const AnswerField&, char* line) override { line[0] = 0; }
    void file(Question, char* name) override { name[0] = 0; }
};

class FreshProgramTest : public FreshProgram {};

TEST_F(FreshProgramTest, EveryRecordIsBackAtProgramStart) {
    int16_t seed = 5;
    // This is the first number the generator gives after program start with seed 5. It is taken
    // before anything else touches the generator, as the reference for the check after the reset.
    const double first_deviate = ran1(&seed);

    // A run left half-way: windows open, a pick list open, every setting changed.
    win_set_shadow(1, 8, 0, 0);
    word_wrap = 1;
    win_open(2, 2, 5, 20, 0, 7, 1, 0, 7, " A ", 0, 7, "", 0, 7);
    win_open(4, 4, 5, 20, 0, 3, 2, 0, 3, " B ", 0, 3, "", 0, 3);
    pick_depth = 2;
    bright_background = 1;
    alloc_failures_after = 3;
    series_store.count = 7;
    series_store.max_lof = 12.5;
    series_store.interactive = 1;
    seed = -9;
    ran1(&seed);
    fit_progress_hooks.print = no_print;
    gr_init_driver();
    gr_set_mode(18, 2, 0);
    gr_world(1);
    run_state.nopause_left = 0;
    run_state.tally[40] = 3;
    last_scan = 1;
    prt_select_laser();
    pc_printer_begin("left open");
    prt_byte('x');
    print_log_add({"x.prn", "left over", 1, ""});
    run_exit = exit_nowhere;
    run_state.ended = true;
    SilentAnswers silent;
    // The object lives on this test's stack, so the pointer handed over here is good only until
    // the test returns. The reset must have replaced it by then.
    set_answer_source(&silent);
    plot_pause_key = no_key;
    pc_push_key(key_esc);
    fill_desk();

    // The framework has already called SetUp() once before this body. This second call is the one
    // under test: it has to undo everything above, not merely start from clean storage.
    SetUp();

    EXPECT_EQ(top_window, nullptr);
    EXPECT_EQ(hook_state, 0);
    EXPECT_EQ(shadow_style, 0);
    EXPECT_EQ(word_wrap, 0);
    EXPECT_EQ(pick_depth, 0);
    EXPECT_EQ(bright_background, 0);
    // The start value is -1, not 0, so zeroing this variable would not be enough. The same holds
    // for nopause_left below, which starts at 100.
    EXPECT_EQ(alloc_failures_after, -1);
    EXPECT_EQ(series_store.count, 0);
    EXPECT_EQ(series_store.max_lof, 0.0);
    EXPECT_EQ(series_store.interactive, 0);
    // The seed is passed by address and was last set to -9, so it must be 5 again for the
    // comparison. Equal seeds alone do not suffice: the state kept inside ran1 must be back as
    // well.
    seed = 5;
    EXPECT_EQ(ran1(&seed), first_deviate);  // the generator is uninitialised again
    EXPECT_EQ(fit_progress_hooks.print, nullptr);
    EXPECT_EQ(graphics_state.current_mode, 0);
    EXPECT_EQ(graphics_state.clip_on, 0);
    EXPECT_EQ(graphics_state.world_on, 0);
    EXPECT_EQ(graphics_state.driver.put_pixel, nullptr);
    EXPECT_EQ(run_state.nopause_left, 100);
    EXPECT_EQ(run_state.tally[40], 0);
    EXPECT_EQ(last_scan, 0);
    EXPECT_EQ(selected_dump_driver, nullptr);
    EXPECT_FALSE(pc.printer.in_print);
    EXPECT_TRUE(memory_printer().bytes.empty());
    EXPECT_EQ(&pc_printer(), &memory_printer());
    EXPECT_TRUE(print_log().empty());
    EXPECT_EQ(run_exit, nullptr);
    EXPECT_FALSE(run_state.ended);
    EXPECT_EQ(&answer_source(), &keyboard_answers());
    // The cast names the exact signature of the function, so that both sides of the comparison
    // have the same pointer type.
    EXPECT_EQ(plot_pause_key, static_cast<uint16_t (*)()>(kbd_read_key));
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc.video.mode, video_mode_text);
    EXPECT_EQ(screen_row(0), std::string(80, ' '));
}

}  // namespace
}  // namespace tambrix
