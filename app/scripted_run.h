#pragma once
// A generating run of the dialogue answered by a script instead of a person: the dialogue's own
// phases, each question answered from the run's options by its id, on the headless screen that
// nobody looks at. tambrix run computes its results itself (batch_run.h), for series of any
// length; this run of the dialogue is what its results file and pictures are held against.
#include <array>
#include <cstdint>
#include <string>

#include "stats/series_store.h"

namespace tambrix {

// The dialogue's fields for these answers take at most this many digits.
constexpr int startup_digits = 4;
constexpr int seed_digits = 6;

// The answers of a batch run, as the dialogue takes them.
struct ScriptedAnswers {
    std::string history;    // the stem of the one history file of the current directory
    int startup_count = 0;  // 0 .. 9999; the dialogue cuts it to n/2
    int seed = 0;           // 0 .. 999999; the dialogue keeps its low 16 bits, 0 takes the clock
    int permutations = 1;   // 1 .. max_permutations
    bool pictures = false;  // view both plots after the observed fit and keep their pictures
};

struct ScriptedRun {
    enum class End {
        done,      // the results file is written
        too_few,   // the dialogue refused the series: fewer than 2 observations
        too_flat,  // the dialogue refused the series: its variance is too small
        failed,    // anything else; `problem` says what
    };
    End end = End::failed;
    std::string problem;
    std::string results;  // done: the results file the dialogue wrote, byte for byte
    // The pictures (PNG), as O or F7 saves them, of the lack-of-fit plot and the data plot of
    // the observed series and of the histogram; empty unless asked for.
    std::string lof_png, data_png, histogram_png;
    // The series and its simulation, as the dialogue left them.
    int count = 0;
    double smallest = 0.0, largest = 0.0, mean = 0.0, std_dev = 0.0;
    int startup_count = 0;
    int seed = 0;  // the equivalent (negative) seed, as the results file holds it
    double observed_best = 0.0;
    double observed_lof = 0.0;  // the observed series' least lack-of-fit
    int tallied = 0;            // series tallied: the permutations and the observed one
    int at_least = 0;           // of them, those whose best weight is at least the observed one
    std::array<int, weight_count> tally{};  // the series tallied at each weight index
};

// Runs the generating path in the current directory, which holds the series as its one history
// file, `answers.history` with ".hst". Never reads the screen. Pre: program-start state (a fresh
// process, or the tests' fresh-program fixture). What the dialogue writes on standard output (its
// closing reminders) is the caller's to keep or drop.
ScriptedRun run_scripted_dialogue(const ScriptedAnswers& answers);

// The figures of a generating run that the plots draw from.
struct RunPlots {
    const double* obs = nullptr;  // the observed series, at most max_obs values
    int count = 0;
    double mean = 0.0, std_dev = 0.0, smallest = 0.0, largest = 0.0;
    int startup_count = 0;
    std::array<int, weight_count> tally{};  // the series tallied at each weight index
    double observed_best = 0.0;
};

// The pictures a generating run's --pictures makes, drawn by the plots' own code on the headless
// screen, as the dialogue draws them; false, with `why`, when a picture cannot be made. First
// the lack-of-fit and data plots of the observed series (the tally not needed yet) into run's
// lof_png and data_png (pre: program-start state); then, with the emulated PC as that left it,
// the histogram of the simulation into histogram_png.
bool draw_fit_pictures(const RunPlots& plots, ScriptedRun& run, std::string& why);
bool draw_histogram_picture(const RunPlots& plots, ScriptedRun& run, std::string& why);

}  // namespace tambrix
