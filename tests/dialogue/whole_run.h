#pragma once
// Whole runs of the program on the headless screen, in a temporary directory.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "dialogue/run_driver.h"
#include "pc/bios_keyboard.h"
#include "stats/series_store.h"
#include "tests/support/fresh_program.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace tambrix {

constexpr uint16_t key_g = 0x2267, key_r = 0x1372, key_k = 0x256B, key_b = 0x3062, key_x = 0x2D78,
                   key_G = 0x2247, key_B = 0x3042, key_q = 0x1071, key_space = 0x3920,
                   key_n = 0x316E, key_y = 0x1579;

// printf into a string, for the lines the program formats.
__attribute__((format(printf, 1, 2))) inline std::string format(const char* f, ...) {
    char buf[256];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    return buf;
}

class WholeRun : public FreshProgram {
protected:
    void SetUp() override {
        FreshProgram::SetUp();
        run_exit = end_by_throwing;
        dir.reset();  // back in the first directory before the next is made
        dir = std::make_unique<TempDir>();
    }
    void TearDown() override {
        run_state_reset();  // closes the run's files before the directory goes
        dir.reset();
    }
    // Generate, keyboard input, the two default file names, past the first pause: the first
    // value is asked for next.
    static void keyboard_run_to_entry() {
        fe().type_keys({key_g, key_k, key_enter, key_enter, key_space});
    }
    // Writes the results file and replays it: the first file in the list, past the pause.
    static void start_replay(const std::string& file_text, const char* name = "run.sav") {
        TempDir::write(name, file_text);
        fe().type_keys({key_r, key_enter, key_space});
    }
    // "Press any key to view ...", then the plot's pause; `on_screen` runs while the plot is
    // shown, before the key that ends its pause.
    static void view_plot(const std::function<void()>& on_screen = {}) {
        fe().type_key(key_space);
        if (on_screen) fe().then(on_screen);
        end_pause();
    }
    // Replays the results file through the data plot and the histogram (or, when the file
    // holds no usable table, the key that ends the run after the first); the run's exit code.
    static int replay_saved(const std::string& file_text, const char* name = "run.sav") {
        start_replay(file_text, name);
        view_plot();
        view_plot();
        return run();
    }
    // "No" to both plot offers after the observed fit.
    static void decline_plots() { fe().type_keys({key_n, key_n}); }
    // n to "Permutations in the Sequential Order of Observations ? [Y|n] : ": the run ends.
    static void decline_simulation() { fe().type_key(key_n); }
    // The key that ends a plot's pause; nothing else is typed while it waits, so the pause's
    // look for keys typed meanwhile finds none.
    static void end_pause() {
        fe().type_key(key_enter);
        fe().quiet_polls(1);
    }
    // Runs the program on the scripted keys; its exit code. A run waiting for a key the script
    // lacks ends with -2.
    static int run() {
        fe().on_exhausted = [] { throw RunEnded{-2}; };
        return run_to_exit();
    }
    // The text of the whole screen at the n-th key wait, or now.
    static std::string screen_at(size_t wait) {
        return screen_text(fe().waits.at(wait), 0, 0, 25, 80);
    }
    static std::string screen_now() { return screen_text(0, 0, 25, 80); }
    // The screen at the first key wait that showed the text, or "".
    static std::string screen_showing(const std::string& text) {
        for (const ScreenSnapshot& s : fe().waits) {
            const std::string screen = screen_text(s, 0, 0, 25, 80);
            if (screen.find(text) != std::string::npos) return screen;
        }
        return "";
    }
    // True when some key wait showed the text.
    static bool shown(const std::string& text) {
        for (const ScreenSnapshot& s : fe().waits) {
            if (screen_text(s, 0, 0, 25, 80).find(text) != std::string::npos) return true;
        }
        return screen_now().find(text) != std::string::npos;
    }
    std::unique_ptr<TempDir> dir;
};

}  // namespace tambrix
