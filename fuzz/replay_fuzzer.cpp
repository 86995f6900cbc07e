// A whole replay with the input as the one results file in the directory: chosen from the list,
// past the pause, and any key wherever the run waits.
#include <cstring>
#include <string>

#include "dialogue/run_driver.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/whole_run.h"
#include "pc/key_table.h"
#include "stats/series_store.h"

using namespace tambrix;
using namespace tambrix::fuzz;

// Runs one replay, then judges it by what it leaves in the global run_state and series_store. The
// directory is emptied before the input is written, since the reverse order would delete it. The
// series, weight and tally are checked only after exit code 0, because a failed replay can stop
// before it has read them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fresh_program_in_empty_directory();
    write_file("fuzz.sav", data, size);
    const int code = run_program({key_r, key_enter});
    // A run still waiting for keys after the limit of Enters returns -2 and fails here.
    require(code == 0 || code == 1, "the replay ends, with exit code 0 or 1");
    require(std::strcmp(run_state.save_name.data(), "fuzz.sav") == 0, "the input file was read");
    require(run_state.in_stream == nullptr || code == 1, "a finished replay closed its file");

    const RunState& rs = run_state;
    const SeriesStore& st = series_store;
    if (code == 0) {
        require(rs.replay_status == 2, "a replay that ends normally read everything");
        require(screens_seen().find("End of TAMBRIX...") != std::string::npos,
                "a replay that ends normally says so");
        require(st.count >= 2 && st.count <= max_obs, "a replayed series has 2 to 500 values");
        // A NaN fails both comparisons, so it is rejected too.
        require(rs.observed_best >= 0.0 && rs.observed_best <= 1.0,
                "the observed weight lies on the grid");
        for (int16_t f : rs.tally) require(f >= 0, "no count of the tally is negative");
        // 32767 is the largest int16_t, the type the loop above reads the counts as.
        require(rs.max_count >= 0.0 && rs.max_count <= 32767.0,
                "the largest count is one the tally holds");
    } else {
        require(rs.replay_status != 2, "a replay that read everything does not fail");
    }
    return 0;
}
