#pragma once
// The emulated PC: the memory layouts and BIOS state the program's own code works on.
#include <array>
#include <cstdint>

namespace tambrix {

constexpr int text_page_bytes = 4096;
constexpr int text_pages = 8;
constexpr int text_memory_bytes = text_page_bytes * text_pages;  // the B800h segment
constexpr int text_rows = 25;
constexpr int text_cols = 80;
constexpr int raster_width = 640;
constexpr int raster_height = 480;
constexpr int raster_row_bytes = raster_width / 8;
constexpr int raster_plane_bytes = raster_row_bytes * raster_height;
constexpr int raster_planes = 4;
constexpr int graphics_text_rows = raster_height / 16;  // mode 18: 30 rows of 8 x 16 cells
constexpr int key_queue_size = 256;

constexpr uint8_t video_mode_text = 3;
constexpr uint8_t video_mode_vga = 18;

struct VideoState {
    uint8_t mode = video_mode_text;
    uint8_t active_page = 0;
    uint8_t columns = text_cols;
    std::array<uint8_t, text_pages> cursor_row{};
    std::array<uint8_t, text_pages> cursor_col{};
    uint8_t cursor_start = 6;  // bit 4 set hides the cursor
    uint8_t cursor_end = 7;
    uint8_t palette0 = 0;  // palette register 0: the graphics background
};

// BIOS keyboard buffer: 16-bit key values, scan code high, ASCII low.
struct KeyQueue {
    std::array<uint16_t, key_queue_size> keys{};
    int head = 0;
    int count = 0;
};

// Timer channel 2 and the speaker gate, as the ports 42h, 43h and 61h see them.
struct SpeakerState {
    uint8_t port61 = 0;
    uint16_t divisor = 0;
    bool low_byte_next = true;
    int sounding_hz = 0;
};

// The printer port as the BIOS sees it during a screen print.
struct PrinterState {
    bool in_print = false;  // between pc_printer_begin and pc_printer_end
    bool failed = false;    // the sink refused a byte of this print: status says I/O error
};

// A character the BIOS drew into a text cell of the graphics screen (teletype or service 09h),
// kept so that a front end which cannot show the pixels can show the character instead.
struct DrawnCharacter {
    uint8_t ch = 0;
    uint8_t colour = 0;  // 0-15; bit 7 of the BIOS colour (XOR) is not kept
    bool drawn = false;
    bool operator==(const DrawnCharacter&) const = default;
};

constexpr std::array<uint8_t, text_memory_bytes> blank_text_memory() {
    std::array<uint8_t, text_memory_bytes> mem{};
    for (int i = 0; i < text_memory_bytes; i += 2) {
        mem[i] = ' ';
        mem[i + 1] = 0x07;
    }
    return mem;
}

struct PcState {
    std::array<uint8_t, text_memory_bytes> text_memory = blank_text_memory();
    VideoState video{};
    // Plane p holds bit p of every pixel's colour; the leftmost pixel is the byte's top bit.
    std::array<std::array<uint8_t, raster_plane_bytes>, raster_planes> planes{};
    uint32_t raster_version = 0;  // bumped by every raster write, so a front end can skip a frame
    // The last character drawn in each text cell of the raster, row by row; cleared with the
    // raster by a mode set.
    std::array<DrawnCharacter, graphics_text_rows * text_cols> drawn_text{};
    KeyQueue keys{};
    SpeakerState speaker{};
    PrinterState printer{};
    uint16_t equipment = 0x0026;  // colour 80 x 25 adapter, maths co-processor, mouse
    uint16_t memory_kb = 640;
};

extern PcState pc;

// Power-on state: fresh memory, an empty key queue, DOS at the host's directory, and nothing
// attached (no front end, the monotonic clock, no printer).
void pc_reset();

// Key queue, as the keyboard controller fills it. A full queue drops the key and beeps, as a PC
// does.
bool pc_push_key(uint16_t key);
bool pc_key_waiting();
uint16_t pc_peek_key();
uint16_t pc_pop_key();

// Port I/O that has an effect here: the speaker (42h, 43h, 61h). Other ports read 0FFh.
void pc_port_out(uint16_t port, uint8_t value);
uint8_t pc_port_in(uint16_t port);

// BIOS data area (segment 40h) as the program reads it: equipment word (10h), video mode (49h),
// columns (4Ah), active page (62h), CRT controller base (63h), tick count (6Ch), EGA info (87h).
uint8_t pc_bda_read8(uint16_t offset);
uint16_t pc_bda_read16(uint16_t offset);

// Marks the raster as written, so a front end sends a graphics frame only when it changed.
// (Text memory needs no mark: the terminal diffs it against what it last showed.)
inline void pc_raster_touched() { ++pc.raster_version; }

}  // namespace tambrix
