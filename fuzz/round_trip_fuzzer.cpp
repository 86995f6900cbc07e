// The round trip: any history file that a batch run accepts gives a results file that a replay
// reads back. The input is the history file; the batch run answers every question with its
// default, and the replay then reads the results file it wrote.
//
// What the replay must give back is what the results file holds: the summary's extremes with
// six decimals, the mean with two, every observation and fitted value with four. A results file
// with the frequency table (a simulated run) must replay to its normal end; one without it ends
// after the data, at the table, with the histogram refused, and must get there without any
// reader error before it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue/run_driver.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/whole_run.h"
#include "pc/key_table.h"
#include "stats/series_store.h"

using namespace tambrix;
using namespace tambrix::fuzz;

namespace {

// A value as the results file holds it: printed with that many decimals ("%lf" has six, "%9.2lf"
// two, "%9.4lf" four), read back by strtod.
double as_saved(int decimals, double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}

struct Generated {
    int count = 0;
    double largest = 0, smallest = 0, mean = 0;
    std::vector<double> obs, fitted;
    bool simulated = false;  // the results file holds the frequency table
};

Generated generate() {
    const SeriesStore& st = observed_store();
    Generated g;
    g.count = st.count;
    g.largest = st.largest;
    g.smallest = st.smallest;
    g.mean = st.mean;
    g.obs.assign(st.obs.begin(), st.obs.begin() + st.count);
    g.fitted.assign(st.fitted.begin(), st.fitted.begin() + st.count);
    g.simulated = read_file("fuzz.sav").find("\nWeight, Frequency") != std::string::npos;
    return g;
}

void check_data_read_back(const Generated& g) {
    const SeriesStore& st = series_store;
    require(st.count == g.count, "the replay reads as many values as were entered");
    require(st.largest == as_saved(6, g.largest), "the largest value as saved");
    require(st.smallest == as_saved(6, g.smallest), "the smallest value as saved");
    require(st.mean == as_saved(2, g.mean), "the mean as saved");
    for (int i = 0; i < g.count; ++i) {
        require(st.obs[i] == as_saved(4, g.obs[i]), "every observation as saved");
        require(st.fitted[i] == as_saved(4, g.fitted[i]), "every fitted value as saved");
    }
}

bool shown(const std::string& screens, const char* text) {
    return screens.find(text) != std::string::npos;
}

// A results file with the table replays to its end.
void check_complete_replay(int code) {
    require(code == 0, "a simulated run's results replay with exit code 0");
    require(run_state.replay_status == 2, "a simulated run's table is read whole");
    require(shown(screens_seen(), "End of TAMBRIX..."), "a simulated run's replay ends normally");
}

// One without it fails only for want of the table.
void check_replay_without_table(int code) {
    require(code == 1, "a results file without a table replays with exit code 1");
    require(run_state.replay_status == 1, "the replay read the data and ended at the table");
    const std::string screens = screens_seen();
    require(shown(screens, "Premature EOF."), "the replay ends at the table for want of it");
    require(shown(screens, "Cannot Recreate Simulated EWMA Weights Histogram."),
            "the replay says it cannot draw the histogram");
    for (const char* reader_error : {"Wrong Min./Max. Value.", "Input NOT a data pair.",
                                     "NOT a number", "NO observations !", "More than 500"}) {
        require(!shown(screens, reader_error), "no reader error before the table");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fresh_program_in_empty_directory();
    write_file("fuzz.hst", data, size);
    const int generated_code = run_program({key_g, key_b, key_enter}, FitProgress::left_out);
    require(generated_code == 0 || generated_code == 1, "the batch run ends");
    if (generated_code != 0) return 0;  // not accepted
    require(std::strcmp(run_state.save_name.data(), "fuzz.sav") == 0,
            "an accepted run wrote its results under the history's name");
    const Generated generated = generate();

    fresh_program();
    const int code = run_program({key_r, key_enter});
    require(std::strcmp(run_state.save_name.data(), "fuzz.sav") == 0, "the replay read them");
    check_data_read_back(generated);
    if (generated.simulated) {
        check_complete_replay(code);
    } else {
        check_replay_without_table(code);
    }
    return 0;
}
