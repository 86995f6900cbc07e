#include "dialogue/plot_frame.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dialogue/run_driver.h"
#include "graphics/graphics_screen.h"
#include "graphics/raster.h"
#include "graphics/screen_save.h"
#include "pc/frontend.h"
#include "plots/data_plot.h"
#include "plots/histogram_plot.h"
#include "plots/lof_plot.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

constexpr int16_t screen_cells = 2000;  // the whole 80 x 25 text screen
constexpr int16_t prompt_row = 8;
constexpr int16_t mode_vga = 18;
constexpr int cell_height_px = 16;  // a text row in mode 18 is 16 pixel rows
constexpr int row_width_px = 640;

// What the Ctrl-C prompt covers: the cursor and the text row in text mode, the row's 16 pixel
// rows in mode 18. The screen-page save of the graphics library has no layout for either mode,
// so the handler keeps them itself.
struct UnderPrompt {
    int16_t mode = 0;
    int16_t cursor_row = 0, cursor_col = 0;
    std::array<uint8_t, 80 * 2> cells{};
    std::array<uint8_t, row_width_px * cell_height_px> pixels{};  // one colour a pixel
};

int16_t video_mode() {
    int16_t mode = 0, columns = 0, page = 0;
    scr_get_mode(&mode, &columns, &page);
    return mode;
}

void keep_under_prompt(UnderPrompt& under) {
    under.mode = video_mode();
    scr_get_cursor(&under.cursor_row, &under.cursor_col);
    if (under.mode == mode_vga) {
        for (int r = 0; r < cell_height_px; ++r) {
            for (int x = 0; x < row_width_px; ++x) {
                under.pixels[r * row_width_px + x] = static_cast<uint8_t>(
                    gr_read_pixel(static_cast<int16_t>(x),
                                  static_cast<int16_t>(prompt_row * cell_height_px + r)));
            }
        }
    } else {
        scr_get_cells(80, prompt_row * 160, under.cells.data());
    }
}

void put_back_under_prompt(const UnderPrompt& under) {
    if (under.mode == mode_vga) {
        GraphicsState& g = graphics_state;
        if (g.driver.put_pixel != nullptr) {
            const int16_t clip = g.clip_on;
            g.clip_on = 0;  // the pixels go back wherever the plot's viewport lies
            for (int r = 0; r < cell_height_px; ++r) {
                for (int x = 0; x < row_width_px; ++x) {
                    g.driver.put_pixel(static_cast<int16_t>(x),
                                       static_cast<int16_t>(prompt_row * cell_height_px + r),
                                       under.pixels[r * row_width_px + x]);
                }
            }
            g.clip_on = clip;
        }
    } else {
        scr_put_cells(80, prompt_row * 160, under.cells.data());
    }
    scr_set_cursor(under.cursor_row, under.cursor_col);
}

// The text screen comes back exactly: every cell, and the cursor where it was, hidden.
template <typename Show>
void framed(Show show) {
    RunState& rs = run_state;
    hide_cursor();
    int16_t row = 0, col = 0;
    scr_get_cursor(&row, &col);
    scr_get_cells(screen_cells, 0, rs.text_save.data());
    show();
    scr_put_cells(screen_cells, 0, rs.text_save.data());
    scr_set_cursor(row, col);
    hide_cursor();
}

}  // namespace

bool install_interrupt_handler() {
    errno = 0;
    if (pc_set_interrupt_handler(on_interrupt) == 0) return true;
    // The system's description only where the system gave a reason.
    if (errno != 0) {
        std::perror("Couldn't set SIGINT...Abort!\n\n");
    } else {
        std::fputs("Couldn't set SIGINT...Abort!\n\n", stderr);
    }
    run_state.ended = true;
    run_state.exit_code = 1;
    if (run_exit != nullptr) run_exit(1);
    return false;
}

// Further Ctrl-C presses are ignored while it runs, and it stays installed afterwards: the PC
// sees to both. It runs inside whatever key call noticed the Ctrl-C, so ESC ends the process
// there, as the C library's exit always has.
void on_interrupt() {
    UnderPrompt under;
    keep_under_prompt(under);
    gr_save_screen(0, 0);
    gr_text(" ESC = Quit; Other Key = Continue...   ", 2, 0, prompt_row);
    if ((answer_source().key(Question::interrupt_prompt) >> 8) == scan_esc) {
        gr_set_mode(3, 0, 0);
        close_run_streams();
        settle_run_files();
        if (run_exit != nullptr) run_exit(1);
        std::exit(1);
    }
    gr_restore_screen(0, 0);
    put_back_under_prompt(under);
}

void plot_frame(void (*plot)()) { framed(plot); }

void plot_frame_to_text(void (*plot)()) {
    framed([plot] {
        plot();
        gr_set_mode(3, 0, 0);
    });
}

void offer_fit_plots() {
    WindowRecord* w = run_state.win_fit;
    gr_init_driver();  // once, whatever the answers: the simulation's plots need it too
    if (is_yes(ask_yes_no(w, Question::view_fit_lof,
                          "\n\n\tDo you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] : "))) {
        plot_frame([] { plot_lack_of_fit(1, 0); });
    }
    if (is_yes(
            ask_yes_no(w, Question::view_fit_data,
                       "\n\n\tDo you wish to view the Original Data and EWMA Plot ? [Y|n] : "))) {
        plot_frame(plot_data_and_ewma);
    }
}

void leave_graphics() { gr_set_mode(3, 0, 0); }

bool replay_plots() {
    RunState& rs = run_state;
    WindowRecord* w = rs.win_main;
    win_printf(w, "\n\n\tPress any key to view the Original Data and EWMA...");
    answer_source().key(Question::view_replay_data);
    plot_frame_to_text([] {
        gr_init_driver();  // a replay's only preparation of the graphics library
        plot_data_and_ewma();
    });
    if (rs.replay_status == 1) {
        win_printf(w, "\n\n\tCannot Recreate Simulated EWMA Weights Histogram.");
        win_printf(w, "\n\tInsufficient Information Read from %s.", rs.save_name.data());
        exit_with_key(w, 1, 1);
        return false;
    }
    win_printf(w, "\n\n\tPress any key to view the Simulated EWMA Weights Histogram...");
    answer_source().key(Question::view_histogram);
    plot_frame_to_text(draw_weight_histogram);
    return true;
}

void draw_weight_histogram() {
    RunState& rs = run_state;
    plot_weight_histogram(rs.tally, rs.max_count, rs.observed_best, rs.line_buf);
}

}  // namespace tambrix
