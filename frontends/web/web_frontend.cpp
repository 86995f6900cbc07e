/*
 * Shows the PC's screen on a web page and feeds the page's keys to the PC, all on one thread that
 * has to hand control back before the browser can paint or deliver input. Screen state is scaled
 * into an RGBA buffer, and the rows that changed go to the page's draw call, followed by a text
 * copy of the screen when that differs. Keys come the other way: the page raises a flag in program
 * memory, and the program then empties the page's queue into the PC's. Waits suspend the program
 * until input or a timeout, redrawing on each pass.
 */
#include "frontends/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frontends/frame/frame_scaler.h"
#include "frontends/frame/text_frame.h"
#include "frontends/web/web_keys.h"
#include "frontends/web/web_screen_text.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "pc/raster_image.h"

// The page's side: Module.tambrixPage, set by the page before the program starts.
// clang-format off
EM_JS(void, js_draw, (const uint8_t* rgba, int w, int h, int css_w, int css_h, int first, int last), {
    Module.tambrixPage.draw(HEAPU8, rgba, w, h, css_w, css_h, first, last);
});
// Both sizes come back in one int, width in the upper 16 bits and height in the lower: 1280 x 720
// is 1280 * 65536 + 720.
EM_JS(int, js_view_size, (), { return Module.tambrixPage.viewSize(); });
EM_JS(void, js_screen_text, (const char* text, int graphics), {
    Module.tambrixPage.screenText(UTF8ToString(text), graphics ? "graphics" : "text");
});
EM_JS(void, js_sound, (int hz), { Module.tambrixPage.sound(hz); });
// Takes one queued input and returns its modifier bits, or -1 when the queue is empty, in which
// case the buffers are left as they were. Each buffer must hold `size` bytes; stringToUTF8 cuts
// longer names to fit and ends them with a zero.
EM_JS(int, js_next_input, (char* code, char* key, int size), {
    const k = Module.tambrixPage.takeKey();
    if (!k) return -1;
    stringToUTF8(k.code, code, size);
    stringToUTF8(k.key, key, size);
    return k.mods;
});
EM_JS(void, js_frame_done, (), { Module.tambrixPage.frameDone(); });
// Gives the page the address of the flag it sets when keys arrive. The heap is passed as a
// function because memory growth replaces the HEAP32 view, and a stored one would go stale. HEAP32
// counts in 4-byte words, hence the shift: address 4096 is index 1024. Keys queued before this
// call are caught by the first value written.
EM_JS(void, js_keys_word, (int32_t* word), {
    Module.tambrixPage.keysWord = word;
    Module.tambrixPage.heap = function() { return HEAP32; };
    HEAP32[word >> 2] = Module.tambrixPage.inputs.length > 0 ? 1 : 0;
});
EM_ASYNC_JS(void, js_wait_input, (int timeout_ms), {
    await Module.tambrixPage.waitInput(timeout_ms);
});
// A message, not a timer: timers nested this deep are held back 4 ms.
EM_ASYNC_JS(void, js_yield, (), {
    await new Promise(function(resolve) {
        const channel = new MessageChannel();
        channel.port1.onmessage = function() { resolve(); };
        channel.port2.postMessage(0);
    });
});
// clang-format on

namespace tambrix {
namespace {

constexpr int text_shown_w = text_frame_width, text_shown_h = text_frame_width * 3 / 4;  // 4:3
// Long stretches without a key wait give the page this often a turn to paint and take keys.
constexpr uint64_t yield_every_ms = 16;
// A waiting program looks at its screen this often even when the page does not wake it.
constexpr int resize_check_ms = 200;

class WebFrontend final : public Frontend, public TickClock {
public:
    uint64_t now_ms() override { return static_cast<uint64_t>(emscripten_get_now()); }
    // Sleeping also counts as the page's turn, so the yield timer restarts and keys that came in
    // meanwhile are collected. A negative time becomes 0, which still yields.
    void sleep_ms(int ms) override {
        emscripten_sleep(static_cast<unsigned>(ms > 0 ? ms : 0));
        last_yield_ms_ = now_ms();
        drain();
    }

    void present(const PcState& state) override { draw(state); }
    void invalidate() override { whole_ = true; }

    // A wait of 0 polls, a positive one is a limit in milliseconds, and a negative one lasts until
    // a key or an interrupt comes.
    void read_keys(int wait_ms) override {
        if (wait_ms == 0) {
            drain();
            // The poll has just presented when a frame was due: the turn is the page's only.
            if (now_ms() - last_yield_ms_ >= yield_every_ms) {
                js_yield();
                last_yield_ms_ = now_ms();
                // Keys may have arrived during the yield; this lets the same poll deliver them.
                drain();
            }
            return;
        }
        const uint64_t start = now_ms();
        const uint64_t deadline = wait_ms > 0 ? start + static_cast<uint64_t>(wait_ms)
                                              : std::numeric_limits<uint64_t>::max();
        for (;;) {
            // drain() has to run first, since it is what sets interrupt_pending_. An interrupt
            // alone makes it return false, so the flag is tested separately, and it stays set for
            // take_interrupt().
            if (drain() || interrupt_pending_ || pc_key_waiting()) return;
            // Drawn before the deadline test, so a wait that runs out still leaves the latest
            // screen showing.
            draw(pc);
            const uint64_t t = now_ms();
            if (t >= deadline) return;
            // The earliest of the deadline, the resize check and the next blink change wins. With
            // t = 1000 and a deadline of 1150 the wait is 150 ms; with a later deadline it is at
            // most 200.
            uint64_t wake = std::min(deadline, t + resize_check_ms);
            if (pc.video.mode != video_mode_vga) {
                const TextBlinkUse use = text_blink_use(pc, false);
                if (use.cursor) wake = std::min(wake, next_blink_change_ms(t, true) + 1);
                if (use.text) wake = std::min(wake, next_blink_change_ms(t, false) + 1);
            }
            js_wait_input(static_cast<int>(wake - t));
            last_yield_ms_ = now_ms();
        }
    }

    void sound(int frequency_hz) override { js_sound(frequency_hz); }

    // Draining first finds an interrupt still queued on the page. Reading clears it, so several
    // that arrive between calls are reported as one.
    bool take_interrupt() override {
        drain();
        const bool pending = interrupt_pending_;
        interrupt_pending_ = false;
        return pending;
    }

private:
    // The page's keys into the PC's queue; true when one went in.
    bool drain() {
        // A plain memory read, so frequent polls cost no call into JavaScript while nothing is
        // queued.
        if (keys_waiting_ == 0) return false;
        keys_waiting_ = 0;  // the page sets it again with its next key
        bool pushed = false;
        std::array<char, 64> code{}, key{};
        for (;;) {
            const int mods = js_next_input(code.data(), key.data(), static_cast<int>(code.size()));
            if (mods < 0) return pushed;
            const WebKey k = web_key(code.data(), key.data(), mods);
            if (k.kind == WebKey::Kind::interrupt) interrupt_pending_ = true;
            if (k.kind == WebKey::Kind::key) {
                pc_type_key(k.value);  // a paste longer than the BIOS buffer waits its turn
                pushed = true;
            }
        }
    }

    // What a frame shows, to skip one that would show the same.
    struct Shown {
        std::array<uint8_t, text_rows * text_cols * 2> page{};
        std::array<uint8_t, 6> video{};  // mode, cursor place and shape, palette register 0
        uint32_t raster_version = 0;
        BlinkPhase blink{};
        FrameLayout layout{};
        bool operator==(const Shown&) const = default;
    };

    // Compares what would be shown with the last frame and returns early when they match, without
    // calling js_frame_done(). Otherwise it scales, converts and sends the changed rows, then the
    // text copy.
    void draw(const PcState& state) {
        const bool text = state.video.mode != video_mode_vga;
        const int view = js_view_size();
        const int view_w = std::max(view >> 16, 1), view_h = std::max(view & 0xFFFF, 1);
        const FrameLayout layout = text ? fit_frame(view_w, view_h, text_shown_w, text_shown_h)
                                        : fit_frame(view_w, view_h, raster_width, raster_height);
        Shown now_shown;
        std::copy_n(state.text_memory.begin(), now_shown.page.size(), now_shown.page.begin());
        const VideoState& v = state.video;
        now_shown.video = {v.mode,         v.cursor_row[0], v.cursor_col[0],
                           v.cursor_start, v.cursor_end,    v.palette0};
        // Raster version and blink phase are held constant in the mode that does not show them, so
        // a change there causes no redraw.
        now_shown.raster_version = text ? 0 : state.raster_version;
        now_shown.blink = text ? vga_blink_phase(now_ms()) : BlinkPhase{};
        now_shown.layout = layout;
        if (!whole_ && have_shown_ && now_shown == shown_) return;
        shown_ = now_shown;
        have_shown_ = true;
        const int source_w = text ? text_frame_width : raster_width;
        const int source_h = text ? text_frame_height : raster_height;
        bool whole = whole_;
        // A new layout or source size makes the old buffers useless. source_w_ starts at 0, so the
        // first frame always comes through here.
        if (!(layout == layout_) || source_w != source_w_ || source_h != source_h_) {
            scaler_.resize(source_w, source_h, layout.frame_w, layout.frame_h);
            rgba_.assign(static_cast<size_t>(layout.frame_w) * layout.frame_h * 4, 0);
            layout_ = layout;
            source_w_ = source_w;
            source_h_ = source_h;
            whole = true;
        }
        if (whole) scaler_.invalidate();
        const Palette palette = raster_palette(state.video.palette0);
        RowBand band;
        if (text) {
            text_image_.width = text_frame_width;
            text_image_.height = text_frame_height;
            text_image_.pixels.resize(static_cast<size_t>(text_frame_width) * text_frame_height);
            compose_text_frame(state, {false, now_shown.blink}, text_image_);
            band = scaler_.update(text_image_, palette);
            had_raster_ = false;
        } else {
            // The raster is rebuilt when its version moves, after text mode, or for a whole
            // redraw. A palette change alone reuses it, because the palette is applied in the
            // scaler's update.
            if (whole || state.raster_version != raster_version_ || !had_raster_) {
                graphics_image_ = raster_image(state);
                raster_version_ = state.raster_version;
                had_raster_ = true;
            }
            band = scaler_.update(graphics_image_, palette);
        }
        if (whole) band = {0, layout.frame_h - 1};
        if (!band.empty()) {
            const uint32_t* px = scaler_.pixels();
            for (int y = band.first; y <= band.last; ++y) {
                const size_t row = static_cast<size_t>(y) * layout.frame_w;
                for (int x = 0; x < layout.frame_w; ++x) {
                    const uint32_t p = px[row + x];
                    uint8_t* o = &rgba_[(row + x) * 4];
                    // Scaled pixels hold red in bits 16 to 23, then green, then blue: 0xAA5500
                    // becomes the bytes AA 55 00 FF.
                    o[0] = static_cast<uint8_t>(p >> 16);
                    o[1] = static_cast<uint8_t>(p >> 8);
                    o[2] = static_cast<uint8_t>(p);
                    o[3] = 255;
                }
            }
            // Both row numbers are inclusive. Rows outside the band keep their earlier contents in
            // rgba_, so the buffer stays a complete frame.
            js_draw(rgba_.data(), layout.frame_w, layout.frame_h, layout.w, layout.h, band.first,
                    band.last);
        }
        whole_ = false;
        std::string mirror = web_screen_text(state);
        // The mode is compared too, so a switch reaches the page even when the text stays the
        // same.
        if (mirror != mirror_ || text != mirror_text_mode_) {
            mirror_ = std::move(mirror);
            mirror_text_mode_ = text;
            js_screen_text(mirror_.c_str(), text ? 0 : 1);
        }
        js_frame_done();
    }

    Shown shown_{};
    bool have_shown_ = false;
    FrameScaler scaler_;
    FrameLayout layout_{};
    int source_w_ = 0, source_h_ = 0;
    IndexedImage text_image_, graphics_image_;
    std::vector<uint8_t> rgba_;
    uint32_t raster_version_ = 0;
    bool had_raster_ = false;
    bool whole_ = true;
    std::string mirror_;
    bool mirror_text_mode_ = true;
    bool interrupt_pending_ = false;
    uint64_t last_yield_ms_ = 0;

public:
    // Set by the page when it has keys for the program.
    alignas(4) volatile int32_t keys_waiting_ = 1;
};

// One object serves as both screen and clock. Being static, it keeps its address, which the page
// holds for the keys flag.
WebFrontend& web_frontend() {
    static WebFrontend frontend;
    return frontend;
}

}  // namespace

// Module.tambrixPage must exist by now, because js_keys_word() reads its input queue at once.
void web_start() {
    pc_attach(web_frontend());
    pc_attach_clock(web_frontend());
    js_keys_word(const_cast<int32_t*>(&web_frontend().keys_waiting_));
}

}  // namespace tambrix
