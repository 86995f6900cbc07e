/*
 * Drives the emulated PC through its BIOS services, ports, clock and key functions, then checks
 * the global pc state or what the test front end recorded. The video services are reached by two
 * routes: through sys_interrupt with a register block, which tests the unpacking of registers, and
 * directly through the bios_video functions, which tests the effects in more depth. The
 * table-driven tests call SetUp again for each row, so a row starts from a fresh machine. Tests of
 * ticks and pacing set fake_clock by hand, and results that end the process are checked in a child
 * process.
 */
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <functional>

#include "pc/bios_keyboard.h"
#include "pc/bios_video.h"
#include "pc/frontend.h"
#include "pc/interrupt.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"

namespace tambrix {
namespace {

class PcTest : public FreshPc {};

// The result block is zeroed before the call, so a non-zero register in the answer was either
// written by the service or carried over from in. The status is dropped unless the caller gives a
// pointer for it.
RegisterBlock call(int16_t number, RegisterBlock in, int16_t* status = nullptr) {
    RegisterBlock out{};
    const int16_t s = sys_interrupt(number, &in, &out);
    if (status) *status = s;
    return out;
}

TEST_F(PcTest, PowerOnIsBlankTextModeWithAVisibleCursor) {
    EXPECT_EQ(pc.video.mode, 3);
    // The two opposite corners, (0,0) and (24,79), sample both ends of the 80 x 25 page.
    EXPECT_EQ(char_at(0, 0), ' ');
    EXPECT_EQ(attr_at(24, 79), 0x07);
    EXPECT_TRUE(pc_snapshot().cursor_visible);
    // Offsets in the BIOS data area: 0x62 holds the active page, 0x49 the video mode and 0x10 the
    // equipment word, whose bits 4 and 5 tell the initial video mode.
    EXPECT_EQ(pc_bda_read8(0x62), 0);
    EXPECT_EQ(pc_bda_read8(0x49), 3);
    EXPECT_EQ(pc_bda_read16(0x10) & 0x30, 0x20);  // colour 80 x 25
}

TEST_F(PcTest, SysInterruptReportsVideoStateThroughRegisters) {
    RegisterBlock in{};
    in.ah = 0x02;
    in.dh = 12;
    in.dl = 34;
    // Starts at -1, so that a 0 afterwards can only have come from the call.
    int16_t status = -1;
    call(0x10, in, &status);
    EXPECT_EQ(status, 0);
    in = {};
    // The block was cleared first, so the 12 and 34 in the answer come from the stored cursor and
    // not from registers left over from the call that set it.
    in.ah = 0x03;
    RegisterBlock out = call(0x10, in);
    EXPECT_EQ(out.dh, 12);
    EXPECT_EQ(out.dl, 34);
    EXPECT_EQ(out.ch, 6);
    EXPECT_EQ(out.cl, 7);
    in = {};
    in.ah = 0x0F;
    out = call(0x10, in);
    EXPECT_EQ(out.al, 3);
    EXPECT_EQ(out.ah, 80);
    EXPECT_EQ(out.bh, 0);
    EXPECT_EQ(call(0x11, {}).al & 0x30, 0x20);
    out = call(0x12, {});
    // AX is put together from its halves, as << binds tighter than |: 640 is 0x0280, so AH holds 2
    // and AL 0x80.
    EXPECT_EQ(out.ah << 8 | out.al, 640);
}

// Every video and keyboard service from its registers to its effect, as sys_interrupt unpacks
// them: each row sets up, issues one call, and looks at what it did.
TEST_F(PcTest, EachServiceTakesItsArgumentsFromItsOwnRegisters) {
    // Takes the eight byte registers in the order AX, BX, CX, DX, high half first. A count in CX
    // or a corner in DX is therefore two arguments: a count of 3 is written as 0, 3.
    auto regs = [](uint8_t ah, uint8_t al, uint8_t bh, uint8_t bl, uint8_t ch, uint8_t cl,
                   uint8_t dh, uint8_t dl) {
        RegisterBlock r{};
        r.ah = ah;
        r.al = al;
        r.bh = bh;
        r.bl = bl;
        r.ch = ch;
        r.cl = cl;
        r.dh = dh;
        r.dl = dl;
        return r;
    };
    // before may be nullptr, which makes an empty std::function that the loop tests for. check is
    // called without such a test, so each row must supply one.
    struct Case {
        const char* what;
        int16_t number;
        RegisterBlock in;
        std::function<void()> before;
        std::function<void(const RegisterBlock&)> check;
    };
    const Case cases[] = {
        {"00h: the mode in AL", 0x10, regs(0x00, 18, 0, 0, 0, 0, 0, 0), nullptr,
         [](const RegisterBlock&) { EXPECT_EQ(pc.video.mode, 18); }},
        {"01h: cursor lines in CH, CL", 0x10, regs(0x01, 0, 0, 0, 0x20, 3, 0, 0), nullptr,
         [](const RegisterBlock&) {
             EXPECT_EQ(pc.video.cursor_start, 0x20);
             EXPECT_EQ(pc.video.cursor_end, 3);
         }},
        {"02h: page in BH, row in DH, column in DL", 0x10, regs(0x02, 0, 1, 0, 0, 0, 5, 7), nullptr,
         [](const RegisterBlock&) {
             EXPECT_EQ(pc.video.cursor_row[1], 5);
             EXPECT_EQ(pc.video.cursor_col[1], 7);
             // Each page keeps its own cursor: setting the one of page 1 leaves page 0 at its home
             // row.
             EXPECT_EQ(pc.video.cursor_row[0], 0);
         }},
        {"03h: page in BH; position in DH, DL, lines in CH, CL", 0x10,
         regs(0x03, 0, 2, 0, 0, 0, 0, 0), [] { bios_video_set_cursor(2, 9, 11); },
         [](const RegisterBlock& out) {
             // The request holds only zeros besides AH and the page, so these values must have
             // been read from the cursor of page 2, which is not the page on show.
             EXPECT_EQ(out.dh, 9);
             EXPECT_EQ(out.dl, 11);
             EXPECT_EQ(out.ch, 6);
             EXPECT_EQ(out.cl, 7);
         }},
        {"06h: lines in AL, attribute in BH, corners in CX and DX", 0x10,
         regs(0x06, 1, 0x1E, 0, 1, 2, 3, 4), [] { pc.text_memory[text_offset(0, 2, 3)] = 'M'; },
         [](const RegisterBlock&) {
             // The rectangle spans rows 1 to 3 and columns 2 to 4. Scrolling it up one line takes
             // the M from row 2 to row 1 and leaves row 3 blank in attribute 0x1E.
             EXPECT_EQ(char_at(1, 3), 'M');
             EXPECT_EQ(attr_at(3, 4), 0x1E);
             EXPECT_EQ(attr_at(3, 5), 0x07);  // right of the rectangle
             EXPECT_EQ(attr_at(0, 3), 0x07);  // above it
         }},
        {"07h: the same, downwards", 0x10, regs(0x07, 1, 0x2F, 0, 1, 2, 3, 4),
         [] { pc.text_memory[text_offset(0, 1, 2)] = 'M'; },
         [](const RegisterBlock&) {
             // Downwards the freed line is at the top: the M goes from row 1 to row 2, and row 1
             // is blanked in 0x2F.
             EXPECT_EQ(char_at(2, 2), 'M');
             EXPECT_EQ(attr_at(1, 2), 0x2F);
         }},
        {"09h: character in AL, page in BH, attribute in BL, count in CX", 0x10,
         regs(0x09, 'Q', 0, 0x4F, 0, 3, 0, 0), [] { bios_video_set_cursor(0, 4, 78); },
         [](const RegisterBlock&) {
             // Three cells from (4,78) fill columns 78 and 79 and then run on to (5,0). The cursor
             // stays where it was, unlike with service 0Eh.
             EXPECT_EQ(screen_text(4, 78, 1, 2), "QQ");
             EXPECT_EQ(char_at(5, 0), 'Q');
             EXPECT_EQ(attr_at(5, 0), 0x4F);
             EXPECT_EQ(char_at(5, 1), ' ');
             EXPECT_EQ(pc.video.cursor_col[0], 78);
         }},
        {"0Eh: character in AL, colour in BL", 0x10, regs(0x0E, 'T', 0, 0x0C, 0, 0, 0, 0),
         [] { bios_video_set_cursor(0, 6, 10); },
         [](const RegisterBlock&) {
             EXPECT_EQ(char_at(6, 10), 'T');
             EXPECT_EQ(pc.video.cursor_col[0], 11);
         }},
        {"0Eh in mode 18: the glyph in BL's colour", 0x10, regs(0x0E, 'T', 0, 0x0C, 0, 0, 0, 0),
         [] { bios_video_set_mode(18); },
         [](const RegisterBlock&) {
             EXPECT_EQ(bios_video_drawn_text(pc).size(), 1u);
             EXPECT_EQ(bios_video_drawn_text(pc)[0].colour, 0x0C);
         }},
        {"0Fh: columns in AH, mode in AL, page in BH", 0x10, regs(0x0F, 0, 0, 0x55, 0, 0, 0, 0),
         [] { bios_video_set_mode(18); },
         [](const RegisterBlock& out) {
             EXPECT_EQ(out.ah, 80);
             EXPECT_EQ(out.al, 18);
             EXPECT_EQ(out.bh, 0);
             // BL is not part of the answer, so the 0x55 that went in must come back.
             EXPECT_EQ(out.bl, 0x55);
         }},
        {"1000h: register in BL, value in BH", 0x10, regs(0x10, 0x00, 1, 0, 0, 0, 0, 0), nullptr,
         [](const RegisterBlock&) { EXPECT_EQ(pc.video.palette0, 1); }},
        {"1000h for another register: nothing", 0x10, regs(0x10, 0x00, 1, 3, 0, 0, 0, 0), nullptr,
         [](const RegisterBlock&) { EXPECT_EQ(pc.video.palette0, 0); }},
        {"1001h: not a service here", 0x10, regs(0x10, 0x01, 1, 0, 0, 0, 0, 0), nullptr,
         [](const RegisterBlock&) { EXPECT_EQ(pc.video.palette0, 0); }},
        {"16h 01h: the waiting key in AX, left waiting", 0x16, regs(0x01, 0, 0, 0, 0, 0, 0, 0),
         [] { pc_push_key(0x1C0D); },
         [](const RegisterBlock& out) {
             // A key is one word with the scan code in the high byte and the character in the low
             // one: 0x1C0D gives AH 0x1C and AL 0x0D.
             EXPECT_EQ(out.ah << 8 | out.al, 0x1C0D);
             EXPECT_TRUE(pc_key_waiting());
         }},
        {"16h 00h: the key in AX, taken", 0x16, regs(0x00, 0, 0, 0, 0, 0, 0, 0),
         [] { pc_push_key(0x2C7A); },
         [](const RegisterBlock& out) {
             EXPECT_EQ(out.ah << 8 | out.al, 0x2C7A);
             EXPECT_FALSE(pc_key_waiting());
         }},
        {"21h 19h: drive C in AL", 0x21, regs(0x19, 0, 0, 0, 0, 0, 0, 0), nullptr,
         [](const RegisterBlock& out) { EXPECT_EQ(out.al, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has set up once already, but rows must not see each other's effects. Without
        // this call the 1001h row, which expects palette0 to be 0, would find the 1 stored by the
        // first 1000h row.
        SetUp();
        if (c.before) c.before();
        int16_t status = -1;
        const RegisterBlock out = call(c.number, c.in, &status);
        EXPECT_EQ(status, 0);
        c.check(out);
    }
}

TEST_F(PcTest, SysInterruptKeepsSegmentsUnlessGivenAndIgnoresUnknownServices) {
    RegisterBlock in{};
    in.ds = 0x1234;
    in.es = 0;
    in.si = 0x55;
    in.di = 0x66;
    in.ah = 0x77;  // no such video service
    in.bl = 0x42;
    int16_t status = -1;
    const auto before = pc.text_memory;
    // The result block starts as zeros, so DS, SI, DI, AH and BL below can only match because
    // sys_interrupt carries the input over even when no service handles it.
    const RegisterBlock out = call(0x10, in, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.ds, 0x1234);
    EXPECT_EQ(out.es, 0);
    EXPECT_EQ(out.si, 0x55);
    EXPECT_EQ(out.di, 0x66);
    EXPECT_EQ(out.ah, 0x77);
    EXPECT_EQ(out.bl, 0x42);
    EXPECT_EQ(pc.text_memory, before);
    RegisterBlock untouched{};
    untouched.al = 9;
    // This goes to sys_interrupt directly, since call would start from a zeroed result. The 5 must
    // be in place beforehand to show that neither the 9 from the input nor a zero is written over
    // it.
    RegisterBlock out0{};
    out0.al = 5;
    EXPECT_EQ(sys_interrupt(0, &untouched, &out0), 0);
    EXPECT_EQ(out0.al, 5);  // number 0 issues nothing
}

TEST_F(PcTest, ScrollMovesRowsAndBlanksInTheGivenAttribute) {
    for (int r = 0; r < 5; ++r)
        pc.text_memory[text_offset(0, r, 1)] = static_cast<uint8_t>('A' + r);
    // Up by two lines in rows 0 to 4, columns 1 to 2: C, D and E move to rows 0 to 2, A and B are
    // lost, and rows 3 and 4 become blanks in 0x1E.
    bios_video_scroll(false, 2, 0x1E, 0, 1, 4, 2);
    EXPECT_EQ(screen_text(0, 1, 5, 1), "C\nD\nE\n \n ");
    EXPECT_EQ(attr_at(3, 1), 0x1E);
    EXPECT_EQ(attr_at(3, 3), 0x07);  // outside the rectangle
    // true scrolls down, so the blank line now comes in at the top.
    bios_video_scroll(true, 1, 0x70, 0, 1, 4, 2);
    EXPECT_EQ(screen_text(0, 1, 5, 1), " \nC\nD\nE\n ");
    // A count of 0 does not mean no scrolling: it blanks the whole rectangle.
    bios_video_scroll(false, 0, 0x40, 0, 1, 4, 2);
    EXPECT_EQ(screen_text(0, 1, 5, 1), " \n \n \n \n ");
    // The background is the high half of the attribute, so 0x40 shows as 4. Columns 0 and 3 lie
    // outside the rectangle and keep 0.
    EXPECT_EQ(bg_picture(0, 0, 1, 4), "0440");
}

TEST_F(PcTest, WriteCellsRunsOnPastTheRowAndStopsAtTheEndOfMemory) {
    bios_video_set_cursor(0, 0, 78);
    bios_video_write_cells(0, 'x', 0x1F, 4);
    EXPECT_EQ(screen_text(0, 78, 1, 2), "xx");
    EXPECT_EQ(screen_text(1, 0, 1, 3), "xx ");
    EXPECT_EQ(pc.video.cursor_col[0], 78);  // the cursor does not move
    bios_video_set_cursor(7, 24, 79);
    bios_video_write_cells(7, 'y', 0x07, 500);  // page 7 ends 48 cells later
    // A cell is a character byte followed by an attribute byte, so the last character sits two
    // bytes before the end. Page 7 begins at 7 * 4096 = 28672 and its cell (24,79) at 32670, which
    // leaves room for 49 of the 500 cells asked for.
    EXPECT_EQ(pc.text_memory[text_memory_bytes - 2], 'y');
}

TEST_F(PcTest, TeletypeAdvancesWrapsAndScrollsAtTheBottom) {
    // A marker for the number of scrolls: one scroll takes it from row 1 to row 0, a second would
    // push it off the screen.
    pc.text_memory[text_offset(0, 1, 0)] = 'S';
    bios_video_set_cursor(0, 24, 78);
    bios_video_teletype('a', 0);
    // Filling column 79 of the last row scrolls at once, without waiting for another character.
    // The a and b therefore end up in row 23 and the cursor at the start of an empty row 24.
    bios_video_teletype('b', 0);
    EXPECT_EQ(screen_text(23, 78, 1, 2), "ab");  // the screen scrolled up once
    EXPECT_EQ(char_at(0, 0), 'S');
    EXPECT_EQ(pc.video.cursor_row[0], 24);
    EXPECT_EQ(pc.video.cursor_col[0], 0);
    bios_video_teletype('\r', 0);
    bios_video_teletype('c', 0);
    // The c moved the cursor to column 1; backspace takes it back to 0 and erases nothing, so the
    // d is what replaces the c.
    bios_video_teletype('\b', 0);
    bios_video_teletype('d', 0);
    EXPECT_EQ(char_at(24, 0), 'd');
}

// Control characters move the cursor and draw nothing, in text and in graphics mode alike;
// backspace stops at column 0 and never goes back to the row above.
TEST_F(PcTest, TeletypeControlCharactersOnlyMoveTheCursor) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint8_t row, col;
        uint8_t ch;
        uint8_t to_row, to_col;
    };
    const Case cases[] = {
        {"backspace", 3, 5, 10, '\b', 5, 9},
        {"backspace at column 0", 3, 5, 0, '\b', 5, 0},
        {"backspace at the top left", 3, 0, 0, '\b', 0, 0},
        {"carriage return", 3, 5, 10, '\r', 5, 0},
        {"line feed", 3, 5, 10, '\n', 6, 10},
        {"line feed on the last row", 3, 24, 10, '\n', 24, 10},
        {"bell", 3, 5, 10, 7, 5, 10},
        {"backspace in mode 18", 18, 5, 10, '\b', 5, 9},
        {"backspace at column 0 in mode 18", 18, 5, 0, '\b', 5, 0},
        {"line feed on the last row of mode 18", 18, 29, 3, '\n', 29, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The mode goes before the cursor because the valid rows depend on it: row 29 is the last
        // of the 30 in mode 18 but does not exist in mode 3.
        bios_video_set_mode(c.mode);
        bios_video_set_cursor(0, c.row, c.col);
        // Taken after the mode set, so that its clearing of memory is not mistaken for drawing.
        // The screen is blank here, so a scroll would move blanks over blanks and also leave both
        // equal.
        const auto text = pc.text_memory;
        const auto planes = pc.planes;
        bios_video_teletype(c.ch, 0x0F);
        EXPECT_EQ(pc.video.cursor_row[0], c.to_row);
        EXPECT_EQ(pc.video.cursor_col[0], c.to_col);
        EXPECT_EQ(pc.text_memory, text);
        EXPECT_EQ(pc.planes, planes);
    }
}

TEST_F(PcTest, TeletypeAtACursorFarOffTheScreenStaysInsideMemory) {
    // The teletype call has no page argument and writes to the active page, so that page must be
    // chosen first.
    pc.video.active_page = 7;
    bios_video_set_cursor(7, 200, 200);
    const auto before = pc.text_memory;
    bios_video_teletype('z', 0);  // (200 * 80 + 200) * 2 + 7 * 4096 lies past video memory
    EXPECT_EQ(pc.text_memory, before);
    EXPECT_EQ(pc.video.cursor_row[7], 24);  // past the last row: the page moved up one row
}

TEST_F(PcTest, ModeSetClearsTextAndRecordsGraphicsMode) {
    pc.text_memory[0] = 'Z';
    bios_video_set_cursor_shape(0x10, 0);
    bios_video_set_mode(0x83);  // bit 7 keeps memory
    EXPECT_EQ(char_at(0, 0), 'Z');
    EXPECT_EQ(pc.video.cursor_start, 6);
    bios_video_set_mode(3);
    EXPECT_EQ(char_at(0, 0), ' ');
    // Leaves a mark in a plane while still in text mode, to show that entering mode 18 clears the
    // planes.
    pc.planes[2][5] = 0xFF;
    bios_video_set_mode(18);
    EXPECT_EQ(pc.video.mode, 18);
    EXPECT_EQ(pc.planes[2][5], 0);
    bios_video_set_mode(4);  // not emulated: nothing changes
    EXPECT_EQ(pc.video.mode, 18);
}

TEST_F(PcTest, SpeakerPortsStartAndStopATone) {
    // 0xB6 makes timer channel 2 a square wave and announces its divisor as low byte, then high
    // byte. The two writes to port 0x42 must keep that order: 1193180 / 500 is 2386, or 0x0952,
    // sent as 0x52 and 0x09.
    pc_port_out(0x43, 0xB6);
    const uint16_t divisor = 1193180 / 500;
    pc_port_out(0x42, divisor & 0xFF);
    pc_port_out(0x42, divisor >> 8);
    // Bits 0 and 1 together let the timer drive the speaker. Reading the port first keeps its
    // other bits as they were.
    pc_port_out(0x61, pc_port_in(0x61) | 3);
    pc_port_out(0x61, pc_port_in(0x61) & ~3);
    // Loading the divisor alone starts no tone, or the list would be longer; 0 stands for silence.
    EXPECT_EQ(fe().tones_hz, (std::vector<int>{500, 0}));
}

TEST_F(PcTest, TicksAdvanceAboutEighteenTimesASecond) {
    EXPECT_EQ(pc_ticks(), 0);
    fake_clock().ms = 1000;
    // The PC timer runs at about 18.2 ticks a second, and the fraction is dropped.
    EXPECT_EQ(pc_ticks(), 18);
    fake_clock().ms = 3600000;
    // The count is 16 bits wide: 65543 - 65536 leaves 7.
    EXPECT_EQ(pc_ticks(), static_cast<uint16_t>(65543));  // an hour wraps the word
}

int handler_runs = 0;
// If the poll took the second Ctrl-C as a new interrupt, the handler would call itself without
// end. A count of 1 in the test shows that it does not.
void count_and_interrupt_again() {
    ++handler_runs;
    headless_frontend().press_ctrl_c();  // a Ctrl-C while the handler runs is ignored
    pc_poll_key();
}

TEST_F(PcTest, InterruptRunsTheHandlerAtTheNextKeyWait) {
    handler_runs = 0;
    ASSERT_EQ(pc_set_interrupt_handler(count_and_interrupt_again), 0);
    fe().press_ctrl_c();
    // The wait needs a key to return: the handler runs first and the same wait then goes on to
    // deliver Enter. With nothing in the script it would end the process instead.
    fe().type_key(key_enter);
    EXPECT_EQ(pc_wait_key(), key_enter);
    EXPECT_EQ(handler_runs, 1);
    EXPECT_GE(fe().invalidations, 1);  // the screen is redrawn after the handler
}

TEST_F(PcTest, InterruptWithoutAHandlerEndsTheRun) {
    fe().press_ctrl_c();
    // EXPECT_EXIT runs the wait in a child process, so the exit does not end the test run. 130 is
    // the usual status for Ctrl-C, 128 plus signal number 2.
    EXPECT_EXIT(pc_wait_key(), ::testing::ExitedWithCode(130), "");
}

TEST_F(PcTest, HandlerCannotBeSetWhenCtrlCCannotReachTheProgram) {
    fe().armed = false;
    EXPECT_EQ(pc_set_interrupt_handler(count_and_interrupt_again), -1);
}

TEST_F(PcTest, WaitPresentsFirstAndPollsPresentAtMostSixtyTimesASecond) {
    fe().type_key(key_esc);
    pc_wait_key();
    EXPECT_EQ(fe().presents, 1);
    ASSERT_EQ(fe().waits.size(), 1u);
    for (int i = 0; i < 10; ++i) pc_poll_key();
    EXPECT_EQ(fe().presents, 1);  // no time has passed since the wait presented
    // 16 ms is one frame at about sixty a second. Of the two polls that follow, only the first
    // presents, since the clock stands still between them.
    fake_clock().ms += 16;
    pc_poll_key();
    pc_poll_key();
    EXPECT_EQ(fe().presents, 2);
}

// A front end that wants its input looked at once a millisecond at most, as the terminal does.
class ThrottledFrontend : public Frontend {
public:
    void present(const PcState&) override { ++presents; }
    void read_keys(int wait_ms) override {
        // A wait of 0 ms marks a poll; reads that may block are not counted.
        if (wait_ms == 0) ++polls_seen;
        // The key is pushed at the next read and then forgotten, so it arrives once, and only if
        // the front end is really asked. 0 means that no key is lined up.
        if (key_on_next_read != 0) pc_push_key(key_on_next_read);
        key_on_next_read = 0;
    }
    void sound(int) override {}
    bool take_interrupt() override { return false; }
    int input_check_interval_ms() override { return 1; }
    int presents = 0;
    int polls_seen = 0;
    uint16_t key_on_next_read = 0;
};

// Polls until one finds a key (or `most` polls); how many it took.
int polls_until_key(int most) {
    // Starts at 1 because the loop condition makes the first poll. The result is also `most` when
    // no key turns up, so only a smaller number proves that one was found.
    int polls = 1;
    while (!pc_poll_key() && polls < most) ++polls;
    return polls;
}

TEST_F(PcTest, PollsWithinTheFrontEndsIntervalAreAnsweredWithoutIt) {
    ThrottledFrontend throttled;
    pc_attach(throttled);
    int found = 0;
    for (int i = 0; i < 100000; ++i) found += pc_poll_key();  // a dump's polls, all at once
    EXPECT_EQ(found, 0);
    EXPECT_EQ(throttled.polls_seen, 1);
    EXPECT_EQ(throttled.presents, 1);
    throttled.key_on_next_read = key_esc;
    // The key is lined up, but the clock has not moved since the last look at the input, so the
    // front end is not asked and the poll finds nothing.
    EXPECT_FALSE(pc_poll_key());
    fake_clock().ms += 1;
    EXPECT_LE(polls_until_key(1000), 16);  // a millisecond later the key is there, at once
    EXPECT_EQ(throttled.polls_seen, 2);
    // A poll only tells that a key is there; it stays in the queue until it is popped.
    EXPECT_EQ(pc_pop_key(), key_esc);
    // The clock is now 15 ms past the first present, so a thousand polls bring no second one. One
    // more millisecond completes the 16.
    fake_clock().ms += 14;  // presents keep their own pace: one each 16 ms
    for (int i = 0; i < 1000; ++i) pc_poll_key();
    EXPECT_EQ(throttled.presents, 1);
    fake_clock().ms += 1;
    for (int i = 0; i < 16; ++i) pc_poll_key();
    EXPECT_EQ(throttled.presents, 2);

    // Polls a millisecond apart (a loop with work between its polls) each look at the input,
    // once the clock shows that they come slower: within 16 of them after a burst.
    for (int i = 0; i < 16; ++i) {
        fake_clock().ms += 1;
        pc_poll_key();
    }
    // Counted from here, after the 16 polls that may still be answered without the front end. The
    // next 20 must then each reach it.
    const int seen = throttled.polls_seen;
    for (int i = 0; i < 20; ++i) {
        fake_clock().ms += 1;
        pc_poll_key();
    }
    EXPECT_EQ(throttled.polls_seen, seen + 20);
    // throttled is a local variable, so the headless front end has to be attached again before it
    // goes out of scope.
    pc_attach(headless_frontend());
}

TEST_F(PcTest, ScriptDeliversQuietPollsThenKeys) {
    // A quiet poll finds no key. The three stand ahead of the typed key in the script, so only the
    // fourth poll sees it.
    fe().quiet_polls(3);
    fe().type_key(0x1E61);
    EXPECT_FALSE(pc_poll_key());
    EXPECT_FALSE(pc_poll_key());
    EXPECT_FALSE(pc_poll_key());
    EXPECT_TRUE(pc_poll_key());
    EXPECT_EQ(pc_pop_key(), 0x1E61);
}

TEST_F(PcTest, WaitingOnAnEmptyScriptEndsTheTestProcess) {
    // A wait that no key can end would hang the test run, so the front end exits instead. Status
    // 99 tells this apart from the 130 of an interrupt, and the text is matched against the
    // child's standard error.
    EXPECT_EXIT(pc_wait_key(), ::testing::ExitedWithCode(99), "script lacks");
}

}  // namespace
}  // namespace tambrix
