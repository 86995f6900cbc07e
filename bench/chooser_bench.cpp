// The file chooser over a directory of many files whose names DOS cannot show: the search that
// gives each its alias, and the whole chooser from the search to the key that picks a name.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "pc/dos_services.h"
#include "tests/support/machine_reset.h"
#include "tests/support/temp_dir.h"
#include "textwin/file_chooser.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

void fill(int files) {
    for (int i = 0; i < files; ++i) {
        std::ofstream("results_of_run_" + std::to_string(i) + ".sav") << "x\n";
    }
}

void BM_SearchGivesAliases(benchmark::State& state) {
    const TempDir dir;
    fill(static_cast<int>(state.range(0)));
    reset_machine();
    for (auto _ : state) {
        DiskTransferArea dta{};
        int found = 0;
        for (int e = dos_find_first("*.sav", 0, &dta); e == 0; e = dos_find_next(&dta)) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchGivesAliases)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ChooserListsAndPicks(benchmark::State& state) {
    const TempDir dir;
    fill(static_cast<int>(state.range(0)));
    reset_machine();
    for (auto _ : state) {
        headless_frontend().type_keys({0x4F00, 0x1C0D});  // End, Enter: the last name
        char buffer[choose_file_buffer_bytes] = "sav";
        choose_file(buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ChooserListsAndPicks)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix

BENCHMARK_MAIN();
