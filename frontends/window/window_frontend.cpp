#include "frontends/window/window_frontend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/frame/frame_scaler.h"
#include "frontends/frame/text_frame.h"
#include "frontends/window/display_probe.h"
#include "frontends/window/square_wave.h"
#include "frontends/window/window_icon.h"
#include "frontends/window/window_keys.h"
#include "host/setting_switch.h"
#include "pc/bios_video.h"
#include "pc/console_output.h"
#include "pc/pc.h"
#include "pc/raster_image.h"

namespace tambrix {
namespace {

constexpr int frame_interval_ms = 16;  // at most about 60 frames a second
constexpr int signal_check_ms = 250;   // a signal is seen this soon even while nothing blinks
constexpr int audio_linger_ms = 1000;  // the audio device closes after this long in silence
constexpr int text_shown_w = text_frame_width, text_shown_h = text_frame_width * 3 / 4;  // 4:3
constexpr int title_bar_allowance = 48;  // the desktop's frame around the first window
constexpr int display_answer_ms = 700;   // a display silent this long is not there
constexpr int paste_quiet_ms = 100;      // keys closer together than this are one paste

volatile std::sig_atomic_t sigint_seen = 0;
volatile std::sig_atomic_t close_signal_seen = 0;
extern "C" void on_sigint(int) { sigint_seen = 1; }
extern "C" void on_close_signal(int) { close_signal_seen = 1; }

// What the frame shows: a new one is drawn only when this differs from the last.
struct FrameKey {
    uint8_t mode = 0xFF;
    uint8_t palette0 = 0;
    uint32_t raster_version = 0;
    std::array<uint8_t, text_rows * text_cols * 2> cells{};
    uint8_t cursor_row = 0, cursor_col = 0, cursor_start = 0, cursor_end = 0;
    BlinkPhase blink{};  // only the phases that change the picture; the others stay on
    bool operator==(const FrameKey&) const = default;
};

// Set when the desktop's connection went away: SDL cannot be called on it from then on.
bool display_lost = false;

// Losing the display ends the run as a hang-up does, without SDL: Xlib would end the process
// itself, and the exit's own call to SDL on the dead connection would start that again, for good.
extern "C" int on_display_lost(void*) {
    display_lost = true;
    bios_video_set_mode(video_mode_text);
    std::exit(1);
}

// Xlib is SDL's to load; its IO error handler is set in the copy SDL loaded.
void watch_x_connection() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;  // not on X11
    using IoHandler = int (*)(void*);
    if (auto set = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(x11, "XSetIOErrorHandler"))) {
        set(on_display_lost);
    }
    dlclose(x11);  // SDL's own reference keeps it loaded
}

// Which display a window was to open on, for a message.
std::string display_tried() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x != nullptr && *x != 0) return std::string("display \"") + x + "\"";
    if (wayland != nullptr && *wayland != 0)
        return std::string("Wayland display \"") + wayland + "\"";
    return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

// Only the desktops the environment names are tried: SDL would otherwise go on to drivers that
// need no display (and complain of each on stderr on the way). The person's own SDL_VIDEODRIVER
// stays theirs. Null: there is no display to try.
const char* video_drivers_to_try() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != 0) return asked;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x = x != nullptr && *x != 0;
    if (wayland != nullptr && *wayland != 0) return has_x ? "wayland,x11" : "wayland";
    return has_x ? "x11" : nullptr;
}

// SDL's drivers that show nothing to anyone: a window on one of them waits for keys that cannot
// come. The tests ask for them by name.
bool unseen_driver(const char* driver) {
    if (driver == nullptr) return true;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked == nullptr || std::string_view(asked).find(name) == std::string_view::npos;
}

// ALSA writes its complaints to stderr, where a machine without a sound card would see them on
// every tone. Its library is the one SDL loads; its messages go nowhere.
extern "C" void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}
void silence_alsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(alsa_says_nothing);
    }
    // The library stays loaded: SDL loads it again and gets this copy, with the handler.
}

// The closing lines on a text screen of their own, as DOS leaves a program's last output on
// the screen: tabs to every eighth column, long lines wrapped at 80, the last lines kept, and
// below them what ends the showing.
void lay_out_closing_lines(PcState& shown, const std::string& text) {
    shown.video.mode = video_mode_text;
    shown.video.active_page = 0;
    shown.video.cursor_start = 0x20;  // no cursor
    shown.video.cursor_end = 0;
    shown.text_memory = blank_text_memory();
    std::vector<std::string> rows(1);
    for (const char c : text) {
        if (c == '\n') {
            rows.emplace_back();
            continue;
        }
        if (c == '\r') continue;
        if (rows.back().size() == text_cols) rows.emplace_back();
        if (c == '\t') {
            do rows.back() += ' ';
            while (rows.back().size() % 8 != 0 && rows.back().size() < text_cols);
        } else {
            rows.back() += c;
        }
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    constexpr std::size_t room = text_rows - 1;
    const std::size_t first = rows.size() > room ? rows.size() - room : 0;
    auto put = [&](int row, const std::string& line, uint8_t attr) {
        for (std::size_t col = 0; col < line.size() && col < text_cols; ++col) {
            const int at = text_offset(0, row, static_cast<int>(col));
            shown.text_memory[at] = static_cast<uint8_t>(line[col]);
            shown.text_memory[at + 1] = attr;
        }
    };
    for (std::size_t i = first; i < rows.size(); ++i)
        put(static_cast<int>(i - first), rows[i], 0x07);
    put(text_rows - 1, "Press any key to close TAMBRIX...", 0x0F);
}

// The speaker through SDL audio: the device is opened for the first tone and closed after a
// while of silence, so an idle program has no audio thread waking. Without audio, silence.
class Speaker {
public:
    void sound(int frequency_hz, uint64_t now_ms) {
        if (frequency_hz > 0) {
            if (device_ == 0 && !open()) return;
            started_hz_.store(frequency_hz);
            wanted_hz_.store(frequency_hz);
        } else {
            wanted_hz_.store(0);
            quiet_since_ms_ = now_ms;
        }
    }
    // Closes the device once a tone has ended and the silence has lasted.
    void tidy(uint64_t now_ms) {
        if (device_ != 0 && wanted_hz_.load() == 0 && silent_.load() &&
            now_ms - quiet_since_ms_ >= audio_linger_ms) {
            close();
        }
    }
    int ms_until_tidy(uint64_t now_ms) const {
        if (device_ == 0 || wanted_hz_.load() != 0) return -1;  // nothing to close yet
        const uint64_t due = quiet_since_ms_ + audio_linger_ms;
        return due > now_ms ? static_cast<int>(due - now_ms) : 1;
    }
    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        wave_.reset();
        silent_.store(true);
    }

private:
    bool open() {
        if (unavailable_) return false;
        if (!initialised_) {
            initialised_ = true;
            silence_alsa();
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                unavailable_ = true;
                return false;
            }
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;  // about 10 ms: a tone starts when the program starts it
        want.callback = &Speaker::fill;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            unavailable_ = true;
            return false;
        }
        wave_.emplace(have.freq);
        silent_.store(false);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    // The audio thread. A tone started and stopped between two calls still sounds: the start is
    // latched until this takes it.
    static void fill(void* self_ptr, Uint8* stream, int len) {
        Speaker& self = *static_cast<Speaker*>(self_ptr);
        if (const int started = self.started_hz_.exchange(0); started != 0) {
            self.wave_->set_frequency(started);
        }
        self.wave_->set_frequency(self.wanted_hz_.load());
        self.wave_->fill(reinterpret_cast<int16_t*>(stream), len / 2);
        self.silent_.store(self.wave_->silent());
    }

    bool initialised_ = false;
    bool unavailable_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::optional<SquareWave> wave_;
    std::atomic<int> started_hz_{0};
    std::atomic<int> wanted_hz_{0};
    std::atomic<bool> silent_{true};
    uint64_t quiet_since_ms_ = 0;
};

// Whether a window manager runs on the window's X display (its EWMH mark on the root window).
// Without one nobody honours a request for the full screen: SDL takes the window to be the
// display's size while it stays as it was, and draws clipped. Elsewhere: taken to run.
bool window_manager_runs(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);  // SDL's own copy
    if (x11 == nullptr) return true;
    const auto intern = reinterpret_cast<decltype(&XInternAtom)>(dlsym(x11, "XInternAtom"));
    const auto get =
        reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(x11, "XGetWindowProperty"));
    const auto release = reinterpret_cast<decltype(&XFree)>(dlsym(x11, "XFree"));
    bool runs = true;
    if (intern != nullptr && get != nullptr && release != nullptr) {
        Display* display = info.info.x11.display;
        const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        runs = check != 0 &&
               get(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                   &format, &items, &left, &data) == Success &&
               items > 0;
        if (data != nullptr) release(data);
    }
    dlclose(x11);
    return runs;
}

class WindowFrontend final : public Frontend {
public:
    WindowFrontend(SDL_Window* window, TickClock& clock, bool bright_background)
        : window_(window), clock_(clock), bright_(bright_background) {
        blink_epoch_ms_ = now();
        text_image_ = {text_frame_width, text_frame_height,
                       std::vector<uint8_t>(text_frame_width * text_frame_height)};
    }
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;
    ~WindowFrontend() override { stop(); }

    void present(const PcState& state) override {
        if (!active_ || display_lost) return;
        last_state_ = &state;
        pump();
        draw_if_due();
    }

    void read_keys(int wait_ms) override;
    // A poll before every pixel of a dump stays cheap: the PC looks at the events at most once
    // a millisecond.
    int input_check_interval_ms() override { return 1; }

    void sound(int frequency_hz) override {
        if (active_) speaker_.sound(frequency_hz, now());
    }

    bool take_interrupt() override {
        service_signals();
        const bool pending = interrupt_pending_;
        interrupt_pending_ = false;
        return pending;
    }

    void invalidate() override { drawn_ = false; }

    // The keys still queued as events go, and so do those that follow them closer together
    // than a person types: a paste typed in by a tool goes on arriving for a while.
    void discard_input() override {
        if (!active_) return;
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_KEYDOWN);
        discard_until_ms_ = now() + paste_quiet_ms;
        pump();
    }

    // Everything of SDL goes; the front end shows nothing from now on.
    void stop() {
        if (!active_) return;
        active_ = false;
        if (display_lost) return;
        speaker_.close();
        if (frame_) SDL_FreeSurface(frame_);
        frame_ = nullptr;
        SDL_DestroyWindow(window_);
    }

    long frames_drawn() const { return frames_drawn_; }

    // Shows the text until a key, or until the window is closed; nothing reaches the PC. Not
    // after the person closed the window or a signal ended the run.
    void show_until_key(const std::string& text) {
        if (!active_ || ended_by_request_ || close_signal_seen) return;
        auto shown = std::make_unique<PcState>(pc);
        lay_out_closing_lines(*shown, text);
        last_state_ = shown.get();
        drawn_ = false;
        draw_if_due();
        for (bool waiting = true; waiting && !close_signal_seen;) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, signal_check_ms)) {
                switch (event.type) {
                    case SDL_QUIT: waiting = false; break;
                    case SDL_WINDOWEVENT:
                        if (event.window.event == SDL_WINDOWEVENT_CLOSE) waiting = false;
                        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                            surface_stale_ = true;
                        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) repaint_needed_ = true;
                        break;
                    case SDL_KEYDOWN: {
                        const WindowKey key = window_key(event.key.keysym);
                        if (key.kind == WindowKey::Kind::toggle_fullscreen) {
                            if (!event.key.repeat) toggle_full_screen();
                        } else if (key.kind != WindowKey::Kind::none) {
                            waiting = false;
                        }
                        break;
                    }
                    default: break;
                }
            }
            draw_if_due();
        }
        last_state_ = nullptr;
    }

    bool read_pixels(std::vector<uint32_t>& pixels, int& width, int& height) {
        SDL_Surface* surface = active_ ? window_surface() : nullptr;
        if (surface == nullptr) return false;
        width = surface->w;
        height = surface->h;
        pixels.assign(static_cast<std::size_t>(width) * height, 0);
        if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(),
                              width * 4) != 0) {
            return false;
        }
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return true;
    }

private:
    uint64_t now() { return clock_.now_ms(); }

    // Handles every queued event; true when a key was pushed.
    bool pump() {
        const uint64_t t = now();
        bool pushed = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) pushed = handle(event) || pushed;
        service_signals();
        speaker_.tidy(t);
        return pushed;
    }

    bool handle(const SDL_Event& event);

    void service_signals() {
        if (sigint_seen) {
            sigint_seen = 0;
            interrupt_pending_ = true;
        }
        if (close_signal_seen) end_run();
    }

    // As ESC at the Ctrl-C prompt ends it: the text screen back, exit code 1.
    [[noreturn]] void end_run() {
        ended_by_request_ = true;
        bios_video_set_mode(video_mode_text);
        std::exit(1);
    }

    void toggle_full_screen() {
        surface_stale_ = true;
        if (own_full_screen_ || !window_manager_runs(window_)) {
            toggle_own_full_screen();
            return;
        }
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // With no window manager the window itself is moved over the display and back.
    void toggle_own_full_screen() {
        if (own_full_screen_) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            own_full_screen_ = false;
            return;
        }
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) {
            return;
        }
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        own_full_screen_ = true;
    }

    // The window's own pixels (a shared-memory image on X11), so that a frame sends only the
    // rows it changed. Where the desktop has none, SDL keeps them in a texture of its own.
    SDL_Surface* window_surface() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
            surface = SDL_GetWindowSurface(window_);
        }
        return surface;
    }

    FrameKey key_of(const PcState& state, uint64_t t) const {
        FrameKey key;
        key.mode = state.video.mode;
        key.palette0 = state.video.palette0;
        if (state.video.mode == video_mode_vga) {
            key.raster_version = state.raster_version;
            return key;
        }
        std::memcpy(key.cells.data(), state.text_memory.data(), key.cells.size());
        const VideoState& v = state.video;
        key.cursor_row = v.cursor_row[0];
        key.cursor_col = v.cursor_col[0];
        key.cursor_start = v.cursor_start;
        key.cursor_end = v.cursor_end;
        const TextBlinkUse use = text_blink_use(state, bright_);
        const BlinkPhase phase = vga_blink_phase(t - blink_epoch_ms_);
        key.blink = {!use.cursor || phase.cursor_on, !use.text || phase.text_on};
        return key;
    }

    // Draws the frame if it changed and its time has come, else shows it again if the desktop
    // lost it.
    void draw_if_due() {
        if (last_state_ == nullptr) return;
        const uint64_t t = now();
        const FrameKey key = key_of(*last_state_, t);
        if (!drawn_ || surface_stale_ || !(key == drawn_key_)) {
            if (drawn_ && t - last_frame_ms_ < frame_interval_ms) {
                frame_pending_ = true;
                return;
            }
            draw(*last_state_, key, t);
            return;
        }
        frame_pending_ = false;
        if (repaint_needed_) {
            SDL_UpdateWindowSurface(window_);
            repaint_needed_ = false;
        }
    }

    void draw(const PcState& state, const FrameKey& key, uint64_t t);

    // How long a key wait may sleep: until a held-back frame, a blink, a look at the signals or
    // closing the audio device is due.
    int ms_to_next_wake() {
        const uint64_t t = now();
        int64_t wake = signal_check_ms;
        if (frame_pending_) wake = std::min<int64_t>(wake, last_frame_ms_ + frame_interval_ms - t);
        if (last_state_ && last_state_->video.mode != video_mode_vga) {
            const TextBlinkUse use = text_blink_use(*last_state_, bright_);
            if (use.text || use.cursor) {
                const uint64_t since = t - blink_epoch_ms_;
                wake = std::min<int64_t>(wake, next_blink_change_ms(since, use.cursor) - since);
            }
        }
        if (const int audio = speaker_.ms_until_tidy(t); audio >= 0) {
            wake = std::min<int64_t>(wake, audio);
        }
        return static_cast<int>(std::max<int64_t>(wake, 1));
    }

    SDL_Window* window_;
    TickClock& clock_;
    bool bright_;
    bool active_ = true;
    const PcState* last_state_ = nullptr;
    FrameScaler scaler_;
    SDL_Surface* frame_ = nullptr;  // the scaler's pixels, as SDL sees them
    FrameLayout layout_{};
    int source_w_ = 0, source_h_ = 0;
    IndexedImage text_image_;
    IndexedImage graphics_image_;
    FrameKey drawn_key_{};
    bool drawn_ = false;
    bool frame_pending_ = false;
    bool surface_stale_ = true;
    bool repaint_needed_ = false;
    bool interrupt_pending_ = false;
    bool own_full_screen_ = false;   // moved over the display by toggle_own_full_screen
    SDL_Rect windowed_{};            // where the window was before that
    bool ended_by_request_ = false;  // the window closed, or a signal: no closing lines shown
    uint64_t last_frame_ms_ = 0;
    uint64_t blink_epoch_ms_ = 0;
    uint64_t discard_until_ms_ = 0;  // keys before this are the rest of a paste thrown away
    long frames_drawn_ = 0;
    Speaker speaker_;
};

bool WindowFrontend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: end_run();
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: end_run();
                case SDL_WINDOWEVENT_SIZE_CHANGED: surface_stale_ = true; break;
                case SDL_WINDOWEVENT_EXPOSED: repaint_needed_ = true; break;
                default: break;
            }
            return false;
        case SDL_KEYDOWN: {
            const WindowKey key = window_key(event.key.keysym);
            switch (key.kind) {
                case WindowKey::Kind::key:
                    if (const uint64_t t = now(); t < discard_until_ms_) {
                        discard_until_ms_ = t + paste_quiet_ms;
                        return false;
                    }
                    pc_type_key(key.value);
                    return true;
                case WindowKey::Kind::interrupt: interrupt_pending_ = true; return false;
                case WindowKey::Kind::toggle_fullscreen:
                    if (!event.key.repeat) toggle_full_screen();
                    return false;
                case WindowKey::Kind::none: return false;
            }
            return false;
        }
        default: return false;
    }
}

// A frame scaled down to a window too small for it: smoothly where the formats allow it (SDL's
// linear stretch wants the same 32-bit format on both sides), else by SDL's own scaling.
void stretch(SDL_Surface* frame, SDL_Surface* surface, SDL_Rect dst) {
    if (frame->format->format == surface->format->format) {
        SDL_SoftStretchLinear(frame, nullptr, surface, &dst);
    } else {
        SDL_BlitScaled(frame, nullptr, surface, &dst);
    }
}

void WindowFrontend::draw(const PcState& state, const FrameKey& key, uint64_t t) {
    SDL_Surface* surface = window_surface();
    if (surface == nullptr) return;  // nothing to draw on; the next frame tries again
    const bool text = state.video.mode != video_mode_vga;
    const int source_w = text ? text_frame_width : raster_width;
    const int source_h = text ? text_frame_height : raster_height;
    // Both screens in one rectangle, as a monitor shows them, so nothing jumps at a switch: the
    // text screen's, which keeps its dots whole across; the plots are spread over it.
    const FrameLayout layout = fit_frame(surface->w, surface->h, text_shown_w, text_shown_h);
    bool whole = surface_stale_ || !drawn_;
    if (frame_ == nullptr || !(layout == layout_) || source_w != source_w_ ||
        source_h != source_h_) {
        scaler_.resize(source_w, source_h, layout.frame_w, layout.frame_h);
        if (frame_) SDL_FreeSurface(frame_);
        // The scaler's opaque pixels read the same as ARGB and as XRGB: in the window's own
        // format a blit is a copy.
        const Uint32 format = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                  ? SDL_PIXELFORMAT_ARGB8888
                                  : SDL_PIXELFORMAT_RGB888;
        frame_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(scaler_.pixels()),
                                                    scaler_.width(), scaler_.height(), 32,
                                                    scaler_.width() * 4, format);
        if (frame_ == nullptr) return;
        SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
        layout_ = layout;
        source_w_ = source_w;
        source_h_ = source_h;
        whole = true;
    }
    if (!drawn_) scaler_.invalidate();

    const Palette palette = raster_palette(state.video.palette0);
    RowBand band;
    if (text) {
        compose_text_frame(state, {bright_, key.blink}, text_image_);
        band = scaler_.update(text_image_, palette);
    } else {
        graphics_image_ = raster_image(state);
        band = scaler_.update(graphics_image_, palette);
    }

    SDL_Rect dst{layout.x, layout.y, layout.w, layout.h};
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (layout.smooth) {
            stretch(frame_, surface, dst);
        } else {
            SDL_BlitSurface(frame_, nullptr, surface, &dst);
        }
        SDL_UpdateWindowSurface(window_);
    } else if (!band.empty()) {
        if (layout.smooth) {
            stretch(frame_, surface, dst);
            SDL_UpdateWindowSurfaceRects(window_, &dst, 1);
        } else {
            SDL_Rect rows{0, band.first, layout.w, band.last - band.first + 1};
            SDL_Rect at{layout.x, layout.y + band.first, layout.w, rows.h};
            SDL_BlitSurface(frame_, &rows, surface, &at);
            SDL_UpdateWindowSurfaceRects(window_, &at, 1);
        }
    }
    drawn_key_ = key;
    drawn_ = true;
    ++frames_drawn_;
    frame_pending_ = false;
    surface_stale_ = false;
    repaint_needed_ = false;
    last_frame_ms_ = t;
}

void WindowFrontend::read_keys(int wait_ms) {
    if (!active_ || display_lost) {
        if (wait_ms != 0) clock_.sleep_ms(wait_ms > 0 ? wait_ms : 100);
        return;
    }
    if (wait_ms == 0) {
        pump();
        draw_if_due();
        return;
    }
    const uint64_t start = now();
    for (;;) {
        // A key may have come with a present's look at the events.
        const bool pushed = pump();
        draw_if_due();
        if (pushed || interrupt_pending_ || pc_key_waiting()) return;
        int timeout_ms = ms_to_next_wake();
        if (wait_ms > 0) {
            const int64_t left = wait_ms - static_cast<int64_t>(now() - start);
            if (left <= 0) return;
            timeout_ms = static_cast<int>(std::min<int64_t>(timeout_ms, left));
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms)) handle(event);
    }
}

struct Session {
    std::optional<WindowFrontend> frontend;
    bool started = false;
    bool exit_hook = false;
    struct sigaction old_int {
    }, old_term{}, old_hup{};
};

Session session;

int refuse(const char* what, const char* why) {
    std::fprintf(stderr, "tambrix: %s: %s\n", what, why);
    return 2;
}

// TAMBRIX_BRIGHT_BACKGROUND as the terminal reads it.
bool bright_background_wanted() {
    const char* value = std::getenv("TAMBRIX_BRIGHT_BACKGROUND");
    if (value == nullptr || *value == 0) return false;
    const std::optional<bool> wanted = parse_switch(value);
    if (!wanted) {
        std::fprintf(stderr, "tambrix: TAMBRIX_BRIGHT_BACKGROUND=%s ignored: expected 1 or 0\n",
                     value);
    }
    return wanted.value_or(false);
}

// The largest whole multiple of the text screen's 720 x 540 that the desktop has room for.
int fitting_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale =
        std::min(usable.w / text_shown_w, (usable.h - title_bar_allowance) / text_shown_h);
    return std::max(scale, 1);
}

void set_icon(SDL_Window* window) {
    std::vector<uint32_t> icon = tambrix_icon(icon_design_size);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), icon_design_size, icon_design_size, 32,
                                           icon_design_size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

void take_signals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_sigint;
    sigaction(SIGINT, &sa, &session.old_int);
    // A second SIGTERM or SIGHUP ends the process at once, should the program not get to the first.
    sa.sa_handler = on_close_signal;
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &sa, &session.old_term);
    sigaction(SIGHUP, &sa, &session.old_hup);
}

void give_signals_back() {
    sigaction(SIGINT, &session.old_int, nullptr);
    sigaction(SIGTERM, &session.old_term, nullptr);
    sigaction(SIGHUP, &session.old_hup, nullptr);
}

}  // namespace

int window_start(const WindowOptions& options) {
    if (session.started) return 0;
    // The program's own handlers take the signals; the desktop may blank an idle screen; a window
    // does not turn the desktop's compositing off; and the window's pixels are its own, not a
    // texture redrawn whole for every change.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "TAMBRIX");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const std::string where = "cannot open a window: " + display_tried();
    const char* drivers = video_drivers_to_try();
    if (drivers == nullptr) {
        std::fprintf(stderr, "tambrix: %s\n", where.c_str());
        return 2;
    }
    // Xlib waits minutes for a host that has gone; the probe a moment at most.
    const char* x_display = std::getenv("DISPLAY");
    if (std::string_view(drivers) == "x11" && x_display != nullptr) {
        std::string why;
        if (!x_display_answers(x_display, display_answer_ms, why)) {
            return refuse(where.c_str(), why.c_str());
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return refuse(where.c_str(), SDL_GetError());
    if (unseen_driver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return refuse(where.c_str(), "no desktop answers there");
    }
    const int scale = options.scale > 0 ? options.scale : fitting_scale();
    SDL_Window* window =
        SDL_CreateWindow("TAMBRIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         text_shown_w * scale, text_shown_h * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        const int status = refuse(where.c_str(), SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return status;
    }
    watch_x_connection();
    SDL_SetWindowMinimumSize(window, text_shown_w / 4, text_shown_h / 4);
    set_icon(window);
    SDL_StopTextInput();  // keys come as keys; no input method in between

    sigint_seen = 0;
    close_signal_seen = 0;
    take_signals();
    TickClock& clock = options.clock ? *options.clock : monotonic_clock();
    session.frontend.emplace(window, clock, bright_background_wanted());
    session.started = true;
    pc_attach(*session.frontend);
    pc_attach_clock(monotonic_clock());
    if (!session.exit_hook) {
        std::atexit(window_stop);
        session.exit_hook = true;
    }
    return 0;
}

void window_show_closing_lines(const std::string& text) {
    if (session.started && session.frontend && !text.empty())
        session.frontend->show_until_key(text);
}

void window_stop() {
    if (!session.started) return;
    // Without a terminal (started from the desktop) the closing lines would go unseen.
    if (isatty(STDOUT_FILENO) != 1) window_show_closing_lines(console_written());
    session.started = false;
    give_signals_back();
    if (display_lost) return;  // nothing of SDL may run on a dead connection
    if (session.frontend) session.frontend->stop();
    SDL_Quit();
}

bool window_read_pixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!session.started || !session.frontend) return false;
    return session.frontend->read_pixels(pixels, width, height);
}

long window_frames_drawn() { return session.frontend ? session.frontend->frames_drawn() : 0; }

}  // namespace tambrix
