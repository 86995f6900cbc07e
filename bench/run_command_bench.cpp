// tambrix run as a user meets it: the whole process, start and exit included, on a 500-value
// series with 500 permutations, without and with the pictures, and to a new results file;
// beside it the start and exit of the program alone (--version) and of a trivial C++ program;
// a long series (20,000 values, 2,000 permutations) on the default threads and on one; a
// million values with 100 permutations and the child's peak memory. The figures the targets
// are stated in are printed at the end, each from this one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A series of n values that wanders, as walk.hst (ended by q) in a scratch directory.
void write_series(const fs::path& file, int n) {
    std::ofstream series(file);
    double x = 50.0;
    unsigned state = 1;
    for (int i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        x = 0.8 * x + 10.0 + 3.0 * (static_cast<double>((state >> 16) % 2001) / 1000.0 - 1.0);
        series << x << '\n';
    }
    series << "q\n";
}

// A scratch directory with the series, the results and the pictures; removed at the end.
class Scratch {
public:
    explicit Scratch(int n = 500) {
        std::string pattern = (fs::temp_directory_path() / "tambrix-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        fs::create_directory(path / "pictures");
        write_series(path / "walk.hst", n);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The figures of the targets: mean seconds of each benchmark's runs, by name.
std::map<std::string, double> seconds;
double peak_mib = 0.0;

// Runs the program to its end with these arguments; false when it does not end with 0. The
// child's peak resident size goes into *peak (MiB) when asked for.
bool run_program(const std::vector<std::string>& args, const char* binary = TAMBRIX_BINARY,
                 double* peak = nullptr) {
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (peak != nullptr) *peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times the runs of one benchmark into `seconds` under `name`.
template <class Body>
void timed(benchmark::State& state, const std::string& name, const Body& body) {
    double total = 0.0;
    long runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) {
            state.SkipWithError("the program failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    if (runs > 0) seconds[name] = total / static_cast<double>(runs);
}

std::vector<std::string> run_args(const Scratch& scratch, int permutations) {
    return {"-C",
            scratch.path.string(),
            "run",
            "--history=walk.hst",
            "--startup=3",
            "--seed=7",
            "--permutations=" + std::to_string(permutations),
            "--results=walk.sav",
            "--force"};
}

void BM_RunCommandProcess(benchmark::State& state) {
    const Scratch scratch;
    std::vector<std::string> args = run_args(scratch, 500);
    if (state.range(0) == 1) args.push_back("--pictures=pictures");
    timed(state, state.range(0) == 1 ? "pictures" : "run", [&] { return run_program(args); });
}
BENCHMARK(BM_RunCommandProcess)
    ->ArgName("pictures")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same run to a results file that is not there yet: a first run, without --force. (Put
// in place over an old file, a new one is written out to the disk at once: the file system's
// guard against a crash leaving the name with nothing in it.)
void BM_RunCommandNewResults(benchmark::State& state) {
    const Scratch scratch;
    std::vector<std::string> args = run_args(scratch, 500);
    long number = 0;
    timed(state, "first run", [&] {
        for (std::string& a : args) {
            if (a.rfind("--results=", 0) == 0)
                a = "--results=first" + std::to_string(++number) + ".sav";
        }
        return run_program(args);
    });
}
BENCHMARK(BM_RunCommandNewResults)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProgramStartAndExit(benchmark::State& state) {
    timed(state, "version", [] { return run_program({"--version"}); });
}
BENCHMARK(BM_ProgramStartAndExit)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TrivialProgramStartAndExit(benchmark::State& state) {
    timed(state, "trivial", [] { return run_program({}, TRIVIAL_BINARY); });
}
BENCHMARK(BM_TrivialProgramStartAndExit)->UseRealTime()->Unit(benchmark::kMillisecond);

// 20,000 values, 2,000 permutations: the machine's cores (threads 0: the default) against one.
void BM_LongSeriesThreads(benchmark::State& state) {
    const Scratch scratch(20000);
    std::vector<std::string> args = run_args(scratch, 2000);
    const auto threads = state.range(0);
    if (threads > 0) args.push_back("--threads=" + std::to_string(threads));
    timed(state, threads > 0 ? "one thread" : "default threads", [&] { return run_program(args); });
}
BENCHMARK(BM_LongSeriesThreads)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// A million values with 100 permutations; the counter is the child's peak resident size.
void BM_MillionValues(benchmark::State& state) {
    const Scratch scratch(1000000);
    const std::vector<std::string> args = run_args(scratch, 100);
    double peak = 0.0;
    timed(state, "million", [&] { return run_program(args, TAMBRIX_BINARY, &peak); });
    peak_mib = peak;
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_MillionValues)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void print_targets() {
    auto ms = [](const char* name) { return seconds.count(name) ? seconds[name] * 1e3 : 0.0; };
    std::printf("\nTargets, from this run:\n");
    std::printf("  tambrix run, P = 500, n = 500, whole process: %.2f ms (target <= 7 ms)\n",
                ms("run"));
    std::printf("    the same to a new results file (a first run): %.2f ms\n", ms("first run"));
    if (ms("trivial") > 0) {
        std::printf(
            "  --version %.2f ms against a trivial C++ program %.2f ms: %.2f x (target "
            "<= 2 x)\n",
            ms("version"), ms("trivial"), ms("version") / ms("trivial"));
    }
    std::printf("  --pictures adds %.2f ms (target <= 4 ms)\n", ms("pictures") - ms("run"));
    if (ms("default threads") > 0) {
        std::printf(
            "  n = 20,000, P = 2,000: default threads %.0f ms, --threads=1 %.0f ms: %.1f "
            "x faster (target >= 6 x on 15 cores; this machine has %u)\n",
            ms("default threads"), ms("one thread"), ms("one thread") / ms("default threads"),
            std::thread::hardware_concurrency());
    }
    std::printf("  n = 1,000,000, P = 100: %.0f ms, peak memory %.1f MiB (target < 100 MiB)\n",
                ms("million"), peak_mib);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_targets();
    return 0;
}
