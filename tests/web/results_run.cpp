// One generating run with a simulation, on the headless screen, in the directory given: the
// keys a person types for COUNT values of a fixed series, seed 7 and PERMS permutations without
// pausing (or, with --keys, those keys). Built natively and for the browser, so that their results
// files can be compared byte for byte. The series comes from an integer generator of its own (the
// C++ libraries' distributions differ).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dialogue/run_driver.h"
#include "frontends/headless/headless.h"
#include "pc/key_table.h"
#include "pc/pc.h"
#include "stats/series_store.h"
#include "tests/web/results_series.h"

namespace {

using namespace tambrix;

// Once the run without pauses is over (it polls between permutations), the rest; the time it
// took, from its first poll, goes to standard error.
void after_nopause(const std::function<void()>& rest) {
    headless_frontend().then([rest] {
        static const auto started = std::chrono::steady_clock::now();
        if (series_store.interactive == 1) {
            const auto took = std::chrono::steady_clock::now() - started;
            std::fprintf(stderr, "no-pause permutations: %.1f ms\n",
                         std::chrono::duration<double, std::milli>(took).count());
            rest();
            return;
        }
        headless_frontend().quiet_polls(1);
        after_nopause(rest);
    });
}

}  // namespace

// The keys as a JSON object {"before": [...], "after": [...]}, for the browser test to type.
static void print_json_list(const std::vector<std::string>& keys) {
    std::fputc('[', stdout);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::fputs(i ? ",\"" : "\"", stdout);
        for (char c : keys[i]) {
            if (c == '\r') {
                std::fputs("\\r", stdout);
            } else {
                std::fputc(c, stdout);
            }
        }
        std::fputc('"', stdout);
    }
    std::fputc(']', stdout);
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--keys") {
        std::fputs("{\"before\":", stdout);
        print_json_list(results_run_keys_before_nopause(std::atoi(argv[2]), std::atoi(argv[3])));
        std::fputs(",\"after\":", stdout);
        print_json_list(results_run_keys_after_nopause());
        std::fputs("}\n", stdout);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DIR COUNT PERMS | --keys COUNT PERMS\n", argv[0]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int perms = std::atoi(argv[3]);
    pc_reset();
    headless_reset();
    HeadlessFrontend& fe = headless_frontend();
    fe.keep_waits = false;
    fe.on_exhausted = [] {
        std::fprintf(stderr, "results run: the program asked for more than the script has\n");
        std::exit(3);
    };
    for (const std::string& step : results_run_keys_before_nopause(count, perms)) {
        fe.type_text(step.c_str());
    }
    after_nopause([&fe] {
        for (const std::string& step : results_run_keys_after_nopause()) fe.type_text(step.c_str());
    });
    return run_tambrix();
}
