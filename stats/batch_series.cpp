#include "stats/batch_series.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "stats/ewma_fit.h"
#include "stats/permutation.h"

namespace tambrix {

void batch_add(BatchSeries& s, double value) {
    if (s.obs.empty()) s.smallest = s.largest = value;
    s.obs.push_back(value);
    s.sum = s.sum + value;
    if (value > s.largest) s.largest = value;
    if (value < s.smallest) s.smallest = value;
}

void batch_summary(BatchSeries& s) {
    const double n = static_cast<double>(s.obs.size());
    s.mean = s.sum / n;
    double squares = 0.0;
    for (double x : s.obs) {
        const double d = x - s.mean;
        squares = squares + d * d;
    }
    s.std_dev = std::sqrt(squares / (n - 1.0));
}

namespace {

// The start of the fit of a series in this order, as begin_search finds it.
double start_of(const double* obs, const BatchSeries& s) {
    if (s.startup_count == 0) return s.start_value;
    return startup_mean(obs, s.startup_count, s.smallest, s.largest);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A thread that sleeps here takes a few tenths of a millisecond to wake (a virtual machine's
// idle processor), longer than most gaps between phases: spin for about that long first, when
// every thread has a processor of its own. False when `ready` did not come true in that time.
template <class Ready>
bool spun(const Ready& ready, bool spin) {
    if (!spin) return ready();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    for (int i = 1;; ++i) {
        if (ready()) return true;
        relax();
        if (i % 256 == 0 && std::chrono::steady_clock::now() > until) return false;
    }
}

}  // namespace

// The calling thread and up to `helpers` more share out the items of one phase after another,
// each taking the next item as it comes free. Starting a thread costs about a tenth of a
// millisecond here, so the caller starts one, which starts the rest, and the caller's work
// begins at once; the others join a phase whenever they are ready. Joining a thread that has
// ended can take a millisecond more, so the helpers are not joined: each says when it has let
// go of the team, and the last word lives as long as the last of them.
class WorkTeam {
public:
    using Work = std::function<void(int item, int member)>;

    explicit WorkTeam(int helpers) : shared_(std::make_shared<Shared>()) {
        if (helpers <= 0) return;
        shared_->spin = static_cast<unsigned>(helpers) < std::thread::hardware_concurrency();
        shared_->active = 1;
        try {
            std::thread([shared = shared_, helpers] {
                for (int m = 2; m <= helpers && !shared->stopped(); ++m) {
                    shared->active.fetch_add(1, std::memory_order_relaxed);
                    try {
                        std::thread([shared, m] { shared->serve(m); }).detach();
                    } catch (const std::system_error&) {
                        shared->leave();  // fewer threads: the same items, taken by those there are
                        break;
                    }
                }
                shared->serve(1);
            }).detach();
        } catch (const std::system_error&) {
            shared_->active = 0;
        }
    }
    ~WorkTeam() {
        Shared& s = *shared_;
        s.word.store(pack(s.epoch + 1, 0, 0) | stop_bit, std::memory_order_release);
        s.word.notify_all();
        const auto gone = [&] { return s.active.load(std::memory_order_acquire) == 0; };
        if (spun(gone, s.spin)) return;
        for (int a = s.active.load(std::memory_order_acquire); a != 0;
             a = s.active.load(std::memory_order_acquire)) {
            s.active.wait(a, std::memory_order_acquire);
        }
    }
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    // work(item, member) for every item in [0, items), on the team; member 0 is the caller.
    void run(int items, const Work& work) {
        Shared& s = *shared_;
        s.work = &work;
        s.done.store(0, std::memory_order_relaxed);
        ++s.epoch;
        s.word.store(pack(s.epoch, items, 0), std::memory_order_release);
        s.word.notify_all();
        s.take_items(0);
        const auto finished = [&] { return s.done.load(std::memory_order_acquire) >= items; };
        if (spun(finished, s.spin)) return;
        for (int d = s.done.load(std::memory_order_acquire); d < items;
             d = s.done.load(std::memory_order_acquire)) {
            s.done.wait(d, std::memory_order_acquire);
        }
    }

private:
    // The phase, its item count and the next item to take, in one word so that a member
    // never takes an item of a phase that has ended.
    static constexpr uint64_t stop_bit = uint64_t{1} << 63;
    static uint64_t pack(uint64_t epoch, uint64_t items, uint64_t next) {
        return (epoch & 0x7fffff) << 40 | items << 20 | next;
    }

    struct Shared {
        bool spin = false;
        uint64_t epoch = 0;  // the caller's alone
        const Work* work = nullptr;
        std::atomic<uint64_t> word{0};
        std::atomic<int> done{0};
        std::atomic<int> active{0};  // helpers that may still touch the team

        bool stopped() const { return (word.load(std::memory_order_acquire) & stop_bit) != 0; }

        // Takes items of the phase in `word` until none is left.
        void take_items(int member) {
            uint64_t w = word.load(std::memory_order_acquire);
            while ((w & stop_bit) == 0 && (w & 0xfffff) < (w >> 20 & 0xfffff)) {
                if (!word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel)) continue;
                const int items = static_cast<int>(w >> 20 & 0xfffff);
                (*work)(static_cast<int>(w & 0xfffff), member);
                if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == items) done.notify_all();
                w = word.load(std::memory_order_acquire);
            }
        }

        void serve(int member) {
            for (;;) {
                const uint64_t w = word.load(std::memory_order_acquire);
                if ((w & stop_bit) != 0) break;
                take_items(member);
                if (!spun([&] { return word.load(std::memory_order_acquire) != w; }, spin)) {
                    word.wait(w, std::memory_order_acquire);
                }
            }
            leave();
        }

        void leave() {
            if (active.fetch_sub(1, std::memory_order_acq_rel) == 1) active.notify_all();
        }
    };
    std::shared_ptr<Shared> shared_;
};

int batch_startup_count(int n, int startup) { return std::min(startup, n / 2); }

void batch_fit_observed(BatchSeries& s, int startup) {
    const int n = static_cast<int>(s.obs.size());
    s.startup_count = batch_startup_count(n, startup);
    s.start_value = s.mean;
    if (s.startup_count > 0) s.start_value = start_of(s.obs.data(), s);
    const GridBest best =
        grid_best_weight(s.obs.data(), n, s.startup_count, s.start_value, s.smallest, s.largest, 1);
    s.best_weight = best.weight;
    s.best_lof = best.lof;
    // The fitted values of the best weight, as lack_of_fit leaves them.
    s.fitted.assign(static_cast<std::size_t>(n), s.start_value);
    const double w = s.best_weight;
    const double c = 1.0 - w;
    for (int i = s.startup_count + 1; i < n; ++i)
        s.fitted[i] = s.obs[i - 1] * w + s.fitted[i - 1] * c;
}

// Each permutation re-orders the series the one before left, so the series of permutation k is
// the stage's first series re-ordered by the orders of all permutations up to k composed. A
// stage is cut into blocks of permutations in a row. For each block a member of the team draws
// the keys from the block's own point of the generator, sorts them and composes their orders
// (phase 1); the caller then finds the series each block starts from, a re-ordering per block
// (phase 2); for each block a member re-orders and fits its series (phase 3). Only phase 2 is
// serial, and it is as long for a stage of any size.
namespace {

constexpr int blocks_per_member = 3;
constexpr int most_members = 1024;  // the items of a phase stay countable in the team's word

// A member's room: keys, the sort's keys, ids, buckets and bucket starts (at most 4n), its
// series; a block's starting series.
std::size_t member_bytes(int n) {
    const auto un = static_cast<std::size_t>(n);
    return un * (3 * sizeof(double) + 7 * sizeof(uint32_t)) +
           blocks_per_member * un * sizeof(double);
}

int members_for(int n, int count, int threads, const BatchTuning& tuning) {
    if (n <= 0 || count <= 0) return 1;
    const double steps = static_cast<double>(n) * count;
    const double worth = std::min(
        {steps / tuning.steps_per_thread, static_cast<double>(tuning.stage_bytes / member_bytes(n)),
         static_cast<double>(std::clamp(threads, 1, std::min(count, most_members)))});
    return std::max(1, static_cast<int>(worth));
}

}  // namespace

BatchTeam::BatchTeam(int n, int count, int threads, const BatchTuning& tuning)
    : count_(count),
      members_(members_for(n, count, threads, tuning)),
      tuning_(tuning),
      team_(std::make_unique<WorkTeam>(members_ - 1)) {}

BatchTeam::~BatchTeam() = default;

void batch_permutations(const BatchSeries& s, int16_t* seed, int count, int threads,
                        const std::function<void(int, const PermutedFit&)>& take,
                        const BatchTuning& tuning) {
    BatchTeam team(static_cast<int>(s.obs.size()), count, threads, tuning);
    batch_permutations(s, seed, team, take);
}

void batch_permutations(const BatchSeries& s, int16_t* seed, BatchTeam& batch,
                        const std::function<void(int, const PermutedFit&)>& take) {
    const int count = batch.count_;
    const int n = static_cast<int>(s.obs.size());
    if (count <= 0 || n <= 0) return;
    const auto un = static_cast<std::size_t>(n);
    const int members = batch.members_;
    const std::size_t stage_bytes = batch.tuning_.stage_bytes;
    const std::size_t orders_room = stage_bytes - std::min(stage_bytes, member_bytes(n) * members);
    const int stage =
        static_cast<int>(std::clamp<std::size_t>(orders_room / (un * sizeof(int)), members, count));
    const int most_blocks = std::min(stage, blocks_per_member * members);
    WorkTeam& team = *batch.team_;

    // Nothing is cleared here: a page is dear to touch the first time, and the member that
    // first writes it touches it.
    const Ran1Point start = ran1_point(seed);
    const std::unique_ptr<int[]> orders(new int[un * stage]);
    std::vector<PermutedFit> fits(static_cast<std::size_t>(stage));
    struct Room {
        std::unique_ptr<double[]> keys, series;
        SortRoom sort;
    };
    std::vector<Room> rooms(static_cast<std::size_t>(members));
    for (Room& room : rooms) {
        room.keys.reset(new double[un]);
        room.series.reset(new double[un]);
        room.sort.sorted.reserve(un);
        room.sort.index.reserve(un);
        room.sort.bucket.reserve(un);
        room.sort.starts.reserve(un * 4 + 1);
    }
    std::unique_ptr<double[]> current(new double[un]);
    std::copy(s.obs.begin(), s.obs.end(), current.get());
    // The series each block but the first starts from.
    std::vector<std::unique_ptr<double[]>> from(static_cast<std::size_t>(most_blocks));
    for (int b = 1; b < most_blocks; ++b) from[b].reset(new double[un]);
    int last_member = 0;  // whose series is the stage's last

    for (int first = 0; first < count; first += stage) {
        const int in_stage = std::min(stage, count - first);
        const int blocks = std::min(in_stage, most_blocks);
        auto block_begin = [&](int b) {
            return static_cast<int>(static_cast<long>(in_stage) * b / blocks);
        };
        team.run(blocks, [&](int b, int member) {
            Room& room = rooms[member];
            // The block's starting series is written by phase 2 alone; its pages are first
            // touched here, on the threads.
            if (first == 0 && b > 0) std::fill_n(from[b].get(), n, 0.0);
            Ran1Point at = ran1_after(start, static_cast<uint64_t>(first + block_begin(b)) * un);
            for (int k = block_begin(b); k < block_begin(b + 1); ++k) {
                ran1_draw(at, room.keys.get(), n);
                int* order = orders.get() + un * k;
                sort2_order(room.keys.get(), n, order, room.sort);
                if (k > block_begin(b)) {
                    const int* before = order - un;
                    for (int i = 0; i < n; ++i) order[i] = before[order[i]];
                }
            }
        });
        for (int b = 1; b < blocks; ++b) {
            const double* was = b == 1 ? current.get() : from[b - 1].get();
            const int* by = orders.get() + un * (block_begin(b) - 1);
            for (int i = 0; i < n; ++i) from[b][i] = was[by[i]];
        }
        team.run(blocks, [&](int b, int member) {
            const double* was = b == 0 ? current.get() : from[b].get();
            double* obs = rooms[member].series.get();
            for (int k = block_begin(b); k < block_begin(b + 1); ++k) {
                const int* by = orders.get() + un * k;
                for (int i = 0; i < n; ++i) obs[i] = was[by[i]];
                const GridBest best = grid_best_weight(obs, n, s.startup_count, start_of(obs, s),
                                                       s.smallest, s.largest, 5);
                fits[k] = {best.weight, best.lof};
            }
            if (b == blocks - 1) last_member = member;
        });
        current.swap(rooms[last_member].series);  // where the next stage starts
        for (int k = 0; k < in_stage; ++k) take(first + k + 1, fits[k]);
    }
    ran1_resume(ran1_after(start, static_cast<uint64_t>(count) * un));
}

}  // namespace tambrix
