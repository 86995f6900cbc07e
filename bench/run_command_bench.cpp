// tambrix run as a user meets it: the whole process, start and exit included, on a 500-value
// series with 500 permutations, without and with the pictures; beside it the start and exit of
// the program alone (--version), the part no run can avoid.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A scratch directory with the series, the results and the pictures; removed at the end.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tambrix-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        fs::create_directory(path / "pictures");
        std::ofstream series(path / "walk.hst");
        double x = 50.0;
        unsigned state = 1;
        for (int i = 0; i < 500; ++i) {
            state = state * 1103515245u + 12345u;
            x = 0.8 * x + 10.0 + 3.0 * (static_cast<double>((state >> 16) % 2001) / 1000.0 - 1.0);
            series << x << '\n';
        }
        series << "q\n";
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Runs the program to its end with these arguments; false when it does not end with 0.
bool run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = TAMBRIX_BINARY;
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
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_RunCommandProcess(benchmark::State& state) {
    const Scratch scratch;
    std::vector<std::string> args = {"-C",
                                     scratch.path.string(),
                                     "run",
                                     "--history=walk.hst",
                                     "--startup=3",
                                     "--seed=7",
                                     "--permutations=500",
                                     "--results=walk.sav",
                                     "--force"};
    if (state.range(0) == 1) args.push_back("--pictures=pictures");
    for (auto _ : state) {
        if (!run_program(args)) {
            state.SkipWithError("tambrix run failed");
            break;
        }
    }
}
BENCHMARK(BM_RunCommandProcess)
    ->ArgName("pictures")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ProgramStartAndExit(benchmark::State& state) {
    for (auto _ : state) {
        if (!run_program({"--version"})) {
            state.SkipWithError("tambrix --version failed");
            break;
        }
    }
}
BENCHMARK(BM_ProgramStartAndExit)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
