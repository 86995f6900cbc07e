#pragma once
// Screen and keyboard primitives: the lowest layer of the text-window library. Everything above
// reaches the text screen, the keyboard, the speaker and the interrupt services through these.
#include <cstddef>
#include <cstdint>

#include "pc/register_block.h"

namespace tambrix {

// Fixed settings (fields of textwin_state).
extern int16_t& last_row;           // 24
extern int16_t& last_col;           // 79
extern int16_t& bright_background;  // 0: backgrounds 0-7, bit 7 blinks

// Zero-filled allocation shared by the window library, with a seam for tests: after
// `alloc_failures_after` more successful allocations every further one fails (-1: never).
void* tw_alloc(std::size_t bytes);
void tw_free(void* p);
extern int& alloc_failures_after;

// Attribute composition for the cell writers: background kept to 0-7 unless bright_background,
// a foreground of 16 or more blinks.
uint8_t text_attribute(int16_t fg, int16_t bg);

uint16_t kbd_read_key();
// The next key read, when it is Enter, is dropped: it belongs to an answer that already ended
// at its full length. Any other next key ends this.
void kbd_take_next_enter();
int16_t kbd_key_ready();
int16_t kbd_read_raw(int16_t* code);
int16_t kbd_get_key();
int16_t kbd_poll_key(int16_t* code);

void spk_tone(int16_t frequency_hz, int16_t ticks);
void spk_beep();

void scr_get_mode(int16_t* mode, int16_t* columns, int16_t* page);
void scr_set_cursor(int16_t row, int16_t col);
void scr_get_cursor(int16_t* row, int16_t* col);
int16_t scr_cursor_shape(int16_t hide, int16_t start, int16_t end);
void scr_write_cells(int16_t count, uint8_t ch, int16_t fg, int16_t bg);
void scr_write_cell(uint8_t ch, int16_t fg, int16_t bg);
void scr_put_char(uint8_t ch, int16_t fg, int16_t bg);
void scr_put_string(const char* text, int16_t fg, int16_t bg);
void scr_put_string_at(int16_t row, int16_t col, int16_t fg, int16_t bg, const char* text);
int16_t scr_printf(int16_t fg, int16_t bg, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void scr_teletype(uint8_t ch, int16_t colour);
int16_t scr_cursor_left();
int16_t scr_clear_to_end(int16_t fg, int16_t bg);
int16_t scr_fill_attr(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t fg,
                      int16_t bg);
int16_t scr_scroll_rect(int16_t lines, int16_t fg, int16_t bg, int16_t top, int16_t left,
                        int16_t bottom, int16_t right, int16_t down);
int16_t scr_save_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer);
int16_t scr_restore_rect(int16_t top, int16_t left, int16_t bottom, int16_t right,
                         const uint8_t* buffer);
int16_t scr_swap_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer);
void scr_get_cells(int16_t count, int32_t offset, uint8_t* buffer);
void scr_put_cells(int16_t count, int32_t offset, const uint8_t* buffer);
int16_t scr_is_mono();

}  // namespace tambrix
