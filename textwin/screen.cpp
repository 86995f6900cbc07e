/*
 * Provides memory, keyboard, speaker and text screen services on top of an emulated PC. Keys pass
 * from the BIOS interrupt through kbd_read_key, kbd_read_raw and kbd_get_key in that order, and
 * kbd_poll_key is the form that does not wait. Cursor moves, character output and scrolling go
 * through interrupt 10h, while attribute fills and rectangle copies work on pc.text_memory
 * directly. Text is written at the hardware cursor, so a position has to be set first. A cell is
 * two bytes, character then attribute, on the screen and in saved rectangles alike.
 */
#include "textwin/screen.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/bios_keyboard.h"
#include "pc/frontend.h"
#include "pc/interrupt.h"
#include "pc/pc.h"
#include "textwin/textwin_state.h"

namespace tambrix {

// alloc_failures_after makes allocations fail on demand: at 2, two calls succeed and all later
// ones return null, since the counter stays at 0; a negative value never fails. Memory comes back
// zeroed, and popup_open relies on this for a null shadow pointer when no shadow is made.
void* tw_alloc(std::size_t bytes) {
    if (alloc_failures_after == 0) return nullptr;
    if (alloc_failures_after > 0) --alloc_failures_after;
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void tw_free(void* p) { std::free(p); }

namespace {

// All registers not named here start at zero, so callers set only the ones their function reads.
RegisterBlock regs(uint8_t ah, uint8_t al = 0) {
    RegisterBlock r{};
    r.ah = ah;
    r.al = al;
    return r;
}

RegisterBlock video(RegisterBlock in) {
    RegisterBlock out{};
    sys_interrupt(0x10, &in, &out);
    return out;
}

// These read the BIOS data area, so they follow a mode or page change made by any route.
uint8_t active_page() { return pc_bda_read8(0x62); }
uint8_t current_mode() { return pc_bda_read8(0x49); }
int16_t mode_columns() { return pc_bda_read8(0x4A); }

// Corners are inclusive: a single cell has top == bottom and left == right.
bool rect_on_screen(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    return top >= 0 && left >= 0 && top <= bottom && left <= right && bottom <= last_row &&
           right <= last_col;
}

// Modes 4, 5 and 6 hold pixels in video memory, not character cells, so saving and restoring
// rectangles is refused there.
bool graphics_of_colour_adapter() {
    const uint8_t m = current_mode();
    return m == 4 || m == 5 || m == 6;
}

// Copies between the screen rectangle and a packed buffer: one copy when the rectangle spans the
// whole width, otherwise a row at a time.
template <typename Copy>
void copy_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, Copy copy) {
    const int16_t columns = mode_columns();
    // Offsets are in bytes: in 80 columns, row 2, column 5 lies at (2 * 80 + 5) * 2 = 330 from the
    // start of the active page. The last argument of copy is the byte position in the packed
    // buffer.
    const int32_t page_base = active_page() * text_page_bytes;
    const int16_t width = static_cast<int16_t>(right - left + 1);
    const int16_t rows = static_cast<int16_t>(bottom - top + 1);
    if (left == 0 && width == columns) {
        copy(static_cast<int16_t>(rows * columns), (top * columns + left) * 2 + page_base, 0);
        return;
    }
    for (int16_t r = 0; r < rows; ++r) {
        copy(width, ((top + r) * columns + left) * 2 + page_base, r * width * 2);
    }
}

}  // namespace

// Foreground 16 and up means the same colour with bit 7 set: 14 on 1 gives 1Eh and 30 on 1 gives
// 9Eh. Unless bright_background is 1 the background is cut to three bits, so that it cannot set
// bit 7 itself.
uint8_t text_attribute(int16_t fg, int16_t bg) {
    int attr = (bg * 16) & (bright_background == 1 ? 0xF0 : 0x70);
    if (fg >= 16) {
        attr |= 0x80;
        fg &= 0x0F;
    }
    return static_cast<uint8_t>(attr | fg);
}

namespace {
bool& drop_next_enter = textwin_state.drop_next_enter;
bool is_enter(uint16_t key) { return (key & 0xFF) == 13; }
}  // namespace

void kbd_take_next_enter() { drop_next_enter = true; }

uint16_t kbd_read_key() {
    for (;;) {
        RegisterBlock in = regs(0x00), out{};
        sys_interrupt(0x16, &in, &out);
        const auto key = static_cast<uint16_t>(out.ah << 8 | out.al);
        const bool dropped = drop_next_enter && is_enter(key);
        // Cleared by whatever key comes first: only an Enter that is the very next key is
        // swallowed, and any other key cancels the request.
        drop_next_enter = false;
        if (!dropped) return key;
    }
}

// A pending Enter that is due to be dropped must not be reported as ready, or the caller's read
// would discard it and then block.
int16_t kbd_key_ready() {
    uint16_t key = 0;
    if (!bios_keyboard_peek(&key)) return 0;
    if (!drop_next_enter) return 1;
    // Has to be cleared before the read below; otherwise kbd_read_key would drop the Enter and
    // wait for another key.
    drop_next_enter = false;
    if (!is_enter(key)) return 1;
    kbd_read_key();  // the Enter, taken away
    return bios_keyboard_peek(&key) ? 1 : 0;
}

// Returns 0 with a character code, or 1 with the scan code of a key that has no character.
int16_t kbd_read_raw(int16_t* code) {
    const uint16_t key = kbd_read_key();
    const uint8_t al = key & 0xFF;
    const uint8_t ah = key >> 8;
    if (al != 0) {
        *code = al;
        return al == 3 ? 1 : 0;  // Ctrl-C counts as an extended key
    }
    *code = ah == 0 ? 3 : ah;  // Ctrl-Break
    return 1;
}

int16_t kbd_get_key() {
    // Waiting for kbd_key_ready and then reading is the same as a blocking read here, without
    // spinning the host's processor.
    int16_t code = 0;
    if (kbd_read_raw(&code) == 1) return static_cast<int16_t>(-code);
    // Backspace needs naming because none of the character classes below covers it. What is left
    // over, such as Ctrl-A or a code from 128 up, beeps and gives 0.
    if (code == 8 || code == 13) return code;
    const bool accepted =
        code < 128 && (std::isalnum(code) || std::ispunct(code) || std::isspace(code));
    if (accepted || code == 27) return code;
    spk_beep();
    return 0;
}

// Returns -1 with code untouched when no key waits, 1 for an extended key with its positive scan
// code, and 0 for the rest. A rejected key also returns 0, with code 0.
int16_t kbd_poll_key(int16_t* code) {
    if (!kbd_key_ready()) return -1;
    const int16_t key = kbd_get_key();
    if (key < 0) {
        *code = static_cast<int16_t>(-key);
        return 1;
    }
    *code = key;
    return 0;
}

// Blocks until the ticks have passed. Frequency 0 leaves the speaker off and so makes a pause.
void spk_tone(int16_t frequency_hz, int16_t ticks) {
    pc_port_out(0x61, pc_port_in(0x61) & ~0x03);
    if (frequency_hz != 0) {
        // The timer chip divides its 1193180 Hz clock by this: 500 Hz gives 2386 (0952h), sent as
        // 52h and then 09h, the byte order the control byte 0xB6 announces.
        const auto divisor = static_cast<uint16_t>(1193180 / frequency_hz);
        pc_port_out(0x43, 0xB6);
        pc_port_out(0x42, divisor & 0xFF);
        pc_port_out(0x42, divisor >> 8);
        pc_port_out(0x61, pc_port_in(0x61) | 0x03);
    }
    // Counting in noted, instead of rereading the clock, lets the loop catch up when several ticks
    // pass at once. Its 16 bits wrap together with the low word of the BIOS tick count.
    uint16_t noted = pc_bda_read16(0x6C);
    for (int16_t i = 0; i < ticks; ++i) {
        while (pc_bda_read16(0x6C) == noted) pc_idle();
        ++noted;
    }
    pc_port_out(0x61, pc_port_in(0x61) & ~0x03);
    pc_port_out(0x43, 0xB6);
}

void spk_beep() { spk_tone(500, 4); }

void scr_get_mode(int16_t* mode, int16_t* columns, int16_t* page) {
    const RegisterBlock out = video(regs(0x0F));
    *mode = out.al;
    *columns = out.ah;
    *page = out.bh;
}

void scr_set_cursor(int16_t row, int16_t col) {
    RegisterBlock in = regs(0x02);
    in.bh = active_page();
    in.dh = static_cast<uint8_t>(row);
    in.dl = static_cast<uint8_t>(col);
    video(in);
}

void scr_get_cursor(int16_t* row, int16_t* col) {
    RegisterBlock in = regs(0x03);
    in.bh = active_page();
    const RegisterBlock out = video(in);
    *row = out.dh;
    *col = out.dl;
}

// A line number outside 0 to 13 returns -1 and leaves the cursor alone, even when hiding, so
// callers that hide it still pass valid lines.
int16_t scr_cursor_shape(int16_t hide, int16_t start, int16_t end) {
    if (start < 0 || start > 13 || end < 0 || end > 13) return -1;
    RegisterBlock in = regs(0x01);
    // A start line past the character height (bit 4) makes the cursor invisible.
    in.ch = static_cast<uint8_t>(hide == 1 ? (start | 0x10) : (start & 0x0F));
    in.cl = static_cast<uint8_t>(end);
    video(in);
    return 0;
}

// BIOS function 09h writes count copies from the cursor on and does not move it. The count goes
// out in CX, split over its two halves.
void scr_write_cells(int16_t count, uint8_t ch, int16_t fg, int16_t bg) {
    RegisterBlock in = regs(0x09, ch);
    in.bh = active_page();
    in.bl = text_attribute(fg, bg);
    in.ch = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    in.cl = static_cast<uint8_t>(count);
    video(in);
}

void scr_write_cell(uint8_t ch, int16_t fg, int16_t bg) { scr_write_cells(1, ch, fg, bg); }

// The cursor is advanced by hand because the write leaves it in place. There is no wrap at the end
// of a row, so the caller keeps its text within the line.
void scr_put_char(uint8_t ch, int16_t fg, int16_t bg) {
    scr_write_cells(1, ch, fg, bg);
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    scr_set_cursor(row, static_cast<int16_t>(col + 1));
}

// Control codes are drawn as glyphs, not obeyed; scr_teletype is the way to get a line feed or a
// bell.
void scr_put_string(const char* text, int16_t fg, int16_t bg) {
    for (; *text; ++text) scr_put_char(static_cast<uint8_t>(*text), fg, bg);
}

void scr_put_string_at(int16_t row, int16_t col, int16_t fg, int16_t bg, const char* text) {
    scr_set_cursor(row, col);
    scr_put_string(text, fg, bg);
}

int16_t scr_printf(int16_t fg, int16_t bg, const char* format, ...) {
    // Longer results are cut to 149 characters.
    char buffer[150];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    scr_put_string(buffer, fg, bg);
    return 0;
}

// The BIOS moves the cursor itself here, obeys control codes and scrolls at the bottom. The colour
// counts only in graphics modes; in text modes the cell keeps its attribute.
void scr_teletype(uint8_t ch, int16_t colour) {
    RegisterBlock in = regs(0x0E, ch);
    in.bh = active_page();
    in.bl = static_cast<uint8_t>(colour);
    video(in);
}

int16_t scr_cursor_left() {
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    if (col == 0) return -1;
    scr_set_cursor(row, static_cast<int16_t>(col - 1));
    return 0;
}

int16_t scr_clear_to_end(int16_t fg, int16_t bg) {
    const uint8_t mode = current_mode();
    if (mode == 5 || mode == 6) return -1;
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    const int16_t w = mode_columns();
    // The rest of this row plus the full rows below: at row 23, column 70 of 80, with last_row 24,
    // that is 10 + 80 = 90 cells. The cursor stays where it was.
    const int count = (w - col) + (last_row - row) * w;
    if (count > 0) scr_write_cells(static_cast<int16_t>(count), ' ', fg, bg);
    return 0;
}

int16_t scr_fill_attr(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg,
                      int16_t bg) {
    const int rows = bottom - top + 1;
    const int cols = right - left + 1;
    if (top < 0 || top > last_row || left < 0 || left > 79 || rows < 1 || rows > 25 || cols < 1 ||
        cols > 80 || bottom > last_row || right > last_col) {
        return -1;
    }
    int attr = (bg * 16) & (bright_background == 1 ? 0xFF : 0x7F);
    if (fg >= 16) {
        attr |= 0x80;
        fg = static_cast<int16_t>(fg - 16);
    }
    attr += fg;
    // Retrace waits are only there to avoid snow on a colour graphics adapter: not needed here.
    for (int r = top; r <= bottom; ++r) {
        // Attributes are the odd bytes, and a row is fixed at 160 bytes from the start of text
        // memory, so this works on page 0 of an 80-column mode. Characters are not touched.
        for (int c = left; c <= right; ++c)
            pc.text_memory[r * 160 + c * 2 + 1] = static_cast<uint8_t>(attr);
    }
    return 0;
}

int16_t scr_scroll_rect(int16_t lines, int16_t fg, int16_t bg, int16_t top, int16_t left,
                        int16_t bottom, int16_t right, int16_t down) {
    if (left > last_col || right > last_col || lines < 0 || lines > bottom - top + 1 || top < 0 ||
        left < 0 || bottom < 0 || right < 0 || bottom > last_row || bottom < top || right < left ||
        (top == bottom && lines > 1)) {
        return -1;
    }
    const int attr = fg < 16 ? bg * 16 + fg : ((bg * 16 + fg - 16) | 0x80);
    RegisterBlock in = regs(down == 1 ? 0x07 : 0x06, static_cast<uint8_t>(lines));
    in.bh = static_cast<uint8_t>(attr);
    in.ch = static_cast<uint8_t>(top);
    in.cl = static_cast<uint8_t>(left);
    in.dh = static_cast<uint8_t>(bottom);
    in.dl = static_cast<uint8_t>(right);
    video(in);
    // With bright backgrounds the original rewrites the CRT mode-select register to stop
    // blinking; the front end's option does that here.
    return 0;
}

// The buffer needs two bytes for each cell of the rectangle and records neither position nor size,
// so a restore must be given the same width and height.
int16_t scr_save_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer) {
    if (graphics_of_colour_adapter() || !rect_on_screen(top, left, bottom, right)) return -1;
    copy_rect(top, left, bottom, right, [buffer](int16_t cells, int32_t offset, int32_t at) {
        scr_get_cells(cells, offset, buffer + at);
    });
    return 0;
}

int16_t scr_restore_rect(int16_t top, int16_t left, int16_t bottom, int16_t right,
                         const uint8_t* buffer) {
    if (graphics_of_colour_adapter() || !rect_on_screen(top, left, bottom, right)) return -1;
    copy_rect(top, left, bottom, right, [buffer](int16_t cells, int32_t offset, int32_t at) {
        scr_put_cells(cells, offset, buffer + at);
    });
    return 0;
}

int16_t scr_swap_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer) {
    if (!rect_on_screen(top, left, bottom, right)) return -1;
    const std::size_t bytes = static_cast<std::size_t>(bottom - top + 1) * (right - left + 1) * 2;
    auto* scratch = static_cast<uint8_t*>(tw_alloc(bytes));
    if (scratch == nullptr) return -1;
    // The screen goes to scratch first because the restore overwrites it, and buffer is replaced
    // only after both copies succeed. In a graphics mode the save fails and nothing has changed.
    int16_t status = scr_save_rect(top, left, bottom, right, scratch);
    if (status == 0) status = scr_restore_rect(top, left, bottom, right, buffer);
    if (status == 0) std::memcpy(buffer, scratch, bytes);
    tw_free(scratch);
    return status;
}

void scr_get_cells(int16_t count, int32_t offset, uint8_t* buffer) {
    if (count <= 0 || offset < 0 || offset >= text_memory_bytes) return;
    // A run past the end of text memory is shortened: 10 cells starting 4 bytes before the end
    // copy only 4 bytes, and the rest of the buffer keeps its contents.
    const int32_t bytes = std::min<int32_t>(count * 2, text_memory_bytes - offset);
    std::memcpy(buffer, pc.text_memory.data() + offset, static_cast<std::size_t>(bytes));
}

void scr_put_cells(int16_t count, int32_t offset, const uint8_t* buffer) {
    if (count <= 0 || offset < 0 || offset >= text_memory_bytes) return;
    const int32_t bytes = std::min<int32_t>(count * 2, text_memory_bytes - offset);
    std::memcpy(pc.text_memory.data() + offset, buffer, static_cast<std::size_t>(bytes));
}

int16_t scr_is_mono() {
    RegisterBlock in{}, out{};
    sys_interrupt(0x11, &in, &out);
    const int equipment = out.ah << 8 | out.al;
    // Bits 4 and 5 of the BIOS equipment word give the initial video mode; both set means a
    // monochrome adapter.
    return (equipment & 0x30) == 0x30 ? 1 : 0;
}

}  // namespace tambrix
