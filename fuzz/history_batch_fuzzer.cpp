// The history file's reader through a whole batch run: the input is the one history file in the
// directory, chosen from the list, and every question is answered with its default.
#include <cmath>
#include <cstring>
#include <string>

#include "dialogue/run_driver.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/whole_run.h"
#include "pc/key_table.h"
#include "stats/series_store.h"

using namespace tambrix;
using namespace tambrix::fuzz;

namespace {

// Every line of a results file that the replay reads fits the 255 characters its reader takes.
// An iteration line is for a person: the replay passes over it (a longer one is cut at 255 and
// its rest skipped), and with values near 1e100 its lack-of-fit alone has some 200 digits.
bool lines_fit(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const bool iteration = text.compare(start, 10, "Iteration ") == 0;
        if (end - start > 255 && !iteration) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fresh_program_in_empty_directory();
    write_file("fuzz.hst", data, size);
    // Generate, batch, the listed file, the default results name; then Enter at every pause.
    const int code = run_program({key_g, key_b, key_enter}, FitProgress::left_out);
    require(code == 0 || code == 1, "the batch run ends, with exit code 0 or 1");
    require(std::strcmp(run_state.hist_name.data(), "fuzz.hst") == 0, "the input file was read");

    const SeriesStore& st = series_store;
    require(st.count >= 0 && st.count <= max_obs, "at most 500 values are taken");
    for (int i = 0; i < st.count; ++i) {
        require(std::isfinite(st.obs[i]) && std::fabs(st.obs[i]) <= 1e100,
                "every value taken is a finite number of magnitude at most 1e100");
    }
    if (code == 0) {
        require(st.count >= 2, "a run that ends normally had two values or more");
        require(std::isfinite(st.std_dev) && st.std_dev > 0.01,
                "a run that ends normally had a finite, not too small standard deviation");
        const std::string saved = read_file("fuzz.sav");
        require(saved.rfind("TAMBRIX Detailed Results...input from fuzz.hst\n", 0) == 0,
                "the results file names its history file");
        require(lines_fit(saved), "every line of the results file fits the reader");
    }
    return 0;
}
