/*
 * Carries out a generating run without a screen, giving its files their final names only once all
 * of them are complete. run_command checks the arguments, the series and the output paths before
 * the long work; batch_run then writes the results under a temporary name while a thread may draw
 * plots, and put_in_place does the renaming. Temporary files and new directories are tracked
 * twice: by the objects that clean up after a failure, and in the leftovers list for the signal
 * handler. The LeftoverGuard must therefore exist before the first of them is made.
 */
#include "app/run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/option_parser.h"
#include "app/scripted_run.h"
#include "dialogue/run_driver.h"
#include "dialogue/simulation.h"
#include "host/file_kind.h"
#include "pc/dos_services.h"
#include "stats/series_store.h"

namespace tambrix {
namespace {

namespace fs = std::filesystem;

constexpr long max_threads = 1024;

// The order must match the rows of run_options, which is indexed by these values. help stays last,
// because it sizes RunRequest::values.
enum class Field {
    history,
    startup,
    seed,
    permutations,
    results,
    pictures,
    threads,
    json,
    quiet,
    force,
    help
};

// name, letter, takes and value_name are what read_option asks of a row. The shared letter of 0
// means no short form can match.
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
    {"threads",      Field::threads,      Takes::value,   "N",          false,
     "run the permutations on at most N threads, 1 to\n1024 (default: the machine's cores); the\nresults are the same for every N"},
    {"json",         Field::json,         Takes::nothing, nullptr,      false,
     "print the figures as one JSON object"},
    {"quiet",        Field::quiet,        Takes::nothing, nullptr,      false,
     "print nothing on standard output"},
    {"force",        Field::force,        Takes::nothing, nullptr,      false,
     "replace files that exist"},
    {"help",         Field::help,         Takes::nothing, nullptr,      false,
     "show this help and exit"},
};
// clang-format on

struct RunRequest {
    // One slot for each Field, unset when the option was not given. A flag that was given holds an
    // empty string, so test has_value(), not the text.
    std::optional<std::string> values[static_cast<int>(Field::help) + 1];
    ScriptedAnswers answers;
    int threads = 1;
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
        // Two dashes and one more character at least, so plain words, "--" and short options are
        // refused here.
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
                // Returns before the needed options are checked, so the caller must look at help
                // before it uses any value.
                request.help = true;
                return true;
            }
            if (request[o.field]) {
                why = "option " + in_quotes("--" + name) + " is given twice";
                return false;
            }
        }
        ReadOption<RunOption> read;
        // A name that matched no row above is refused here, in the wording shared with the main
        // command line.
        if (!read_option(run_options, args, i, read, why)) return false;
        request[read.row->field] = read.value ? *read.value : "";
    }
    // Checked after all arguments are read, so their order is free. The reads of the needed values
    // below rely on it.
    for (const RunOption& o : run_options) {
        if (o.needed && !request[o.field]) {
            why = std::string("--") + o.name + "=" + o.value_name + " is missing";
            return false;
        }
    }

    ScriptedAnswers& a = request.answers;
    long n = 0;
    const std::string& startup = *request[Field::startup];
    // The digit limit alone sets the range: four digits cannot exceed 9999, nor six 999999 for the
    // seed, so no upper bound is compared.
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
    // Nine digits fit a long, and the range test follows; leading zeros pass, so "00010" is 10.
    if (!digits(permutations, 9, n) || n < 1 || n > max_permutations) {
        why = "--permutations: " + in_quotes(permutations) +
              " is not a number of permutations from 1 to " + std::to_string(max_permutations);
        return false;
    }
    a.permutations = static_cast<int>(n);
    a.pictures = request[Field::pictures].has_value();
    // hardware_concurrency may return 0 when the number of cores is unknown; the run then uses one
    // thread.
    request.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (request[Field::threads]) {
        const std::string& threads = *request[Field::threads];
        if (!digits(threads, 4, n) || n < 1 || n > max_threads) {
            why = "--threads: " + in_quotes(threads) + " is not a number of threads from 1 to " +
                  std::to_string(max_threads);
            return false;
        }
        request.threads = static_cast<int>(n);
    }
    // "--results=" counts as given but names nothing, so empty paths are refused here, before the
    // file functions see them.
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
// Fixed storage, because a signal handler must not allocate memory. A run notes at most four
// temporary files, the results and three pictures, which leaves twelve slots for directories.
char leftovers[leftover_slots][PATH_MAX];
// Volatile and of this type because the handler may read it between any two steps of the normal
// code.
volatile std::sig_atomic_t leftover_count = 0;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Calls only functions that POSIX allows in a signal handler. Going backwards removes files before
// the directory that holds them, and inner directories before outer ones.
void remove_leftovers_and_end(int signal_number) {
    for (int i = leftover_count - 1; i >= 0; --i) {
        // unlink fails on a directory, and rmdir then removes it if it is empty. A name that is
        // already gone fails both without harm.
        if (unlink(leftovers[i]) != 0) rmdir(leftovers[i]);
    }
    // With the default action back, raising the signal again ends the process by that signal, so
    // the parent sees the true cause. It is blocked while the handler runs and takes effect on
    // return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The slot that now holds the path, or null when there is no room for it.
char* note_leftover(const std::string& path) {
    // The terminating zero needs a byte too, hence >=. Without a slot the run goes on; only the
    // cleanup after a signal misses this path.
    if (leftover_count == leftover_slots || path.size() >= PATH_MAX) return nullptr;
    char* slot = leftovers[leftover_count];
    std::memcpy(slot, path.c_str(), path.size() + 1);
    // Raised after the copy, so a signal in between does not find a half-written path.
    leftover_count = leftover_count + 1;
    return slot;
}

// While it lives, a signal that would end the process first removes the leftovers.
class LeftoverGuard {
public:
    // The list is shared by the whole process, so only one guard may live at a time.
    LeftoverGuard() {
        leftover_count = 0;
        struct sigaction action {};
        action.sa_handler = remove_leftovers_and_end;
        sigemptyset(&action.sa_mask);
        // Holds back the other cleanup signals while the handler runs, so a second one cannot
        // start the removal again in the middle.
        for (int s : cleanup_signals) sigaddset(&action.sa_mask, s);
        for (int i = 0; i < signal_count; ++i) {
            // The old action is fetched before anything is installed: it decides whether to
            // install, and the destructor puts it back.
            sigaction(cleanup_signals[i], nullptr, &previous_[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (previous_[i].sa_handler != SIG_IGN) sigaction(cleanup_signals[i], &action, nullptr);
        }
    }
    ~LeftoverGuard() {
        for (int i = 0; i < signal_count; ++i)
            sigaction(cleanup_signals[i], &previous_[i], nullptr);
        // Emptied once the old actions are back, when the handler no longer reads it.
        leftover_count = 0;
    }
    LeftoverGuard(const LeftoverGuard&) = delete;
    LeftoverGuard& operator=(const LeftoverGuard&) = delete;

private:
    static constexpr int signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];
    struct sigaction previous_[signal_count] {};
};

// --- The series ------------------------------------------------------------------------------

// The name the results file gives the history: its own name cut as the dialogue cuts a typed
// one, so that a file with an 8.3 name is named exactly as a run beside it names it.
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

// write may take only part of the bytes, so it is repeated from where it stopped, and an
// interrupted call is tried again. A result of 0 counts as failure, or the loop might never end.
// On failure errno is left for the caller; empty bytes succeed without a write.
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

// --- Putting the files in place ---------------------------------------------------------------

struct Output {
    std::string path;
    // Borrowed, so the string must outlive put_in_place. Null means the file is already written
    // under its temporary name.
    const std::string* bytes;
    std::string temporary;  // beside path, until it is renamed
    // Tells put_in_place's undo which final names this run has filled.
    bool placed = false;
};

// Renames into place; without `replace` a file that is there by now is kept.
int place(const char* from, const char* to, bool replace) {
    if (replace) return std::rename(from, to);
    // The test for an existing file and the move are one step, so a file that appeared after
    // may_write looked is not overwritten.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // These errors mean the flag is not supported. Any other, EEXIST among them, goes back to the
    // caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // File systems without the flag: a hard link fails just the same on an existing name.
    if (link(from, to) != 0) return -1;
    // Both names now lead to the same file, so dropping the first completes the move.
    unlink(from);
    return 0;
}

std::string exists_message(const std::string& path) {
    return in_quotes(path) + " exists: give --force to replace it";
}

// A temporary file beside `path`, with the usual mode, for writing a file in phases; null, with
// `why`, when it cannot be made.
std::FILE* open_beside(Output& o, std::string& why) {
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // In the same directory as the target, so the later rename stays within one file system.
    std::string temporary = o.path + ".XXXXXX";
    char* slot = note_leftover(temporary);
    // mkstemp writes the real name over the X's in the array it is given. In the slot, that also
    // gives the name to the signal handler.
    const int fd = mkstemp(slot != nullptr ? slot : temporary.data());
    if (fd < 0) {
        why = "cannot write " + in_quotes(o.path) + ": " + std::strerror(errno);
        return nullptr;
    }
    o.temporary = slot != nullptr ? slot : temporary;
    // mkstemp makes the file private; with a mask of 022 this turns it into 0644.
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "w");
    if (f == nullptr) {
        why = "cannot write " + in_quotes(o.path) + ": " + std::strerror(errno);
        // Without a stream nothing else owns the descriptor, so it is closed here and the file
        // removed.
        close(fd);
        unlink(o.temporary.c_str());
        o.temporary.clear();
    }
    return f;
}

// Every file written beside its place first, then all renamed: a failure leaves none of them
// (and, without --force, none of those it put in place).
bool put_in_place(std::vector<Output>& outputs, bool replace, std::string& why) {
    const mode_t mask = umask(0);
    umask(mask);
    // A temporary name is cleared once it is renamed, so this removes what is still waiting, the
    // results file from open_beside included. With `replace` the files already placed stay, since
    // what they replaced is gone.
    auto undo = [&outputs, replace] {
        for (Output& o : outputs) {
            if (!o.temporary.empty()) unlink(o.temporary.c_str());
            if (o.placed && !replace) unlink(o.path.c_str());
        }
    };
    for (Output& o : outputs) {
        if (o.bytes == nullptr) continue;  // written already, under its temporary name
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
        // Saved at once, since close may change errno.
        int error = errno;
        // close can report a write error that came late. It counts only if the writing itself went
        // well, so the first error is the one named.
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
    // Starts only when all bytes are written, so a full disk is met before any final name is
    // touched.
    for (Output& o : outputs) {
        if (place(o.temporary.c_str(), o.path.c_str(), replace) != 0) {
            // may_write found the name free, so a file here now appeared during the run.
            why = errno == EEXIST
                      ? exists_message(o.path)
                      : "cannot write " + in_quotes(o.path) + ": " + std::strerror(errno);
            undo();
            return false;
        }
        // Cleared so that undo no longer looks for the old name and goes by `placed` instead.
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
    // A plain file name has an empty parent, which access would refuse.
    if (dir.empty()) dir = ".";
    // Making and renaming files needs write and search permission on the directory. The old file's
    // own mode is not looked at, because a rename replaces the name and does not write into the
    // file.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        why = "cannot write " + in_quotes(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Compares resolved paths, so different spellings of one place match. weakly_canonical allows for
// files that do not exist yet, as output files often do not.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
}

// run_command pairs these with its list of PNG strings by position, so both must keep the same
// order.
constexpr const char* picture_names[] = {"lof.png", "data.png", "histogram.png"};

// The directories of --pictures this run made, removed again when it fails.
class MadeDirectories {
public:
    // Makes the missing directories of the path; false, with `why`, when one cannot be made.
    bool make(const std::string& dir, std::string& why) {
        // Collects from the inside out up to the first directory that exists, then creates in
        // reverse. For "a/b/c" with only "a" there, the list is "a/b/c", "a/b", and "a/b" is made
        // first.
        std::vector<fs::path> missing;
        std::error_code ec;
        for (fs::path p = fs::path(dir).lexically_normal(); !p.empty() && !fs::exists(p, ec);
             p = p.parent_path()) {
            missing.push_back(p);
            // The root is its own parent, so without this the loop would not end if it were
            // reported missing.
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // EEXIST is no failure: a path with a final slash is listed as "a/b/" and "a/b", and
            // the second mkdir finds what the first made.
            if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
                why = "--pictures: cannot make " + in_quotes(it->string()) + ": " +
                      std::strerror(errno);
                return false;
            }
            // Recorded one by one, so if a later directory fails, the destructor still removes
            // those made before it.
            made_.push_back(it->string());
            note_leftover(it->string());
        }
        return true;
    }
    // To be called once the files are in place; the destructor then has nothing to remove.
    void keep() { made_.clear(); }
    ~MadeDirectories() {
        // Inner directories go first, as rmdir takes only empty ones; one that holds a file stays.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(it->c_str());
    }

private:
    std::vector<std::string> made_;
};

// Makes the picture directories as well as checking them, because may_write needs a directory it
// can ask about. What it makes belongs to `made`, which takes it away again if the run fails.
bool check_files(const RunRequest& request, MadeDirectories& made, std::string& why) {
    const bool replace = request[Field::force].has_value();
    const std::string& results = *request[Field::results];
    if (!may_write(results, replace, why)) return false;
    if (request[Field::pictures]) {
        const std::string& dir = *request[Field::pictures];
        if (!made.make(dir, why)) return false;
        struct stat st {};
        // make passes over a name that exists, even one that is a plain file; this test catches
        // it.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = "--pictures: " + in_quotes(dir) + " is not a directory";
            return false;
        }
        for (const char* name : picture_names) {
            const std::string path = (fs::path(dir) / name).string();
            if (!may_write(path, replace, why)) return false;
            // Two outputs with one path would meet at the rename, where the second replaces the
            // first or is refused.
            if (same_file(path, results)) {
                why = "--results and --pictures both name " + in_quotes(path);
                return false;
            }
        }
    }
    return true;
}

// Returns the exit code, so a caller can report and leave in one statement.
int refuse(std::FILE* err, const std::string& why) {
    std::fprintf(err, "tambrix run: %s\n", why.c_str());
    return 1;
}

void print_figures(std::FILE* out, const ScriptedRun& run, int skipped) {
    char lines[40] = "";
    if (skipped > 0) {
        std::snprintf(lines, sizeof lines, " (%d line%s skipped)", skipped,
                      skipped == 1 ? "" : "s");
    }
    std::fprintf(out,
                 "summary: %d observations%s, smallest %lf, largest %lf, mean %.2lf, standard "
                 "deviation %.2lf, %d start-up observation%s\n",
                 run.count, lines, run.smallest, run.largest, run.mean, run.std_dev,
                 run.startup_count, run.startup_count == 1 ? "" : "s");
    std::fprintf(out, "observed weight: %4.2lf\n", run.observed_best);
    std::fputs(p_value_line({run.at_least, run.tallied}, run.observed_best, run.seed).c_str(), out);
    std::fflush(out);
}

// The shortest text that reads back as the same double.
std::string json_number(double x) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x);
    return std::string(text, end.ptr);
}

std::string json_string(const std::string& s) {
    std::string q = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += ch;
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            q += esc;
        } else {
            q += ch;
        }
    }
    return q + "\"";
}

void print_json(std::FILE* out, const ScriptedRun& run, int permutations,
                const std::vector<Output>& outputs) {
    std::string j = "{";
    j += "\"n\": " + std::to_string(run.count);
    j += ", \"startup\": " + std::to_string(run.startup_count);
    j += ", \"mean\": " + json_number(run.mean);
    j += ", \"std_dev\": " + json_number(run.std_dev);
    j += ", \"smallest\": " + json_number(run.smallest);
    j += ", \"largest\": " + json_number(run.largest);
    char weight[16];
    // Two fixed decimals, because a weight is a multiple of 0.01 that a double may miss: 35 * 0.01
    // would print as 0.35000000000000003 in the shortest form.
    std::snprintf(weight, sizeof weight, "%.2f", run.observed_best);
    j += std::string(", \"observed_weight\": ") + weight;
    j += ", \"lack_of_fit\": " + json_number(run.observed_lof);
    j += ", \"seed\": " + std::to_string(run.seed);
    j += ", \"permutations\": " + std::to_string(permutations);
    j += ", \"table\": [";
    double cumulative = 0.0;
    const double total = run.tallied;
    bool first = true;
    for (int i = 0; i < static_cast<int>(run.tally.size()); ++i) {
        const int c = run.tally[i];
        // The same rule as the table in the results file, with the sum built up in the same way,
        // so both list the same rows.
        if (c == 0 && i != 0) continue;
        cumulative = cumulative + c / total * 100.0;
        std::snprintf(weight, sizeof weight, "%.2f", i * 0.01);
        j += first ? "" : ", ";
        first = false;
        j += std::string("{\"weight\": ") + weight + ", \"frequency\": " + std::to_string(c) +
             ", \"cumulative_percent\": " + json_number(cumulative) + "}";
    }
    j += "]";
    // The cast makes this a real division: 5 of 100 give 0.05, where integers would give 0.
    j += ", \"p_value\": " + json_number(static_cast<double>(run.at_least) / run.tallied);
    j += ", \"files\": [";
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        j += (i == 0 ? "" : ", ") + json_string(outputs[i].path);
    }
    j += "]}\n";
    std::fputs(j.c_str(), out);
    std::fflush(out);
}

// A refusal of the series itself, in the words of the dialogue's own refusal.
std::string series_refusal(const std::string& history, const ScriptedRun& run) {
    if (run.end == ScriptedRun::End::too_few) {
        return in_quotes(history) + " holds too few observations: " + std::to_string(run.count) +
               " read, at least 2 are needed";
    }
    char sd[32];
    // Four decimals, because the limit is 0.01: a deviation of 0.0096 would show as 0.01 with two
    // and seem to reach it.
    std::snprintf(sd, sizeof sd, "%.4lf", run.std_dev);
    return in_quotes(history) +
           ": the variance of the data is too small to continue (standard deviation " + sd + ")";
}

// The run without the screen: the results file written in its phases beside its place.
bool batch_run(const RunRequest& request, BatchSeries& series, Output& results, ScriptedRun& run,
               std::string& why) {
    std::FILE* file = open_beside(results, why);
    if (file == nullptr) return false;
    // setvbuf does not copy the buffer, so it must last until fclose. Being static it also stays
    // off the stack, but two calls at once would share it.
    static char buffer[1 << 16];
    setvbuf(file, buffer, _IOFBF, sizeof buffer);
    const std::string name = history_stem(*request[Field::history]) + ".hst";
    bool ok = batch_generating_run(series, name, request.answers, request.threads, file, run);
    // Saved before fclose, which may change errno.
    int error = errno;
    // fclose writes what is still in the buffer, so its result decides too whether the file is
    // complete.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) why = "cannot write " + in_quotes(results.path) + ": " + std::strerror(error);
    // A refused series ends here as well, with a true result, so the caller must check run.end.
    // After End::done the temporary file stays for put_in_place.
    if (!ok || run.end != ScriptedRun::End::done) {
        unlink(results.temporary.c_str());
        results.temporary.clear();
    }
    return ok;
}

}  // namespace

std::string run_usage_text() {
    std::string s =
        "Usage: tambrix run --history=SERIES.hst --startup=K --seed=S --permutations=N\n"
        "                   --results=OUT.sav [--pictures=DIR] [--threads=N] [--json]\n"
        "                   [--quiet] [--force]\n"
        "A generating run without the screen: the series of the history file, K start-up\n"
        "observations, seed S and N permutations, taken as the dialogue takes those\n"
        "answers. Writes the results file the dialogue writes for them, and prints the\n"
        "summary, the observed weight and its permutation p-value.\n"
        "Every value of the history file is taken (the dialogue holds 500, and cannot\n"
        "replay the results of a longer series); --pictures takes at most 500. Lines\n"
        "that are not values are named on standard error and skipped.\n"
        "\n"
        "Options:\n";
    constexpr std::size_t column = 28;
    for (const RunOption& o : run_options) {
        std::string left = std::string("  --") + o.name;
        if (o.value_name != nullptr) left += std::string("=") + o.value_name;
        append_option_help(s, left, o.help, column);
    }
    s += "\n"
         "--json prints one object with the keys n, startup, mean, std_dev,\n"
         "smallest, largest, observed_weight, lack_of_fit, seed, permutations, table (of\n"
         "weight, frequency, cumulative_percent), p_value and files. To read it:\n"
         "  Rscript -e 'jsonlite::fromJSON(pipe(\"tambrix run ... --json\"))$p_value'\n"
         "  tambrix run ... --json |\n"
         "    python3 -c 'import json,sys; print(json.load(sys.stdin)[\"p_value\"])'\n"
         "\n"
         "Nothing is written when the run fails: the reason is one line on standard error,\n"
         "and the exit code is 1. See tambrix(1).\n";
    return s;
}

int run_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    RunRequest request;
    std::string why;
    if (!parse_run_arguments(args, request, why)) return refuse(err, why);
    // Comes before any value is read, since a request for help may leave the needed ones unset.
    if (request.help) {
        std::fputs(run_usage_text().c_str(), out);
        return 0;
    }
    const std::string& history = *request[Field::history];
    BatchSeries series;
    int skipped = 0;
    if (!read_batch_history(history, series, skipped, err, why)) return refuse(err, why);
    const bool pictures = request[Field::pictures].has_value();
    // Refused before any file or directory is made, so there is nothing to clean up.
    if (pictures && series.obs.size() > static_cast<std::size_t>(max_obs)) {
        return refuse(err, "--pictures: the plots show at most " + std::to_string(max_obs) +
                               " values, and " + in_quotes(history) + " holds " +
                               std::to_string(series.obs.size()));
    }

    // Declared before `made` and so destroyed after it: a signal is still handled while the
    // directories are being removed.
    LeftoverGuard guard;
    MadeDirectories made;
    if (!check_files(request, made, why)) return refuse(err, why);
    // The results file is outputs[0], with null bytes because batch_run writes it. The pictures
    // are added only after that call, as growing the vector may move its elements.
    std::vector<Output> outputs{{*request[Field::results], nullptr, "", false}};
    ScriptedRun run;
    // The plots of the observed series need nothing of the simulation, so a thread draws them
    // while it runs; the emulated PC is that thread's alone until it is joined.
    RunPlots plots;
    std::string drawn_why;
    bool drawn = false;
    // Declared after plots, run, drawn and drawn_why, which the thread uses by reference. It is
    // destroyed first, so an early return joins the thread while they still exist.
    std::jthread drawer;  // joined on every way out
    if (series.obs.size() >= 2) batch_summary(series);
    if (pictures) {
        // Points into the series, so series.obs must not be resized until the plots are drawn.
        plots.obs = series.obs.data();
        plots.count = static_cast<int>(series.obs.size());
        plots.mean = series.mean;
        plots.std_dev = series.std_dev;
        plots.smallest = series.smallest;
        plots.largest = series.largest;
        plots.startup_count = batch_startup_count(plots.count, request.answers.startup_count);
        // For any other series batch_run ends in too_few or too_flat, and the refusal below comes
        // before `drawn` is looked at.
        if (batch_runnable(series)) {
            try {
                drawer = std::jthread([&] { drawn = draw_fit_pictures(plots, run, drawn_why); });
            } catch (const std::system_error&) {
                drawn = draw_fit_pictures(plots, run, drawn_why);  // no thread: here and now
            }
        }
    }
    if (!batch_run(request, series, outputs[0], run, why)) return refuse(err, why);
    // drawn, drawn_why and the finished plots may be read only after this. It also frees the
    // emulated PC for the histogram.
    if (drawer.joinable()) drawer.join();
    switch (run.end) {
        case ScriptedRun::End::done: break;
        case ScriptedRun::End::too_few:
        case ScriptedRun::End::too_flat: return refuse(err, series_refusal(history, run));
        case ScriptedRun::End::failed: return refuse(err, "internal error: " + run.problem);
    }
    if (pictures) {
        // The histogram needs the finished tally, so it is drawn here and not by the thread.
        plots.tally = run.tally;
        plots.observed_best = run.observed_best;
        if (!drawn || !draw_histogram_picture(plots, run, drawn_why)) {
            // put_in_place, which would clean up, has not been reached, so the finished results
            // file is removed by hand.
            unlink(outputs[0].temporary.c_str());
            return refuse(err, "internal error: " + drawn_why);
        }
    }

    if (pictures) {
        const fs::path dir = *request[Field::pictures];
        // In the order of picture_names. The outputs only point to these strings, which live in
        // `run` until the function returns.
        const std::string* pngs[] = {&run.lof_png, &run.data_png, &run.histogram_png};
        for (int i = 0; i < 3; ++i) {
            outputs.push_back({(dir / picture_names[i]).string(), pngs[i], "", false});
        }
    }
    if (!put_in_place(outputs, request[Field::force].has_value(), why)) return refuse(err, why);
    // Only after every rename has worked. On a failure, undo first empties the new directories and
    // `made` then removes them.
    made.keep();
    // Tested first, so --quiet wins when --json is given as well.
    if (request[Field::quiet]) return 0;
    if (request[Field::json]) {
        print_json(out, run, request.answers.permutations, outputs);
    } else {
        print_figures(out, run, skipped);
    }
    return 0;
}

}  // namespace tambrix
