#include "app/scripted_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "dialogue/line_editor.h"
#include "dialogue/questions.h"
#include "dialogue/run_driver.h"
#include "dialogue/simulation.h"
#include "frontends/headless/headless.h"
#include "graphics/graphics_screen.h"
#include "hardcopy/screen_picture.h"
#include "host/file_kind.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "plots/data_plot.h"
#include "plots/histogram_plot.h"
#include "plots/lof_plot.h"
#include "plots/plot_pause.h"
#include "stats/ewma_fit.h"
#include "stats/series_store.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

constexpr uint16_t key_g = 0x2267, key_b = 0x3062, key_q = 0x1071, key_space = 0x3920,
                   key_enter = 0x1C0D, key_esc = 0x011B;

// Answers every question of a generating batch run from the run's options. A question the run
// has no answer for is noted as the run's problem and answered so that the dialogue ends soon.
class ScriptedAnswerSource final : public AnswerSource {
public:
    ScriptedAnswerSource(const ScriptedAnswers& answers, ScriptedRun& run)
        : answers_(answers), run_(run) {}

    uint16_t key(Question question) override {
        switch (question) {
            case Question::run_choice: return key_g;
            case Question::input_mode: return key_b;
            case Question::quit_after_files:
            case Question::quit_after_summary: return key_space;
            case Question::view_histogram:
                if (answers_.pictures) expect_picture(&run_.histogram_png, "histogram");
                return key_space;
            case Question::plot_pause: take_picture(); return key_enter;
            case Question::exit_key: return key_space;  // the dialogue ends; its records say why
            case Question::interrupt_prompt: return key_esc;
            default: lost("the dialogue asks for a key the run has no answer for"); return key_q;
        }
    }

    void line(Question question, WindowRecord* window, const AnswerField& field,
              char* line) override {
        std::string text;  // appended to: GCC 12 -O3 misreads a literal assigned to a string
        switch (question) {
            case Question::results_name: break;  // the name the history gave it
            case Question::startup_count: text = std::to_string(answers_.startup_count); break;
            case Question::view_fit_lof:
                // Asked right after the observed fit, before any plot refits.
                run_.observed_lof = series_store.best_lof;
                text = offer_plot(&run_.lof_png, "lack-of-fit");
                break;
            case Question::view_fit_data: text = offer_plot(&run_.data_png, "data"); break;
            case Question::simulate: text.append("y"); break;
            case Question::seed: text = std::to_string(answers_.seed); break;
            case Question::view_permuted_lof:
                if (run_state.perm_no != perm_) {
                    lost("the simulation is at permutation " + std::to_string(run_state.perm_no) +
                         ", not " + std::to_string(perm_));
                }
                text.append("n");
                break;
            case Question::view_permuted_data: text.append("n"); break;
            case Question::nopause_count: text = nopause_count(); break;
            case Question::show_all_plots: text.append("0"); break;  // no plots meanwhile
            case Question::stop: text.append(stopping_ ? "y" : "n"); break;
            case Question::observation:
            case Question::history_name:
                lost("the dialogue did not take the history file");
                text.append("q");
                break;
            default:
                lost("the dialogue asks a question the run has no answer for");
                text.append("q");
                break;
        }
        text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.max)));
        std::memcpy(line, text.c_str(), text.size() + 1);
        // Echoed as the keyboard echoes it, so the screen reads as a person's run.
        win_to_top(window);
        win_print_raw(window, "%s", line);
        win_printf(window, "%c", 13);
        win_printf(window, "%c", 10);
    }

    void file(Question question, char* name) override {
        if (question != Question::history_file) {
            lost("the dialogue asks for a file the run has no answer for");
            std::snprintf(name, 80, "ESCKEY");
            return;
        }
        std::snprintf(name, 80, "%s", answers_.history.c_str());
    }

    void lost(const std::string& why) {
        if (problem_.empty()) problem_ = why;
    }
    const std::string& problem() const { return problem_; }

private:
    // Each request of m runs the next m permutations without pausing; the one after them is in
    // pause mode again. The last permutation is in pause mode, where the run is stopped.
    std::string nopause_count() {
        const int last = answers_.permutations;
        if (perm_ >= last) {
            stopping_ = true;
            return "0";
        }
        const int m = std::min(nopause_most, last - perm_ - 1);
        perm_ += m + 1;
        return std::to_string(m);
    }

    std::string offer_plot(std::string* png, const char* plot) {
        if (!answers_.pictures) return "n";
        expect_picture(png, plot);
        return "y";
    }
    void expect_picture(std::string* png, const char* plot) {
        picture_ = png;
        plot_ = plot;
    }

    // At a plot's pause: the picture that O or F7 would save of this screen.
    void take_picture() {
        std::string* png = picture_;
        picture_ = nullptr;
        if (png == nullptr) return;
        if (pc.video.mode != video_mode_vga) {
            lost(std::string("the ") + plot_ + " plot is not on the screen");
            return;
        }
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        if (out == nullptr) {
            lost("no memory for the pictures");
            return;
        }
        std::string why;
        const int16_t status = write_screen_picture(out, &why);
        std::fclose(out);
        png->assign(bytes, size);
        std::free(bytes);
        if (status != 0)
            lost(std::string("cannot make the picture of the ") + plot_ + " plot: " + why);
    }

    const ScriptedAnswers& answers_;
    ScriptedRun& run_;
    std::string problem_;
    int perm_ = 1;           // the permutation in hand at the next pause
    bool stopping_ = false;  // the last permutation is in hand: stop
    std::string* picture_ = nullptr;
    const char* plot_ = "";
};

// What the dialogue's tallies say of the observed weight.
void take_figures(ScriptedRun& run) {
    const SeriesStore& st = series_store;
    const RunState& rs = run_state;
    run.count = st.count;
    run.smallest = st.smallest;
    run.largest = st.largest;
    run.mean = st.mean;
    run.std_dev = st.std_dev;
    run.startup_count = st.startup_count;
    run.observed_best = rs.observed_best;
    const PValue p = observed_p_value();
    run.tallied = p.tallied;
    run.at_least = p.at_least;
    for (std::size_t i = 0; i < rs.tally.size(); ++i) run.tally[i] = rs.tally[i];
}

// The results file the dialogue wrote; the seed word has moved on since, so the seed it started
// from is taken from the file.
void read_results(ScriptedRun& run) {
    const char* name = run_state.save_name.data();
    std::string kind;
    const bool read = read_regular_file(name, run.results.max_size(), run.results, kind);
    const std::size_t at = run.results.find("\nStart-Up Seed = ");
    if (!read || at == std::string::npos ||
        std::sscanf(run.results.c_str() + at, "\nStart-Up Seed = %d.", &run.seed) != 1) {
        run.end = ScriptedRun::End::failed;
        run.problem = std::string("cannot read the results file ") + name;
    }
}

// How the dialogue ended, from its return and its records.
void judge_end(ScriptedRun& run, int code, const ScriptedAnswers& answers,
               const std::string& problem) {
    const RunState& rs = run_state;
    const SeriesStore& st = series_store;
    if (!problem.empty()) {
        run.problem = problem;
    } else if (rs.ended && code == 1 && st.count <= 1) {
        run.end = ScriptedRun::End::too_few;
    } else if (rs.ended && code == 1 && !(st.std_dev > 0.01)) {
        run.end = ScriptedRun::End::too_flat;
    } else if (rs.ended || code != 0) {
        run.problem = "the dialogue ended early, with exit code " + std::to_string(code);
    } else if (rs.input_mode != scan_b) {
        run.problem = "the dialogue did not take the history file";
    } else if (!rs.save_opened) {
        run.problem = "the dialogue wrote no results file";
    } else if (rs.perm_no != answers.permutations) {
        run.problem = "the simulation stopped early";
    } else {
        run.end = ScriptedRun::End::done;
    }
}

// Puts back what the run changed: the front end's settings, the driver's exit hook and the
// source of answers.
class ScriptedSetting {
public:
    explicit ScriptedSetting(ScriptedAnswerSource& source)
        : keep_waits_(headless_frontend().keep_waits),
          on_exhausted_(headless_frontend().on_exhausted),
          run_exit_(run_exit) {
        pc_attach(headless_frontend());
        pc_attach_clock(fake_clock());  // waits for tones and pop-ups pass at once
        HeadlessFrontend& fe = headless_frontend();
        fe.keep_waits = false;
        // Every question comes through the source: a key wait beside it is a fault of ours.
        fe.on_exhausted = [&source] {
            source.lost("the dialogue waits for a key outside its questions");
            headless_frontend().type_key(key_esc);
        };
        run_exit = nullptr;
        set_answer_source(&source);
        run_state.unseen = true;
    }
    ~ScriptedSetting() {
        HeadlessFrontend& fe = headless_frontend();
        fe.on_exhausted = on_exhausted_;
        fe.keep_waits = keep_waits_;
        run_exit = run_exit_;
        set_answer_source(nullptr);
        run_state.unseen = false;
    }
    ScriptedSetting(const ScriptedSetting&) = delete;
    ScriptedSetting& operator=(const ScriptedSetting&) = delete;

private:
    bool keep_waits_;
    std::function<void()> on_exhausted_;
    void (*run_exit_)(int);
};

}  // namespace

namespace {

// The picture the plot pause in hand takes, and what went wrong.
std::string* pause_picture = nullptr;
std::string picture_problem;

uint16_t take_pause_picture() {
    if (pause_picture != nullptr && picture_problem.empty()) {
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        if (out == nullptr) {
            picture_problem = "no memory for the pictures";
        } else {
            std::string why;
            const int16_t status = write_screen_picture(out, &why);
            std::fclose(out);
            pause_picture->assign(bytes, size);
            std::free(bytes);
            if (status != 0) picture_problem = "cannot make a picture of a plot: " + why;
        }
    }
    pause_picture = nullptr;
    return key_enter;
}

}  // namespace

namespace {

// The headless screen, its fake clock and the pause that takes a picture, for a while; the
// pause and the waits as they were after.
class PictureSetting {
public:
    PictureSetting() : fe_(headless_frontend()), keep_waits_(fe_.keep_waits), key_(plot_pause_key) {
        pc_attach(fe_);
        pc_attach_clock(fake_clock());
        fe_.keep_waits = false;
        plot_pause_key = take_pause_picture;
        picture_problem.clear();
    }
    ~PictureSetting() {
        plot_pause_key = key_;
        fe_.keep_waits = keep_waits_;
    }
    PictureSetting(const PictureSetting&) = delete;
    PictureSetting& operator=(const PictureSetting&) = delete;

private:
    HeadlessFrontend& fe_;
    bool keep_waits_;
    uint16_t (*key_)();
};

}  // namespace

bool draw_fit_pictures(const RunPlots& plots, ScriptedRun& run, std::string& why) {
    if (plots.count > max_obs || plots.count < 2) {
        why = "the plots show 2 to " + std::to_string(max_obs) + " values";
        return false;
    }
    const PictureSetting setting;
    // The store as the observed fit leaves it when the dialogue offers its plots.
    SeriesStore& st = series_store;
    st.count = static_cast<int16_t>(plots.count);
    std::copy_n(plots.obs, plots.count, st.obs.begin());
    st.mean = plots.mean;
    st.std_dev = plots.std_dev;
    st.smallest = plots.smallest;
    st.largest = plots.largest;
    st.n_real = plots.count;
    st.max_lof = 0.0;
    st.startup_count = static_cast<int16_t>(plots.startup_count);
    st.start_value = plots.mean;
    st.interactive = 1;
    last_scan = scan_enter;
    search_best_weight(nullptr, 1);
    gr_init_driver();
    pause_picture = &run.lof_png;
    plot_lack_of_fit(1, 0);
    pause_picture = &run.data_png;
    plot_data_and_ewma();
    why = picture_problem;
    return why.empty();
}

bool draw_histogram_picture(const RunPlots& plots, ScriptedRun& run, std::string& why) {
    const PictureSetting setting;
    RunState& rs = run_state;
    rs.max_count = 0.0;
    for (int i = 0; i < weight_count; ++i) {
        rs.tally[i] = static_cast<int16_t>(plots.tally[i]);
        if (rs.tally[i] > rs.max_count) rs.max_count = rs.tally[i];
    }
    rs.observed_best = plots.observed_best;
    pause_picture = &run.histogram_png;
    plot_weight_histogram(rs.tally, rs.max_count, rs.observed_best, rs.line_buf);
    gr_set_mode(3, 0, 0);
    why = picture_problem;
    return why.empty();
}

ScriptedRun run_scripted_dialogue(const ScriptedAnswers& answers) {
    ScriptedRun run;
    ScriptedAnswerSource source(answers, run);
    int code = 0;
    {
        ScriptedSetting setting(source);
        code = run_tambrix();
    }
    judge_end(run, code, answers, source.problem());
    close_run_streams();
    take_figures(run);
    if (run.end == ScriptedRun::End::done) read_results(run);
    return run;
}

}  // namespace tambrix
