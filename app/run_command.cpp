#include "app/run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/command_line.h"
#include "app/option_parser.h"
#include "app/scripted_run.h"
#include "dialogue/run_driver.h"
#include "dialogue/simulation.h"
#include "host/file_kind.h"
#include "pc/dos_services.h"

namespace tambrix {
namespace {

namespace fs = std::filesystem;

// A history file of 500 values is a few kilobytes; anything this large is not one.
constexpr std::size_t history_most_bytes = 16u << 20;

enum class Field { history, startup, seed, permutations, results, pictures, quiet, force, help };

struct RunOption {
    static constexpr char letter = 0;  // long forms only
    const char* name;
    Field field;
    Takes takes;
    const char* value_name;  // null: a flag
    bool needed;
    const char* help;
};

// clang-format off
constexpr RunOption run_options[] = {
    {"history",      Field::history,      Takes::value,   "SERIES.hst", true,
     "the series: a history file, read as a batch run\nreads it"},
    {"startup",      Field::startup,      Takes::value,   "K",          true,
     "start-up observations, 0 to 9999 (cut to n/2)"},
    {"seed",         Field::seed,         Takes::value,   "S",          true,
     "the simulation's seed, 0 to 999999 (its low 16\nbits are kept; 0 takes the clock)"},
    {"permutations", Field::permutations, Takes::value,   "N",          true,
     "permutations to run, 1 to 32766"},
    {"results",      Field::results,      Takes::value,   "OUT.sav",    true,
     "the results file to write"},
    {"pictures",     Field::pictures,     Takes::value,   "DIR",        false,
     "also write the plots as lof.png, data.png and\nhistogram.png into DIR"},
    {"quiet",        Field::quiet,        Takes::nothing, nullptr,      false,
     "print nothing on standard output"},
    {"force",        Field::force,        Takes::nothing, nullptr,      false,
     "replace files that exist"},
    {"help",         Field::help,         Takes::nothing, nullptr,      false,
     "show this help and exit"},
};
// clang-format on

struct RunRequest {
    std::optional<std::string> values[static_cast<int>(Field::help) + 1];
    ScriptedAnswers answers;
    bool help = false;
    const std::optional<std::string>& operator[](Field f) const {
        return values[static_cast<int>(f)];
    }
    std::optional<std::string>& operator[](Field f) { return values[static_cast<int>(f)]; }
};

// Reads the arguments into `request`; false, with `why`, when they cannot be a run.
bool parse_run_arguments(const std::vector<std::string>& args, RunRequest& request,
                         std::string& why) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            why = "unexpected argument " + in_quotes(arg);
            return false;
        }
        // --help, with or without a value, and an option given twice end the reading before
        // the option's value is looked at.
        const std::string name = arg.substr(2, arg.find('=') - 2);
        for (const RunOption& o : run_options) {
            if (name != o.name) continue;
            if (o.field == Field::help) {
                request.help = true;
                return true;
            }
            if (request[o.field]) {
                why = "option " + in_quotes("--" + name) + " is given twice";
                return false;
            }
        }
        ReadOption<RunOption> read;
        if (!read_option(run_options, args, i, read, why)) return false;
        request[read.row->field] = read.value ? *read.value : "";
    }
    for (const RunOption& o : run_options) {
        if (o.needed && !request[o.field]) {
            why = std::string("--") + o.name + "=" + o.value_name + " is missing";
            return false;
        }
    }

    ScriptedAnswers& a = request.answers;
    long n = 0;
    const std::string& startup = *request[Field::startup];
    if (!digits(startup, startup_digits, n)) {
        why = "--startup: " + in_quotes(startup) +
              " is not a number of start-up observations: 0 to 9999, in at most 4 digits";
        return false;
    }
    a.startup_count = static_cast<int>(n);
    const std::string& seed = *request[Field::seed];
    if (!digits(seed, seed_digits, n)) {
        why = "--seed: " + in_quotes(seed) +
              " is not a seed: 0 to 999999, in at most 6 digits (0 takes the clock)";
        return false;
    }
    a.seed = static_cast<int>(n);
    const std::string& permutations = *request[Field::permutations];
    if (!digits(permutations, 9, n) || n < 1 || n > max_permutations) {
        why = "--permutations: " + in_quotes(permutations) +
              " is not a number of permutations from 1 to " + std::to_string(max_permutations);
        return false;
    }
    a.permutations = static_cast<int>(n);
    a.pictures = request[Field::pictures].has_value();
    for (Field f : {Field::history, Field::results, Field::pictures}) {
        if (request[f] && request[f]->empty()) {
            why = std::string("--") + run_options[static_cast<int>(f)].name + ": no file given";
            if (f == Field::pictures) why = "--pictures: no directory given";
            return false;
        }
    }
    return true;
}

// --- What a signal must not leave behind ------------------------------------------------------

// Files and directories of the run's own making, removed (last first) when a signal ends it.
constexpr int leftover_slots = 16;
char leftovers[leftover_slots][PATH_MAX];
volatile std::sig_atomic_t leftover_count = 0;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_leftovers_and_end(int signal_number) {
    for (int i = leftover_count - 1; i >= 0; --i) {
        if (unlink(leftovers[i]) != 0) rmdir(leftovers[i]);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The slot that now holds the path, or null when there is no room for it.
char* note_leftover(const std::string& path) {
    if (leftover_count == leftover_slots || path.size() >= PATH_MAX) return nullptr;
    char* slot = leftovers[leftover_count];
    std::memcpy(slot, path.c_str(), path.size() + 1);
    leftover_count = leftover_count + 1;
    return slot;
}

// While it lives, a signal that would end the process first removes the leftovers.
class LeftoverGuard {
public:
    LeftoverGuard() {
        leftover_count = 0;
        struct sigaction action {};
        action.sa_handler = remove_leftovers_and_end;
        sigemptyset(&action.sa_mask);
        for (int s : cleanup_signals) sigaddset(&action.sa_mask, s);
        for (int i = 0; i < signal_count; ++i) {
            sigaction(cleanup_signals[i], nullptr, &previous_[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (previous_[i].sa_handler != SIG_IGN) sigaction(cleanup_signals[i], &action, nullptr);
        }
    }
    ~LeftoverGuard() {
        for (int i = 0; i < signal_count; ++i)
            sigaction(cleanup_signals[i], &previous_[i], nullptr);
        leftover_count = 0;
    }
    LeftoverGuard(const LeftoverGuard&) = delete;
    LeftoverGuard& operator=(const LeftoverGuard&) = delete;

private:
    static constexpr int signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];
    struct sigaction previous_[signal_count] {};
};

// --- The private directory the dialogue runs in -----------------------------------------------

// The dialogue's closing lines on standard output (its reminders) name files of the private
// directory: they go nowhere.
class MutedStdout {
public:
    MutedStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
        if (null >= 0) close(null);
    }
    ~MutedStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    MutedStdout(const MutedStdout&) = delete;
    MutedStdout& operator=(const MutedStdout&) = delete;

private:
    int saved_ = -1;
};

// The name the history file has in the private directory: its own name cut as the dialogue cuts
// a typed one, so that a file with an 8.3 name is named exactly as a run beside it names it.
std::string history_stem(const std::string& path) {
    char stem[80];
    std::snprintf(stem, sizeof stem, "%s", fs::path(path).filename().c_str());
    cut_file_stem(stem);
    for (char* c = stem; *c != '\0'; ++c) {
        if (!dos_name_char(*c)) *c = '_';
    }
    // The file list answers Escape with this name, so a file of that name cannot be picked.
    if (std::strcmp(stem, "ESCKEY") == 0) std::strcat(stem, "_");
    return stem;
}

std::string not_regular_message(const std::string& path, const std::string& kind) {
    return in_quotes(path) + " is " + kind + ", not a regular file";
}

bool read_whole_file(const std::string& path, std::string& bytes, std::string& why) {
    std::string kind;
    if (read_regular_file(path.c_str(), history_most_bytes, bytes, kind)) return true;
    if (!kind.empty()) {
        why = not_regular_message(path, kind);
        return false;
    }
    why = errno == EFBIG ? in_quotes(path) + " is too large for a history file (more than 16 MiB)"
                         : "cannot read " + in_quotes(path) + ": " + std::strerror(errno);
    return false;
}

bool write_whole_file(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The private directory, removed with all it holds when the run is over.
class WorkDirectory {
public:
    bool make(std::string& why) {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        // Absolute: the run works inside it, and a signal may come while it does.
        if (fs::path absolute = fs::absolute(base, ec); !ec) base = absolute;
        std::string pattern = (base / "tambrix-run-XXXXXX").string();
        // Made in its slot, so a signal finds the name as soon as the directory is there.
        char* slot = note_leftover(pattern);
        if (mkdtemp(slot != nullptr ? slot : pattern.data()) == nullptr) {
            why = "cannot make a working directory in " + in_quotes(base.string()) + ": " +
                  std::strerror(errno);
            return false;
        }
        path_ = slot != nullptr ? slot : pattern;
        return true;
    }
    bool put(const std::string& name, const std::string& bytes, std::string& why) {
        const std::string path = file(name);
        note_leftover(path);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && write_whole_file(fd, bytes);
        const int error = errno;
        if (fd >= 0 && close(fd) != 0 && ok) {
            why = "cannot write " + in_quotes(path) + ": " + std::strerror(errno);
            return false;
        }
        if (!ok) why = "cannot write " + in_quotes(path) + ": " + std::strerror(error);
        return ok;
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    ~WorkDirectory() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

// In the private directory while it lives; back where the program was afterwards.
class InDirectory {
public:
    bool enter(const std::string& path, std::string& why) {
        home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (home_ < 0) {
            why = std::string("cannot return to the current directory: ") + std::strerror(errno);
            return false;
        }
        if (chdir(path.c_str()) != 0) {
            why = "cannot work in " + in_quotes(path) + ": " + std::strerror(errno);
            close(home_);
            home_ = -1;
            return false;
        }
        return true;
    }
    ~InDirectory() {
        if (home_ < 0) return;
        if (fchdir(home_) != 0) std::perror("tambrix run: cannot return to the current directory");
        close(home_);
    }

private:
    int home_ = -1;
};

// --- Putting the files in place ---------------------------------------------------------------

struct Output {
    std::string path;
    const std::string* bytes;
    std::string temporary;  // beside path, until it is renamed
    bool placed = false;
};

// Renames into place; without `replace` a file that is there by now is kept.
int place(const char* from, const char* to, bool replace) {
    if (replace) return std::rename(from, to);
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // File systems without the flag: a hard link fails just the same on an existing name.
    if (link(from, to) != 0) return -1;
    unlink(from);
    return 0;
}

std::string exists_message(const std::string& path) {
    return in_quotes(path) + " exists: give --force to replace it";
}

// Every file written beside its place first, then all renamed: a failure leaves none of them
// (and, without --force, none of those it put in place).
bool put_in_place(std::vector<Output>& outputs, bool replace, std::string& why) {
    const mode_t mask = umask(0);
    umask(mask);
    auto undo = [&outputs, replace] {
        for (Output& o : outputs) {
            if (!o.temporary.empty()) unlink(o.temporary.c_str());
            if (o.placed && !replace) unlink(o.path.c_str());
        }
    };
    for (Output& o : outputs) {
        std::string temporary = o.path + ".XXXXXX";
        // Made in its slot, so a signal finds the name as soon as the file is there.
        char* slot = note_leftover(temporary);
        const int fd = mkstemp(slot != nullptr ? slot : temporary.data());
        if (fd < 0) {
            why = "cannot write " + in_quotes(o.path) + ": " + std::strerror(errno);
            undo();
            return false;
        }
        o.temporary = slot != nullptr ? slot : temporary;
        fchmod(fd, 0666 & ~mask);  // mkstemp makes it private; the file gets the usual mode
        bool ok = write_whole_file(fd, *o.bytes);
        int error = errno;
        if (close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            why = "cannot write " + in_quotes(o.path) + ": " + std::strerror(error);
            undo();
            return false;
        }
    }
    for (Output& o : outputs) {
        if (place(o.temporary.c_str(), o.path.c_str(), replace) != 0) {
            why = errno == EEXIST
                      ? exists_message(o.path)
                      : "cannot write " + in_quotes(o.path) + ": " + std::strerror(errno);
            undo();
            return false;
        }
        o.temporary.clear();
        o.placed = true;
    }
    return true;
}

// A file to be written: its directory must take it, an existing one needs --force, and only a
// regular file is ever replaced.
bool may_write(const std::string& path, bool replace, std::string& why) {
    if (const std::string kind = irregular_kind(path.c_str()); !kind.empty()) {
        why = not_regular_message(path, kind);
        return false;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!replace) {
            why = exists_message(path);
            return false;
        }
    }
    fs::path dir = fs::path(path).parent_path();
    if (dir.empty()) dir = ".";
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        why = "cannot write " + in_quotes(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

constexpr const char* picture_names[] = {"lof.png", "data.png", "histogram.png"};

bool check_files(const RunRequest& request, std::string& why) {
    const bool replace = request[Field::force].has_value();
    const std::string& results = *request[Field::results];
    if (!may_write(results, replace, why)) return false;
    if (request[Field::pictures]) {
        const std::string& dir = *request[Field::pictures];
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = "--pictures: " + in_quotes(dir) + " is not a directory";
            return false;
        }
        for (const char* name : picture_names) {
            const std::string path = (fs::path(dir) / name).string();
            if (!may_write(path, replace, why)) return false;
            if (same_file(path, results)) {
                why = "--results and --pictures both name " + in_quotes(path);
                return false;
            }
        }
    }
    return true;
}

int refuse(std::FILE* err, const std::string& why) {
    std::fprintf(err, "tambrix run: %s\n", why.c_str());
    return 1;
}

void print_figures(std::FILE* out, const ScriptedRun& run) {
    std::fprintf(out,
                 "summary: %d observations, smallest %lf, largest %lf, mean %.2lf, standard "
                 "deviation %.2lf, %d start-up observation%s\n",
                 run.count, run.smallest, run.largest, run.mean, run.std_dev, run.startup_count,
                 run.startup_count == 1 ? "" : "s");
    std::fprintf(out, "observed weight: %4.2lf\n", run.observed_best);
    std::fputs(p_value_line({run.at_least, run.tallied}, run.observed_best, run.seed).c_str(), out);
    std::fflush(out);
}

}  // namespace

std::string run_usage_text() {
    std::string s =
        "Usage: tambrix run --history=SERIES.hst --startup=K --seed=S --permutations=N\n"
        "                   --results=OUT.sav [--pictures=DIR] [--quiet] [--force]\n"
        "A generating run without the screen: the series of the history file, K start-up\n"
        "observations, seed S and N permutations, taken as the dialogue takes those\n"
        "answers. Writes the results file the dialogue writes for them, and prints the\n"
        "summary, the observed weight and its permutation p-value.\n"
        "\n"
        "Options:\n";
    constexpr std::size_t column = 28;
    for (const RunOption& o : run_options) {
        std::string left = std::string("  --") + o.name;
        if (o.value_name != nullptr) left += std::string("=") + o.value_name;
        append_option_help(s, left, o.help, column);
    }
    s += "\n"
         "Nothing is written when the run fails: the reason is one line on standard error,\n"
         "and the exit code is 1. See tambrix(1).\n";
    return s;
}

int run_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    RunRequest request;
    std::string why;
    if (!parse_run_arguments(args, request, why)) return refuse(err, why);
    if (request.help) {
        std::fputs(run_usage_text().c_str(), out);
        return 0;
    }
    const std::string& history = *request[Field::history];
    std::string series;
    if (!read_whole_file(history, series, why)) return refuse(err, why);
    if (!check_files(request, why)) return refuse(err, why);

    LeftoverGuard guard;
    WorkDirectory work;
    if (!work.make(why)) return refuse(err, why);
    const std::string stem = history_stem(history);
    // The names the dialogue may give its results file there.
    note_leftover(work.file(stem + ".sav"));
    note_leftover(work.file("tambrix.out"));
    if (!work.put(stem + ".hst", series, why)) return refuse(err, why);

    ScriptedRun run;
    {
        InDirectory in_work;
        if (!in_work.enter(work.path(), why)) return refuse(err, why);
        MutedStdout muted;
        ScriptedAnswers answers = request.answers;
        answers.history = stem;
        run = run_scripted_dialogue(answers);
    }
    switch (run.end) {
        case ScriptedRun::End::done: break;
        case ScriptedRun::End::too_few:
            return refuse(err, in_quotes(history) + " holds too few observations: " +
                                   std::to_string(run.count) + " read, at least 2 are needed");
        case ScriptedRun::End::too_flat: {
            char sd[32];
            std::snprintf(sd, sizeof sd, "%.4lf", run.std_dev);
            return refuse(err, in_quotes(history) +
                                   ": the variance of the data is too small to continue "
                                   "(standard deviation " +
                                   sd + ")");
        }
        case ScriptedRun::End::failed: return refuse(err, "internal error: " + run.problem);
    }

    std::vector<Output> outputs{{*request[Field::results], &run.results, "", false}};
    if (request[Field::pictures]) {
        const fs::path dir = *request[Field::pictures];
        const std::string* pngs[] = {&run.lof_png, &run.data_png, &run.histogram_png};
        for (int i = 0; i < 3; ++i) {
            outputs.push_back({(dir / picture_names[i]).string(), pngs[i], "", false});
        }
    }
    if (!put_in_place(outputs, request[Field::force].has_value(), why)) return refuse(err, why);
    if (!request[Field::quiet]) print_figures(out, run);
    return 0;
}

}  // namespace tambrix
