#include "app/scripted_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "dialogue/run_driver.h"
#include "dialogue/simulation.h"
#include "frontends/headless/headless.h"
#include "hardcopy/screen_picture.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "stats/series_store.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

// The dialogue ended through exit_with_key.
struct DialogueExit {
    int code;
};
// The dialogue is not where the script is: a fault of ours, reported as such.
struct ScriptLost {
    std::string why;
};

[[noreturn]] void end_by_throwing(int code) { throw DialogueExit{code}; }

// One answer: the question it answers, what is checked or done when the dialogue asks it, then
// the keys typed.
struct Answer {
    std::string keys;    // printable ASCII, '\r' for Enter
    const char* prompt;  // the end of the question, on the line the window's cursor is on; or null
    std::function<void()> first;
};

// The screen's text row, as characters.
std::string screen_row(int row) {
    std::string line(text_cols, ' ');
    for (int col = 0; col < text_cols; ++col) {
        line[col] = static_cast<char>(pc.text_memory[(row * text_cols + col) * 2]);
    }
    return line;
}

// The dialogue's own words on the text screen, anywhere.
bool screen_shows(const std::string& text) {
    for (int row = 0; row < text_rows; ++row) {
        if (screen_row(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// The question the dialogue waits on: the line of the top window that its cursor is on.
std::string question_line() {
    const WindowRecord* w = top_window;
    if (w == nullptr || pc.video.mode != video_mode_text) return "";
    const int row = w->top + (w->border_style != 0 ? 1 : 0) + w->cursor_row;
    if (row < 0 || row >= text_rows) return "";
    std::string line = screen_row(row);
    const std::size_t first = line.find_first_not_of(" \xB3\xBA");
    const std::size_t last = line.find_last_not_of(" \xB3\xBA");
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// Types the next answer whenever the dialogue waits for a key and none is left. Between those
// waits nothing is typed, so the looks for keys the dialogue takes while it works (after every
// permutation, at the end of a plot's pause) find none, as they find none from a person who
// waits for the next question.
class AnswerFeed {
public:
    void add(std::string keys, const char* prompt, std::function<void()> first = {}) {
        answers_.push_back({std::move(keys), prompt, std::move(first)});
    }
    void on_wait() {
        const std::string line = question_line();
        // The dialogue is ending the run (it says why above): any key lets it.
        if (line.find("Press a Key to Exit TAMBRIX...") != std::string::npos) {
            headless_frontend().type_text(" ");
            return;
        }
        if (answers_.empty())
            throw ScriptLost{"the dialogue asks for more answers than the run has"};
        Answer next = std::move(answers_.front());
        answers_.pop_front();
        if (next.prompt != nullptr) {
            if (line.find(next.prompt) == std::string::npos) {
                throw ScriptLost{std::string("the dialogue asks '") + line + "', not '" +
                                 next.prompt + "'"};
            }
        }
        if (next.first) next.first();
        headless_frontend().type_text(next.keys.c_str());
    }
    bool used_up() const { return answers_.empty(); }

private:
    std::deque<Answer> answers_;
};

// A number typed into a field of `width` digits: a full field ends the answer by itself.
std::string typed_number(int value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text += '\r';
    return text;
}

// At a plot's pause: the picture that O or F7 would save of this screen.
std::function<void()> take_picture(std::string* png, const char* plot) {
    return [png, plot] {
        if (pc.video.mode != video_mode_vga) {
            throw ScriptLost{std::string("the ") + plot + " plot is not on the screen"};
        }
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&bytes, &size);
        if (out == nullptr) throw ScriptLost{"no memory for the pictures"};
        std::string why;
        const int16_t status = write_screen_picture(out, &why);
        std::fclose(out);
        png->assign(bytes, size);
        std::free(bytes);
        if (status != 0) {
            throw ScriptLost{std::string("cannot make the picture of the ") + plot +
                             " plot: " + why};
        }
    };
}

std::function<void()> expect_pause_mode_at(int perm_no) {
    return [perm_no] {
        if (series_store.interactive != 1 || run_state.perm_no != perm_no) {
            throw ScriptLost{"the simulation is at permutation " +
                             std::to_string(run_state.perm_no) + ", not " +
                             std::to_string(perm_no)};
        }
    };
}

// Every answer of the run, in the order the dialogue asks for them.
void script_answers(AnswerFeed& feed, const ScriptedAnswers& a, ScriptedRun& run) {
    constexpr const char* press_q = "Press Q to QUIT now...Other Key to Continue...";
    feed.add("g", "Press the   G   or   R   key now -->");
    feed.add("b", "Press the   K   or   B   key now -->");
    feed.add("\r", nullptr);  // the one history file of the list, highlighted
    // The results file keeps the name the history gave it.
    feed.add("\r", "Specify filename to Save Simulation Results [", [] {
        const RunState& rs = run_state;
        if (rs.input_mode != scan_b || !rs.in_stream || rs.in_stream.get() == stdin) {
            throw ScriptLost{"the dialogue did not take the history file"};
        }
    });
    feed.add(" ", press_q);
    feed.add(" ", press_q);  // after the summary
    feed.add(typed_number(a.startup_count, startup_digits),
             "Enter Number of Start-Up Observations [default=0] :");
    const char* lof_offer = "Lack-of-Fit vs. Weight Plot ? [Y|n] :";
    const char* data_offer = "Original Data and EWMA Plot ? [Y|n] :";
    if (a.pictures) {
        feed.add("y", lof_offer);
        feed.add("\r", nullptr, take_picture(&run.lof_png, "lack-of-fit"));
        feed.add("y", data_offer);
        feed.add("\r", nullptr, take_picture(&run.data_png, "data"));
    } else {
        feed.add("n", lof_offer);
        feed.add("n", data_offer);
    }
    feed.add("y", "in the Sequential Order of Observations ? [Y|n] :");
    feed.add(typed_number(a.seed, seed_digits), "( 0 means use your Clock ):");

    // Each request of m runs the next m permutations without pausing; the one after them is in
    // pause mode again. The last permutation is in pause mode, where the run is stopped.
    const int last = a.permutations;
    const char* nopause = "Enter Number of No-Pause Iterations (0 to 500) [";
    const char* stop = "Stop Simulating Permutations ? [Y|n] :";
    int perm = 1;
    for (;;) {
        feed.add("n",
                 "View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :", expect_pause_mode_at(perm));
        feed.add("n", "View Permuted Data and Revised EWMA Plot ? [Y|n] :");
        if (perm == last) {
            feed.add("0\r", nopause);
            // At the most one run tallies, the dialogue stops without asking.
            if (last < max_permutations) feed.add("y", stop);
            break;
        }
        const int m = std::min(nopause_most, last - perm - 1);
        feed.add(std::to_string(m) + '\r', nopause);
        if (m > 0) {
            feed.add("0", "Show all Graphics Screens ? (Yes=1;No=0) [");  // no plots meanwhile
        } else {
            feed.add("n", stop);
        }
        perm += m + 1;
    }
    feed.add(" ", "Press any key to view the Simulated EWMA Weights Histogram...", [last] {
        if (run_state.perm_no != last) throw ScriptLost{"the simulation stopped early"};
    });
    feed.add("\r", nullptr,
             a.pictures ? take_picture(&run.histogram_png, "histogram") : std::function<void()>{});
}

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
    run.tallied = rs.perm_no + 1;
    const int observed = weight_index(rs.observed_best);
    run.at_least = 0;
    for (int i = observed; i < static_cast<int>(rs.tally.size()); ++i) run.at_least += rs.tally[i];
}

// The results file the dialogue wrote; the seed word has moved on since, so the seed it started
// from is taken from the file.
void read_results(ScriptedRun& run) {
    const char* name = run_state.save_name.data();
    const bool read = read_file_bytes(name, run.results.max_size(), run.results);
    const std::size_t at = run.results.find("\nStart-Up Seed = ");
    if (!read || at == std::string::npos ||
        std::sscanf(run.results.c_str() + at, "\nStart-Up Seed = %d.", &run.seed) != 1) {
        run.end = ScriptedRun::End::failed;
        run.problem = std::string("cannot read the results file ") + name;
    }
}

// Puts back what the run changed in the front end and the driver's exit.
class ScriptedFrontend {
public:
    explicit ScriptedFrontend(AnswerFeed& feed)
        : keep_waits_(headless_frontend().keep_waits),
          on_exhausted_(headless_frontend().on_exhausted),
          run_exit_(run_exit) {
        pc_attach(headless_frontend());
        pc_attach_clock(fake_clock());  // waits for tones and pop-ups pass at once
        HeadlessFrontend& fe = headless_frontend();
        fe.keep_waits = false;
        fe.on_exhausted = [&feed] { feed.on_wait(); };
        run_exit = end_by_throwing;
    }
    ~ScriptedFrontend() {
        HeadlessFrontend& fe = headless_frontend();
        fe.on_exhausted = on_exhausted_;
        fe.keep_waits = keep_waits_;
        run_exit = run_exit_;
    }
    ScriptedFrontend(const ScriptedFrontend&) = delete;
    ScriptedFrontend& operator=(const ScriptedFrontend&) = delete;

private:
    bool keep_waits_;
    std::function<void()> on_exhausted_;
    void (*run_exit_)(int);
};

}  // namespace

bool read_file_bytes(const char* path, std::size_t most, std::string& bytes) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return false;
    char buffer[1 << 16];
    std::size_t got = 0;
    int error = 0;
    while (error == 0 && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (got > most - bytes.size()) error = EFBIG;
        bytes.append(buffer, got);
    }
    if (error == 0 && std::ferror(in)) error = errno != 0 ? errno : EIO;
    std::fclose(in);
    errno = error;
    return error == 0;
}

ScriptedRun run_scripted_dialogue(const ScriptedAnswers& answers) {
    ScriptedRun run;
    AnswerFeed feed;
    script_answers(feed, answers, run);
    {
        ScriptedFrontend frontend(feed);
        try {
            run_tambrix();
            if (!feed.used_up()) throw ScriptLost{"the dialogue ended before its last question"};
            if (!run_state.save_opened) throw ScriptLost{"the dialogue wrote no results file"};
            run.end = ScriptedRun::End::done;
        } catch (const DialogueExit& e) {
            // The dialogue says why in its window.
            if (e.code == 1 && screen_shows("Too few observations !")) {
                run.end = ScriptedRun::End::too_few;
            } else if (e.code == 1 && screen_shows("Variance of data is too small to continue.")) {
                run.end = ScriptedRun::End::too_flat;
            } else {
                run.problem = "the dialogue ended early, with exit code " + std::to_string(e.code);
            }
        } catch (const ScriptLost& e) {
            run.problem = e.why;
        }
    }
    close_run_streams();
    take_figures(run);
    if (run.end == ScriptedRun::End::done) read_results(run);
    return run;
}

}  // namespace tambrix
