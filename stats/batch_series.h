#pragma once
// The series of a batch run, of any length: the same summary, fit and permutations as the
// dialogue's fixed store gives a series it can hold, and the permutations on several threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tambrix {

struct BatchSeries {
    std::vector<double> obs;
    double sum = 0.0;  // of the values in order, as the dialogue sums them
    double smallest = 0.0, largest = 0.0;
    double mean = 0.0, std_dev = 0.0;  // after batch_summary
    int startup_count = 0;
    double start_value = 0.0;
    std::vector<double> fitted;  // the observed fit, after batch_fit_observed
    double best_weight = 0.0, best_lof = 0.0;
};

// Takes the next value of the series.
void batch_add(BatchSeries& series, double value);

// The mean and the standard deviation. Pre: at least 2 values.
void batch_summary(BatchSeries& series);

// The start-up values a fit of n values takes when `startup` are asked for: at most half.
int batch_startup_count(int n, int startup);

// The observed fit on the 101-weight grid with `startup` start-up values (cut to n/2 here), as
// the dialogue's search leaves it.
void batch_fit_observed(BatchSeries& series, int startup);

struct PermutedFit {
    double weight = 0.0;
    double lof = 0.0;
};

// How batch_permutations spends threads and memory; tests make both small.
struct BatchTuning {
    // A thread costs about what this many steps of a permutation (values times permutations)
    // do: a short run starts fewer threads, or none.
    double steps_per_thread = 4e4;
    // What one stage of permutations may hold at once beyond the series: a long series gets
    // fewer threads and shorter stages.
    std::size_t stage_bytes = std::size_t{40} << 20;
};

class WorkTeam;

// The threads for `count` permutations of a series of n values, on at most `threads` threads
// (the caller's among them). They take a while to come up, so a caller with other work to do
// first starts them first.
class BatchTeam {
public:
    BatchTeam(int n, int count, int threads, const BatchTuning& tuning = {});
    ~BatchTeam();
    BatchTeam(const BatchTeam&) = delete;
    BatchTeam& operator=(const BatchTeam&) = delete;

private:
    friend void batch_permutations(const BatchSeries&, int16_t*, BatchTeam&,
                                   const std::function<void(int, const PermutedFit&)>&);
    int count_, members_;
    BatchTuning tuning_;
    std::unique_ptr<WorkTeam> team_;
};

// The team's `count` permutations of the series (of the length the team was made for), each
// re-ordering the one before as the dialogue does, and each refitted on the 29-weight grid. The
// keys are the one generator's in the dialogue's order (seed as the dialogue's seed word),
// whatever the number of threads: each block of permutations is drawn from its own point of
// the generator's run. Each permutation's fit is given to `take` in order, on the calling
// thread. Pre: the observed fit.
void batch_permutations(const BatchSeries& s, int16_t* seed, BatchTeam& team,
                        const std::function<void(int, const PermutedFit&)>& take);
// The same with a team of its own.
void batch_permutations(const BatchSeries& s, int16_t* seed, int count, int threads,
                        const std::function<void(int, const PermutedFit&)>& take,
                        const BatchTuning& tuning = {});

}  // namespace tambrix
