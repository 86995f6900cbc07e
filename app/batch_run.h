#pragma once
// The generating run of tambrix run for a series of any length: the history read as the
// dialogue reads a batch file, but to its end; the results file written line for line as the
// dialogue writes it; the permutations on several threads.
#include <cstdio>
#include <string>

#include "app/scripted_run.h"
#include "stats/batch_series.h"

namespace tambrix {

// Most values a history file may give a batch run.
constexpr int batch_most_values = 10'000'000;

// Reads the history file's values as the dialogue reads them (an empty line is its default
// value, a "q" line ends the series), without the dialogue's 500-value limit. Each line it
// skips is named on err as "PATH:LINE: 'TEXT' is not a value; skipped". False, with `why`,
// when the file cannot be read or holds too many values.
bool read_batch_history(const std::string& path, BatchSeries& series, int& skipped, std::FILE* err,
                        std::string& why);

// A series the run goes on with: two values or more, and a standard deviation above 0.01 (after
// batch_summary), as the dialogue asks.
bool batch_runnable(const BatchSeries& series);

// The whole generating run on a series read by read_batch_history (and summed up by
// batch_summary when it holds two values or more), its results file written into `results`
// (flushed at each phase's end), named `history_name` inside it. The figures go into `run` as
// the scripted dialogue leaves them; end too_few or too_flat writes nothing. False when
// writing failed (errno says why).
bool batch_generating_run(BatchSeries& series, const std::string& history_name,
                          const ScriptedAnswers& answers, int threads, std::FILE* results,
                          ScriptedRun& run);

}  // namespace tambrix
