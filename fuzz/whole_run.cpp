#include "fuzz/whole_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dialogue/run_driver.h"
#include "frontends/headless/headless.h"
#include "fuzz/fuzz_target.h"
#include "pc/key_table.h"
#include "stats/ewma_fit.h"
#include "stats/series_store.h"
#include "tests/support/program_reset.h"
#include "tests/support/run_to_exit.h"
#include "textwin/window.h"

namespace tambrix::fuzz {
namespace {

namespace fs = std::filesystem;

// More than any path of the dialogue asks for; a run still waiting then is stuck in a loop.
constexpr int enter_limit = 400;

fs::path& work_directory() {
    static fs::path path;
    return path;
}

void remove_work_directory() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(work_directory(), ignored);
}

// One directory per process, made on first use and removed at its exit.
void enter_work_directory() {
    if (!work_directory().empty()) return;
    std::string pattern = (fs::temp_directory_path() / "tambrix-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) broken("a working directory can be made");
    work_directory() = pattern;
    fs::current_path(work_directory());
    std::atexit(remove_work_directory);
    // The line feed of every exit goes nowhere, not into libFuzzer's report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) broken("stdout can be quietened");
}

void append_rows(std::string& out, const uint8_t* cells) {
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < text_cols; ++col) {
            out.push_back(static_cast<char>(cells[(row * text_cols + col) * 2]));
        }
        out.push_back('\n');
    }
}

// The line of the top window that its text cursor is on: the question the run waits on.
std::string prompt_line() {
    const WindowRecord* w = top_window;
    if (w == nullptr) return {};
    const int row = w->top + (w->border_style > 0 ? 1 : 0) + w->cursor_row;
    if (row < 0 || row >= text_rows) return {};
    std::string line;
    for (int col = 0; col < text_cols; ++col)
        line.push_back(static_cast<char>(pc.text_memory[(row * text_cols + col) * 2]));
    return line;
}

// The series store when the run asked whether to simulate: the observed order and its fit,
// before any permutation re-orders them.
SeriesStore& store_at_simulation_question() {
    static SeriesStore store;
    return store;
}
bool& asked_to_simulate() {
    static bool asked = false;
    return asked;
}

// The default at every question, but for the simulation's: seed 7 (the clock would make runs
// differ), no plots viewed, no permutations without pausing, so one permutation and the stop.
void answer(HeadlessFrontend& fe, const std::string& prompt) {
    const auto asks = [&prompt](const char* text) {
        return prompt.find(text) != std::string::npos;
    };
    if (asks("Permutations in the Sequential Order")) {
        store_at_simulation_question() = series_store;
        asked_to_simulate() = true;
    }
    if (asks("Start-up Seed")) {
        fe.type_text("7\r");
    } else if (asks("View Revised") || asks("View Permuted")) {
        fe.type_key(bios_key_for_char('n'));
    } else if (asks("No-Pause Iterations")) {
        fe.type_text("0\r");
    } else {
        fe.type_key(key_enter);
    }
}

}  // namespace

const SeriesStore& observed_store() {
    return asked_to_simulate() ? store_at_simulation_question() : series_store;
}

void fresh_program() {
    reset_program();
    asked_to_simulate() = false;
    run_exit = end_by_throwing;
}

void fresh_program_in_empty_directory() {
    enter_work_directory();
    run_state_reset();  // closes the last run's files before they go
    for (const fs::directory_entry& e : fs::directory_iterator(work_directory())) {
        std::error_code ignored;
        fs::remove_all(e.path(), ignored);
    }
    fresh_program();
}

void write_file(const char* name, const uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) broken("the input file can be written");
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool file_exists(const char* name) { return fs::exists(name); }

int run_program(std::initializer_list<uint16_t> keys, FitProgress progress) {
    HeadlessFrontend& fe = headless_frontend();
    // The run sets its hooks before it reads the first key, when this runs.
    if (progress == FitProgress::left_out) fe.then([] { fit_progress_hooks = {}; });
    fe.type_keys(keys);
    int enters = 0;
    fe.on_exhausted = [&enters, &fe] {
        if (++enters > enter_limit) throw RunEnded{-2};
        answer(fe, prompt_line());
    };
    return run_to_exit();
}

std::string screens_seen() {
    std::string out;
    for (const ScreenSnapshot& s : headless_frontend().waits) append_rows(out, s.cells.data());
    append_rows(out, pc.text_memory.data());
    return out;
}

}  // namespace tambrix::fuzz
