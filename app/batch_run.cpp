/*
 * Reads a history file into a series and carries out the whole simulation on it, writing the
 * results file phase by phase. read_batch_history fills series.obs; batch_generating_run fits the
 * observed series, tallies the weights of its permutations and turns the tally into a p-value.
 * Between the two the caller must run batch_summary on a series of two values or more, because the
 * smallest, largest, mean and standard deviation are read here, not worked out.
 */
#include "app/batch_run.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "dialogue/line_editor.h"
#include "dialogue/number_scan.h"
#include "dialogue/results_lines.h"
#include "dialogue/simulation.h"
#include "host/file_kind.h"
#include "stats/permutation.h"
#include "stats/series_store.h"

namespace tambrix {
namespace {

// Drops the line end and caps the text, so a message stays on one short line: 60 characters come
// out as 40 and three dots.
std::string shown_line(const char* line) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // A line of the longest kind is named by its start.
    constexpr std::size_t shown_most = 40;
    if (text.size() > shown_most) text = text.substr(0, shown_most) + "...";
    return text;
}

}  // namespace

bool read_batch_history(const std::string& path, BatchSeries& series, int& skipped, std::FILE* err,
                        std::string& why) {
    std::string kind;
    const int fd = open_regular_file(path.c_str(), kind);
    // A stream takes over the descriptor; if fdopen fails, the descriptor is still ours and is
    // closed below.
    std::FILE* in = fd < 0 ? nullptr : fdopen(fd, "r");
    if (in == nullptr) {
        if (!kind.empty()) {
            why = "'" + path + "' is " + kind + ", not a regular file";
        } else {
            why = "cannot read '" + path + "': " + std::strerror(errno);
        }
        // Closed after the message is built, since close may change errno.
        if (fd >= 0) close(fd);
        return false;
    }
    skipped = 0;
    double last_value = 0.0;
    long line_number = 0;
    char line[line_buf_size];
    bool ok = true;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        ++line_number;
        // A longer line is cut as the dialogue cuts it.
        const std::size_t length = std::strlen(line);
        // A full buffer without a line end means the rest of the line is still in the stream; left
        // there, it would come back as further lines.
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c = 0;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {}
        }
        const char* text = line;
        // The default depends on the last value taken. The lines empty, empty, 5, empty give 1.0,
        // 0.0, 5 and 0.0.
        if (empty_answer(line)) text = last_value == 0.0 ? "1.0" : "0.0";
        double value = 0.0;
        const bool number = scan_number(text, &value) != nullptr;
        if (number && std::fabs(value) <= largest_value_magnitude) {
            // Tested before adding, so a file with exactly the limit is accepted and one more
            // value fails the read.
            if (series.obs.size() == static_cast<std::size_t>(batch_most_values)) {
                why = "'" + path + "' holds more than " + std::to_string(batch_most_values) +
                      " values";
                ok = false;
                break;
            }
            last_value = value;
            batch_add(series, value);
        } else if (line[0] == 'q' || line[0] == 'Q') {
            break;
        } else {
            ++skipped;
            std::fprintf(err, "%s:%ld: '%s' %s; skipped\n", path.c_str(), line_number,
                         shown_line(line).c_str(),
                         number ? "is beyond 1e100 in magnitude" : "is not a value");
        }
    }
    // fgets returns null at the end and on an error alike; ferror tells them apart. A reason
    // already in `why` is kept.
    if (ok && std::ferror(in)) {
        why = "cannot read '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
        ok = false;
    }
    std::fclose(in);
    return ok;
}

bool batch_runnable(const BatchSeries& series) {
    // The size comes first: std_dev means nothing until batch_summary has run, which takes two
    // values.
    return series.obs.size() >= 2 && series.std_dev > 0.01;
}

bool batch_generating_run(BatchSeries& s, const std::string& history_name,
                          const ScriptedAnswers& answers, int threads, std::FILE* out,
                          ScriptedRun& run) {
    const int n = static_cast<int>(s.obs.size());
    run.count = n;
    run.smallest = s.smallest;
    run.largest = s.largest;
    if (n <= 1) {
        // Returns before mean and std_dev are copied, as a series this short has not been summed
        // up.
        run.end = ScriptedRun::End::too_few;
        return true;
    }
    // The threads come up while the summary and the observed fit are written.
    BatchTeam team(n, answers.permutations, threads);
    run.mean = s.mean;
    run.std_dev = s.std_dev;
    if (!batch_runnable(s)) {
        run.end = ScriptedRun::End::too_flat;
        return true;
    }
    results_summary_lines(out, history_name.c_str(), n, s.largest, s.smallest, s.mean, s.std_dev);

    batch_fit_observed(s, answers.startup_count);
    run.startup_count = s.startup_count;
    results_startup_lines(out, s.startup_count, n);
    results_fit_lines(out, s.best_weight, s.best_lof, s.obs.data(), s.fitted.data(), n);
    if (std::fflush(out) != 0) return false;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<double>().swap(s.fitted);  // not needed again; a long series needs the room
    run.observed_best = s.best_weight;
    run.observed_lof = s.best_lof;

    std::array<int, weight_count> tally{};
    // The observed series counts as one arrangement, so the tally adds up to permutations + 1.
    ++tally[weight_index(s.best_weight)];
    int16_t seed = seed_word(answers.seed);
    // Kept before the permutations, which are given the address of seed.
    run.seed = seed;
    results_seed_line(out, seed);
    batch_permutations(s, &seed, team, [out, &tally](int perm, const PermutedFit& fit) {
        ++tally[weight_index(fit.weight)];
        results_iteration_line(out, perm, fit.weight, fit.lof);
    });
    if (std::fflush(out) != 0) return false;

    const double total = answers.permutations + 1.0;
    results_table_heading(out);
    double cum_pct = 0.0;
    const int observed = weight_index(s.best_weight);
    for (int i = 0; i < weight_count; ++i) {
        // With 32766 permutations the largest possible count is 32767, which int16_t just holds.
        const auto c = static_cast<int16_t>(tally[i]);
        // Weight 0 gets its row even with no count; other weights without one are left out.
        if (c == 0 && i != 0) continue;
        const double weight = i * 0.01;
        // With 99 permutations the total is 100, so a count of 25 adds 25 percent.
        cum_pct = cum_pct + c / total * 100.0;
        results_table_row(out, weight, c, cum_pct, observed == i);
    }
    results_end(out);
    if (std::fflush(out) != 0) return false;

    const PValue p = p_value_of(tally, s.best_weight, answers.permutations + 1);
    run.tallied = p.tallied;
    run.at_least = p.at_least;
    run.tally = tally;
    run.end = ScriptedRun::End::done;
    return true;
}

}  // namespace tambrix
