// tambrix run in-process: the results file and the pictures against a dialogue run typed by
// hand with the same answers, the lines on standard output, and every argument it refuses.
#include "app/run_command.h"
#include "app/scripted_run.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/run_driver.h"
#include "frontends/headless/headless.h"
#include "pc/bios_keyboard.h"
#include "plots/plot_pause.h"
#include "stats/permutation.h"
#include "stats/series_store.h"
#include "tests/app/captured_output.h"
#include "tests/support/fresh_program.h"
#include "tests/support/run_to_exit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unwritable_dir.h"

namespace tambrix {
namespace {

namespace fs = std::filesystem;

// PC keyboard words: the scan code in the high byte and the ASCII character in the low byte, so
// key_g is scan code 0x22 with 0x67, the letter g.
constexpr uint16_t key_g = 0x2267, key_b = 0x3062, key_n = 0x316E, key_y = 0x1579, key_o = 0x186F,
                   key_space = 0x3920, key_0 = 0x0B30, key_1 = 0x0231;

// What run_command writes, and its exit code.
Outcome run_in_process(const std::vector<std::string>& args) {
    return capture_output(
        [&](std::FILE* out, std::FILE* err) { return run_command(args, out, err); });
}

// A series of n values that hangs together from one value to the next, so its best weight is
// neither 0 nor 1 and the permutations spread over the grid.
std::string drifting_series(int n, unsigned seed) {
    std::string text;
    double level = 50.0;
    unsigned state = seed;
    // Each step lies in -1 to 1, from a remainder of 0 to 2000. The level keeps 0.8 of its
    // distance from 50 and moves by at most 3, so it stays within 15 of 50. Unsigned arithmetic
    // wraps by definition, so one seed gives the same series on each run.
    for (int i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        const double step = static_cast<double>((state >> 16) % 2001) / 1000.0 - 1.0;
        level = 0.8 * level + 0.2 * 50.0 + 3.0 * step;
        char line[32];
        std::snprintf(line, sizeof line, "%.3f\n", level);
        text += line;
    }
    // The q line ends the data, as in the history files written by hand below.
    return text + "q\n";
}

// Ten values with sum 39, smallest 1 and largest 9; the summary and JSON tests rely on these
// figures.
const char* const ten_values = "3\n1\n4\n1\n5\n9\n2\n6\n5\n3\nq\n";

// A PNG read back with libpng: its size and its colour indices.
struct Picture {
    // The pixels lie row by row from the top, width bytes to a row. The flag ok turns true just
    // after the whole image has been read, so callers check it before they use the rest.
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> pixels;
    bool ok = false;
};

// Reads from memory: libpng asks the callback for bytes, and the callback copies them from the
// string and moves its position on.
Picture read_png(const std::string& bytes) {
    struct Source {
        const std::string* bytes;
        std::size_t at;
    } source{&bytes, 0};
    Picture p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // setjmp returns 0 on the direct call. A libpng error jumps back here with another value,
    // which skips the block and leaves ok false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, [](png_structp s, png_bytep data, png_size_t length) {
            auto* src = static_cast<Source*>(png_get_io_ptr(s));
            // A truncated file becomes a libpng error instead of a read past the end of the
            // string.
            if (src->at + length > src->bytes->size()) png_error(s, "short");
            std::memcpy(data, src->bytes->data() + src->at, length);
            src->at += length;
        });
        png_read_info(png, info);
        // Without it, an image of fewer than 8 bits a pixel would put several pixels into one
        // byte, and colours_in would count mixed values as colours.
        png_set_packing(png);  // one byte a pixel
        p.width = png_get_image_width(png, info);
        p.height = png_get_image_height(png, info);
        p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
        // The row pointers point into pixels, so it must have its full size before they are taken;
        // a later resize could move the storage.
        for (png_uint_32 y = 0; y < p.height; ++y) rows.push_back(&p.pixels[y * p.width]);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        p.ok = true;
    }
    // Reached after success and after an error alike, so the libpng structures are freed on both
    // paths.
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

std::set<int> colours_in(const Picture& p) { return {p.pixels.begin(), p.pixels.end()}; }

// The directory's entries, to see that a refused run left nothing.
std::set<std::string> entries(const fs::path& dir) {
    // Names alone, and not those inside subdirectories, so tests that care about the pictures list
    // that directory separately.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The start-up count and the seed stay text because their length matters to the dialogue: "0000"
// and "0" are the same number but need different keys.
struct Answers {
    std::string startup, seed;
    int permutations;
    bool pictures;
    int show_all_plots = 0;  // the hand-typed run's choice while it runs without pausing
};

// The frequency table of a results file: its rows, and the weight of its was-the-best line.
struct Table {
    std::vector<std::pair<double, int>> rows;
    // Stays at -1 when the results have no was-the-best line; a true weight is never negative, so
    // a caller can tell the two apart.
    double observed = -1.0;
    int total() const {
        int n = 0;
        for (const auto& r : rows) n += r.second;
        return n;
    }
};

Table table_of(const std::string& saved) {
    Table t;
    const std::string heading = "\nWeight, Frequency, and Cumulative Percent...\n";
    std::size_t at = saved.find(heading);
    // Without the heading the result has no rows and an observed weight of -1, which the checks on
    // totals and weights then report.
    if (at == std::string::npos) return t;
    at += heading.size();
    while (at < saved.size()) {
        std::size_t end = saved.find('\n', at);
        // A last line without a newline is still read; at then becomes one past the size and the
        // loop ends.
        if (end == std::string::npos) end = saved.size();
        const std::string line = saved.substr(at, end - at);
        double w = 0.0, pct = 0.0;
        int f = 0;
        // A table row holds three numbers. The was-the-best line starts with a number too, but the
        // scan stops at the word after it, returns 1, and so the line falls through to the next
        // branch.
        if (std::sscanf(line.c_str(), "%lf %d %lf", &w, &f, &pct) == 3) {
            t.rows.emplace_back(w, f);
        } else if (line.find(" was the Best EWMA Weight for the observed series.") !=
                   std::string::npos) {
            t.observed = std::atof(line.c_str());
        }
        at = end + 1;
    }
    return t;
}

// Gives each run a program at its start state, a working directory of its own and a TMPDIR inside
// it. Tests that loop over cases call SetUp again themselves, and some call TearDown too, so both
// must bear being repeated.
class RunCommand : public FreshProgram {
protected:
    // The caller's TMPDIR is noted here and not in SetUp, since a second SetUp in one test would
    // find the fixture's own value and take that for the original.
    RunCommand() {
        const char* old = std::getenv("TMPDIR");
        // Kept apart from the text so that an unset variable is put back as unset and not as an
        // empty string.
        had_tmpdir = old != nullptr;
        if (had_tmpdir) old_tmpdir = old;
    }
    void SetUp() override {
        FreshProgram::SetUp();
        // The old TMPDIR comes back first, so that nothing making the next directory finds it
        // still naming a folder of the previous one.
        restore_tmpdir();
        dir.reset();  // back in the first directory before the next is made
        dir = std::make_unique<TempDir>();
        // The run's private directories go here, where the test can see what is left.
        fs::create_directory(dir->path() / "tmp");
        setenv("TMPDIR", (dir->path() / "tmp").c_str(), 1);
    }
    void TearDown() override {
        restore_tmpdir();
        run_state_reset();
        // Leaves the pointer null, so a further TearDown from the test framework after a loop has
        // nothing left to release.
        dir.reset();
    }
    void restore_tmpdir() const {
        if (had_tmpdir) {
            setenv("TMPDIR", old_tmpdir.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    // Looks just for names with the run's own prefix, so other temporary files in that directory
    // do not count against it.
    bool private_dirs_gone() const {
        for (const std::string& name : entries(dir->path() / "tmp")) {
            if (name.rfind("tambrix-run-", 0) == 0) return false;
        }
        return true;
    }

    static std::vector<std::string> args_for(const std::string& history, const Answers& a,
                                             const std::string& results) {
        // Since --quiet is among them, callers can expect an empty standard output. The pictures
        // go to a directory named "pictures" in the working directory.
        std::vector<std::string> args = {
            "--history=" + history, "--startup=" + a.startup,
            "--seed=" + a.seed,     "--permutations=" + std::to_string(a.permutations),
            "--results=" + results, "--quiet"};
        if (a.pictures) args.push_back("--pictures=pictures");
        return args;
    }

    // The same answers typed into the dialogue by hand, with the history file beside it: the
    // batch list's one file, the names it offers, the start-up count, the two plots (printed
    // with O) or not, the seed, then the permutations: the first in pause mode, all but the
    // last without pausing, the last in pause mode again.
    static void type_dialogue(const Answers& a) {
        HeadlessFrontend& f = headless_frontend();
        f.type_keys({key_g, key_b, key_enter, key_enter, key_space});
        f.type_key(key_space);  // after the summary
        // An answer of four digits goes in without Enter: "9999" is typed bare, "3" is followed by
        // one. An Enter too many would be left over for the next question.
        f.type_text((a.startup + (a.startup.size() < 4 ? "\r" : "")).c_str());
        for (int plot = 0; plot < 2; ++plot) {
            if (a.pictures) {
                f.type_keys({key_y, key_o});
                f.quiet_polls(1);  // the pause's look for keys typed meanwhile
            } else {
                f.type_key(key_n);
            }
        }
        f.type_key(key_enter);  // simulate
        // The same rule with six digits: "123456" stands alone and "65543" needs Enter.
        f.type_text((a.seed + (a.seed.size() < 6 ? "\r" : "")).c_str());
        const int n = a.permutations;
        f.type_keys({key_n, key_n});
        // One permutation is the pausing one alone, so zero more are asked for and the run is
        // stopped. Two are both done in pause mode, with a key to go on in between. From three on
        // there is a stretch without pausing.
        if (n == 1) {
            f.type_text("0\r");
            stop_and_view_histogram(a);
            return;
        }
        if (n == 2) {
            f.type_text("0\r");
            f.type_key(key_n);  // go on
            f.quiet_polls(2);
            f.type_keys({key_n, key_n});
            f.type_text("0\r");
            stop_and_view_histogram(a);
            return;
        }
        // The first and the last permutation pause, which leaves n - 2 for the stretch between
        // them: 500 is made up of 1, 498 and 1.
        f.type_text((std::to_string(n - 2) + "\r").c_str());
        f.type_key(a.show_all_plots ? key_1 : key_0);
        // The answers are captured by value because this function returns before the keys are
        // wanted; the callback runs later, while the dialogue is going.
        after_nopause([a] {
            headless_frontend().type_keys({key_n, key_n});
            headless_frontend().type_text("0\r");
            stop_and_view_histogram(a);
        });
    }
    static void stop_and_view_histogram(const Answers& a) {
        HeadlessFrontend& f = headless_frontend();
        f.type_keys({key_enter, key_space});
        f.type_key(a.pictures ? key_o : key_enter);
        f.quiet_polls(1);
    }
    // Keys typed while permutations run without pausing would be taken by them.
    static void after_nopause(std::function<void()> rest) {
        // The check runs as a queued step of the front end. While interactive is not 1, it queues
        // one quiet poll and then itself again, which lets the program run on between two looks;
        // once it is 1, the remaining keys are queued.
        headless_frontend().then([rest] {
            if (series_store.interactive == 1) {
                rest();
                return;
            }
            headless_frontend().quiet_polls(1);
            after_nopause(rest);
        });
    }
    static int run_dialogue() {
        // The program's exit is turned into an exception, so it ends the dialogue and not the test
        // process.
        run_exit = end_by_throwing;
        // If the dialogue asks for more keys than were typed, it ends with -2 instead of waiting,
        // a code that cannot pass for the 0 of a normal end.
        headless_frontend().on_exhausted = [] { throw RunEnded{-2}; };
        return run_to_exit();
    }

    std::unique_ptr<TempDir> dir;
    std::string old_tmpdir;
    bool had_tmpdir = false;
};

TEST_F(RunCommand, WritesTheResultsFileAndPicturesOfADialogueRunWithTheSameAnswers) {
    struct Case {
        const char* history;  // its name; an 8.3 name is kept as it is
        std::string series;
        Answers answers;
    };
    // The counts 1, 2 and 3 reach the three branches of type_dialogue, and one case shows the
    // plots during the stretch without pausing. Seeds beyond 16 bits go by the rule of seed_word:
    // 65543 leaves 7 in its low word and so becomes -7.
    const Case cases[] = {
        {"walk.hst", drifting_series(500, 1), {"3", "7", 500, false}},
        {"walk.hst", drifting_series(500, 2), {"0", "123456", 40, true}},
        {"Ten.hst", ten_values, {"2", "65543", 1, true}},
        {"ten.hst", ten_values, {"9999", "1", 2, false}},  // 9999 cut to n/2 = 5
        {"short.hst", drifting_series(37, 3), {"0000", "999999", 3, false}},
        {"short.hst", drifting_series(37, 4), {"1", "40000", 25, false, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.history) + " seed " + c.answers.seed + ", " +
                     std::to_string(c.answers.permutations) + " permutations");
        // Each case needs a directory and program state of its own, beyond what the framework set
        // up before the test began.
        SetUp();
        const fs::path home = fs::current_path();
        TempDir::write(c.history, c.series);
        fs::create_directory("pictures");
        const Outcome o = run_in_process(args_for(c.history, c.answers, "out.sav"));
        ASSERT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, "");  // --quiet
        EXPECT_TRUE(private_dirs_gone());
        const std::string results = TempDir::read("out.sav");
        std::string pictures[3];
        const char* names[] = {"lof.png", "data.png", "histogram.png"};
        // In the cases without pictures these files do not exist and the text is expected to be
        // empty, which the else branch below checks.
        for (int i = 0; i < 3; ++i)
            pictures[i] = TempDir::read("pictures/" + std::string(names[i]));
        EXPECT_EQ(fs::current_path(), home);

        // The dialogue, from program start, in a directory of its own.
        FreshProgram::SetUp();
        fs::create_directory("by-hand");
        fs::current_path("by-hand");
        TempDir::write(c.history, c.series);
        type_dialogue(c.answers);
        ASSERT_EQ(run_dialogue(), 0);
        // Cuts the four characters of ".hst", so Ten.hst is compared with Ten.sav, its case kept.
        const std::string stem = std::string(c.history).substr(0, std::strlen(c.history) - 4);
        EXPECT_EQ(results, TempDir::read(stem + ".sav"));
        EXPECT_EQ(results.rfind(
                      "TAMBRIX Detailed Results...input from " + std::string(c.history) + "\n", 0),
                  0u);
        if (c.answers.pictures) {
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(names[i]);
                char screen[32];
                // Screens are numbered from 1 in the order of printing: the two plots, then the
                // histogram, which is also the order of names.
                std::snprintf(screen, sizeof screen, "tambrix-screen-%03d.png", i + 1);
                EXPECT_EQ(pictures[i], TempDir::read(screen));  // byte for byte
                const Picture p = read_png(pictures[i]);
                ASSERT_TRUE(p.ok);
                EXPECT_EQ(p.width, 640u);
                EXPECT_EQ(p.height, 480u);
                // Frame red, curves or bars cyan, reference lines green, title grey.
                EXPECT_EQ(colours_in(p), (std::set<int>{0, 2, 3, 4, 7}));
            }
            // Three copies of one picture would pass the size and colour checks, so neighbours are
            // also compared with each other.
            EXPECT_NE(pictures[0], pictures[1]);
            EXPECT_NE(pictures[1], pictures[2]);
        } else {
            for (const std::string& p : pictures) EXPECT_EQ(p, "");
            EXPECT_FALSE(TempDir::exists("tambrix-screen-001.png"));
        }
        // The by-hand directory lies inside the one that TearDown gives up, so the test steps out
        // of it first.
        fs::current_path(home);
        TearDown();
    }
}

TEST_F(RunCommand, PrintsTheSummaryTheObservedWeightAndItsPValue) {
    TempDir::write("ten.hst", ten_values);
    const Outcome o = run_in_process(
        {"--history=ten.hst", "--startup=2", "--seed=7", "--permutations=20", "--results=ten.sav"});
    ASSERT_EQ(o.code, 0) << o.err;
    // The p-value from the frequency table of the file: the rows at or above the observed
    // weight, over all the series tallied.
    const Table table = table_of(TempDir::read("ten.sav"));
    const double observed = table.observed;
    // Catches the -1 of a table without an observed weight before it is used as a threshold.
    ASSERT_GE(observed, 0.0);
    int at_least = 0;
    for (const auto& [w, f] : table.rows) {
        // Grid weights lie 0.01 apart, so a margin of 1e-9 takes in the observed weight's own row
        // and cannot reach the row below it.
        if (w >= observed - 1e-9) at_least += f;
    }
    const int all = table.total();
    // The observed series is tallied along with its 20 permutations. It counts towards its own
    // p-value, which therefore cannot fall below 1/21.
    EXPECT_EQ(all, 21);
    // The fixed figures follow from ten_values: 39 over 10 is a mean of 3.90, and squared
    // deviations of 54.9 over 9 give 6.1, whose root is 2.47. The typed seed 7 is shown as -7.
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "summary: 10 observations, smallest 1.000000, largest 9.000000, mean 3.90, "
                  "standard deviation 2.47, 2 start-up observations\n"
                  "observed weight: %4.2f\n"
                  "p-value: %.6f (%d of 21 tallied series have a best weight of %4.2f or more; "
                  "seed -7)\n",
                  observed, at_least / 21.0, at_least, observed);
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(o.err, "");
}

TEST_F(RunCommand, SeedZeroTakesTheClockAndStartUpIsCutToHalfTheSeries) {
    TempDir::write("ten.hst", ten_values);
    // The run reads the clock somewhere between the two readings, so the seed made from either of
    // them is accepted.
    const std::time_t before = std::time(nullptr);
    const Outcome o = run_in_process({"--history=ten.hst", "--startup=9999", "--seed=0",
                                      "--permutations=3", "--results=ten.sav"});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string saved = TempDir::read("ten.sav");
    // A start-up count of 9999 is cut to half of the ten values, 5, and the fit is then judged on
    // observations 6 to 10.
    EXPECT_NE(saved.find("\nNumber of Start-Up Observations = 5.\nLack-of-Fit will be computed "
                         "only for observations 6 to 10.\n"),
              std::string::npos);
    bool clock_seed_shown = false;
    for (std::time_t t : {before, after}) {
        const std::string seed = std::to_string(clock_seed_from(t));
        // The same seed must stand in the results file and on standard output, so both are looked
        // for with one candidate.
        if (saved.find("\nStart-Up Seed = " + seed + ".\n") != std::string::npos &&
            o.out.find("; seed " + seed + ")\n") != std::string::npos) {
            clock_seed_shown = true;
        }
    }
    EXPECT_TRUE(clock_seed_shown) << saved;
}

TEST_F(RunCommand, TheMostPermutationsOneRunTalliesEndWithoutTheStopQuestion) {
    TempDir::write("four.hst", "1\n3\n2\n5\nq\n");
    const Outcome o = run_in_process({"--history=four.hst", "--startup=0", "--seed=3",
                                      "--permutations=32766", "--results=four.sav", "--quiet"});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string saved = TempDir::read("four.sav");
    // The last permutation is 32766 and no further one is begun. With the observed series the
    // table then holds 32767 entries, the largest value an int16_t can take.
    EXPECT_NE(saved.find("\nIteration 32766; "), std::string::npos);
    EXPECT_EQ(saved.find("\nIteration 32767; "), std::string::npos);
    const int all = table_of(saved).total();
    EXPECT_EQ(all, 32767);
}

TEST_F(RunCommand, NamesTheSeriesAsTheDialogueCutsATypedName) {
    struct Case {
        const char* file;
        const char* named;  // in the results file's first line
    };
    // The name is cut at the first dot or space and then to eight characters, and gets .hst. An
    // empty stem, as in ".hidden", becomes tambrix. Replacement goes byte by byte: the accented
    // letter takes two bytes in UTF-8 and so gives two underscores, which makes d__nisch just
    // eight long.
    const Case cases[] = {
        {"averylongname.hst", "averylon.hst"},
        {"my series.data", "my.hst"},
        {"values", "values.hst"},
        {".hidden", "tambrix.hst"},
        {"d\xC3\xA4nisch.txt", "d__nisch.hst"},  // only what a DOS name may hold
        {"a+b=c.hst", "a+b=c.hst"},              // as the list shows it
        {"a:b\\c.hst", "a_b_c.hst"},             // no separator of a DOS path
        {"ESCKEY.hst", "ESCKEY_.hst"},           // the list's answer for Escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        TempDir::write(c.file, ten_values);
        const Outcome o = run_in_process({std::string("--history=") + c.file, "--startup=0",
                                          "--seed=1", "--permutations=1", "--results=r.sav"});
        ASSERT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(TempDir::read("r.sav").rfind(
                      std::string("TAMBRIX Detailed Results...input from ") + c.named + "\n", 0),
                  0u);
        TearDown();
    }
}

TEST_F(RunCommand, RefusesEveryBadArgumentInOneLineAndWritesNothing) {
    TempDir::write("ten.hst", ten_values);
    // The deviation of 5, 5.001 and 5 is about 0.00058, printed as 0.0006: the values do differ,
    // but too little to go on.
    TempDir::write("flat.hst", "5\n5.001\n5\nq\n");
    TempDir::write("one.hst", "5\nq\n");
    TempDir::write("words.hst", "five\nsix\nq\n");
    // One line of 16777217 digits, one byte more than 16 MiB, with neither newline nor q. It must
    // come back as a single skipped line, quoted by its first 40 characters.
    TempDir::write("huge.hst", std::string((16 << 20) + 1, '1'));
    TempDir::write("old.sav", "kept");
    fs::create_directory("pictures");
    TempDir::write("pictures/data.png", "kept");
    const std::vector<std::string> good = {"--history=ten.hst", "--startup=0", "--seed=7",
                                           "--permutations=5", "--results=new.sav"};
    // The good arguments with one changed or added.
    auto with = [&good](const std::string& arg) {
        std::vector<std::string> args = good;
        // For an argument without "=", find gives npos and the name is the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        bool replaced = false;
        for (std::string& a : args) {
            // The "=" is part of the comparison, so an option is replaced just by its exact name.
            // An argument that matches none of the good ones, such as --threads=0, is added at the
            // end.
            if (a.compare(0, name.size() + 1, name + "=") == 0) {
                a = arg;
                replaced = true;
            }
        }
        if (!replaced) args.push_back(arg);
        return args;
    };
    auto without = [&good](const std::string& name) {
        std::vector<std::string> args;
        for (const std::string& a : good) {
            // A bare prefix is enough here, because no option name in the good list begins with
            // another one's.
            if (a.compare(0, name.size(), name) != 0) args.push_back(a);
        }
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        std::string err;
        std::string skipped = "";  // the lines that name skipped lines of the history
    };
    // Limits are tried one step outside, such as 32767 permutations, 1025 threads or a start-up
    // count of 10000. The form matters as well as the value: 00001 is refused for its five digits
    // and +7 for its sign.
    const Case cases[] = {
        {without("--history"), "--history=SERIES.hst is missing"},
        {without("--startup"), "--startup=K is missing"},
        {without("--seed"), "--seed=S is missing"},
        {without("--permutations"), "--permutations=N is missing"},
        {without("--results"), "--results=OUT.sav is missing"},
        {with("--bogus"), "unknown option '--bogus'"},
        {with("-q"), "unexpected argument '-q'"},
        {with("extra"), "unexpected argument 'extra'"},
        {with("--quiet=yes"), "option '--quiet' takes no value"},
        {{"--history=ten.hst", "--startup=0", "--seed=7", "--seed=8", "--permutations=5",
          "--results=new.sav"},
         "option '--seed' is given twice"},
        {{"--startup=0", "--seed=7", "--permutations=5", "--results=new.sav", "--history"},
         "option '--history' needs a value: --history=SERIES.hst"},
        {with("--startup=10000"),
         "--startup: '10000' is not a number of start-up observations: 0 to 9999, in at most 4 "
         "digits"},
        {with("--startup=00001"),
         "--startup: '00001' is not a number of start-up observations: 0 to 9999, in at most 4 "
         "digits"},
        {with("--startup=-1"),
         "--startup: '-1' is not a number of start-up observations: 0 to 9999, in at most 4 "
         "digits"},
        {with("--startup="),
         "--startup: '' is not a number of start-up observations: 0 to 9999, in at most 4 "
         "digits"},
        {with("--seed=1000000"),
         "--seed: '1000000' is not a seed: 0 to 999999, in at most 6 digits (0 takes the clock)"},
        {with("--seed=+7"),
         "--seed: '+7' is not a seed: 0 to 999999, in at most 6 digits (0 takes the clock)"},
        {with("--permutations=0"),
         "--permutations: '0' is not a number of permutations from 1 to 32766"},
        {with("--permutations=32767"),
         "--permutations: '32767' is not a number of permutations from 1 to 32766"},
        {with("--permutations=1e3"),
         "--permutations: '1e3' is not a number of permutations from 1 to 32766"},
        {with("--history=none.hst"), "cannot read 'none.hst': No such file or directory"},
        {with("--history=pictures"), "'pictures' is a directory, not a regular file"},
        {with("--history=huge.hst"),
         "'huge.hst' holds too few observations: 0 read, at least 2 are needed",
         "huge.hst:1: '" + std::string(40, '1') + "...' is beyond 1e100 in magnitude; skipped\n"},
        {with("--history="), "--history: no file given"},
        {with("--history=one.hst"),
         "'one.hst' holds too few observations: 1 read, at least 2 "
         "are needed"},
        {with("--history=words.hst"),
         "'words.hst' holds too few observations: 0 read, at "
         "least 2 are needed",
         "words.hst:1: 'five' is not a value; skipped\nwords.hst:2: 'six' is not a value; "
         "skipped\n"},
        {with("--history=flat.hst"),
         "'flat.hst': the variance of the data is too small to "
         "continue (standard deviation 0.0006)"},
        {with("--results=old.sav"), "'old.sav' exists: give --force to replace it"},
        {with("--results=pictures"), "'pictures' is a directory, not a regular file"},
        {with("--results=nowhere/new.sav"),
         "cannot write 'nowhere/new.sav': No such file or directory"},
        {with("--pictures=ten.hst/sub"), "--pictures: cannot make 'ten.hst/sub': Not a directory"},
        // A directory made for the pictures goes again with the run that fails.
        {{"--history=one.hst", "--startup=0", "--seed=7", "--permutations=5", "--results=new.sav",
          "--pictures=made/twice"},
         "'one.hst' holds too few observations: 1 read, at least 2 are needed"},
        {with("--threads=0"), "--threads: '0' is not a number of threads from 1 to 1024"},
        {with("--threads=1025"), "--threads: '1025' is not a number of threads from 1 to 1024"},
        {with("--pictures=ten.hst"), "--pictures: 'ten.hst' is not a directory"},
        {with("--pictures=pictures"), "'pictures/data.png' exists: give --force to replace it"},
        {{"--history=ten.hst", "--startup=0", "--seed=7", "--permutations=5",
          "--results=pictures/lof.png", "--pictures=pictures", "--force"},
         "--results and --pictures both name 'pictures/lof.png'"},
    };
    // Taken once the input files are in place. A file left by one case would therefore fail that
    // case and those after it.
    const std::set<std::string> before = entries(".");
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        // The qualified call resets the program alone. The fixture's own SetUp would also move to
        // a new directory, without the files written above.
        FreshProgram::SetUp();
        const Outcome o = run_in_process(c.args);
        EXPECT_EQ(o.code, 1);
        // Messages about skipped lines come first and carry the file and line number in place of
        // the command's name; the refusal itself is the last line.
        EXPECT_EQ(o.err, c.skipped + "tambrix run: " + c.err + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(entries("."), before);
        EXPECT_EQ(entries("pictures"), std::set<std::string>{"data.png"});
        EXPECT_EQ(TempDir::read("old.sav"), "kept");
        EXPECT_TRUE(private_dirs_gone());
    }
}

TEST_F(RunCommand, AFileThatCannotBeWrittenLeavesNoneOfThem) {
    const UnwritableDir unwritable;
    // An empty path means that no directory here turns files away, and then there is nothing to
    // test.
    if (unwritable.path().empty()) GTEST_SKIP() << "no directory here refuses files";
    TempDir::write("ten.hst", ten_values);
    const std::string refusing = unwritable.path().string();
    const Outcome o =
        run_in_process({"--history=ten.hst", "--startup=0", "--seed=7", "--permutations=5",
                        "--results=new.sav", "--pictures=" + refusing});
    EXPECT_EQ(o.code, 1);
    // The reason after the colon comes from the system and can differ, so just the beginning is
    // compared; the count below makes sure it is one line.
    EXPECT_EQ(o.err.rfind("tambrix run: cannot write '" + refusing + "/lof.png': ", 0), 0u)
        << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
    // It was a picture that failed, yet new.sav must be absent too: the files of a run appear
    // together or not at all.
    EXPECT_EQ(entries("."), (std::set<std::string>{"ten.hst", "tmp"}));
    EXPECT_TRUE(private_dirs_gone());
}

TEST_F(RunCommand, ForceReplacesTheResultsAndThePictures) {
    TempDir::write("ten.hst", ten_values);
    TempDir::write("old.sav", "kept");
    fs::create_directory("pictures");
    TempDir::write("pictures/data.png", "kept");
    const Outcome o =
        run_in_process({"--history=ten.hst", "--startup=0", "--seed=7", "--permutations=5",
                        "--results=old.sav", "--pictures=pictures", "--force", "--quiet"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(TempDir::read("old.sav").rfind("TAMBRIX Detailed Results...input from ten.hst", 0),
              0u);
    // The first bytes of the PNG signature show that the old text is gone. The string is cut after
    // them, before the rest of the signature.
    EXPECT_EQ(TempDir::read("pictures/data.png").rfind("\x89PNG\r\n", 0), 0u);
    EXPECT_EQ(entries("pictures"), (std::set<std::string>{"data.png", "histogram.png", "lof.png"}));
    EXPECT_EQ(entries("."), (std::set<std::string>{"old.sav", "pictures", "ten.hst", "tmp"}));
}

// Only a regular file is read or replaced, even with --force: a device, a FIFO, a socket or a
// directory (or a link to one) is refused untouched, and a FIFO is never waited on.
TEST_F(RunCommand, RefusesEveryNameThatIsNoRegularFileEvenWithForce) {
    TempDir::write("ten.hst", ten_values);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "null"), 0);
    // A link is judged by what it leads to, so the message for this name speaks of a FIFO and not
    // of a link.
    ASSERT_EQ(symlink("pipe", "to-pipe"), 0);
    fs::create_directory("dir");
    fs::create_directory("pictures");
    // The pictures directory itself is in order here; it is one of the names to be written in it
    // that is taken by a FIFO.
    ASSERT_EQ(mkfifo("pictures/data.png", 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path field of a socket address is short, so a relative name is used, which fits however
    // long the temporary directory's path is.
    std::snprintf(address.sun_path, sizeof address.sun_path, "sock");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* option;
        const char* name;
        const char* kind;
    };
    const Case cases[] = {
        {"--results", "pipe", "a FIFO"},     {"--results", "null", "a character device"},
        {"--results", "to-pipe", "a FIFO"},  {"--results", "sock", "a socket"},
        {"--results", "dir", "a directory"}, {"--history", "pipe", "a FIFO"},
        {"--history", "to-pipe", "a FIFO"},  {"--history", "null", "a character device"},
        {"--history", "sock", "a socket"},   {"--pictures", "pictures", "a FIFO"},
    };
    const std::set<std::string> before = entries(".");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.name);
        FreshProgram::SetUp();
        // With --force in the list, a refusal cannot come from the file merely existing. Nobody
        // holds the other end of the FIFOs, so a run that opened one in the ordinary way would
        // block and the test would hang.
        std::vector<std::string> args = {"--history=ten.hst", "--startup=0",       "--seed=7",
                                         "--permutations=5",  "--results=new.sav", "--force"};
        const std::string option = c.option;
        if (option == "--pictures") {
            args.push_back("--pictures=pictures");
        } else {
            for (std::string& a : args) {
                if (a.rfind(option + "=", 0) == 0) a = option + "=" + c.name;
            }
        }
        const Outcome o = run_in_process(args);
        EXPECT_EQ(o.code, 1);
        // For the pictures the message names the file inside the directory, not the directory
        // given on the command line.
        const std::string shown = option == "--pictures" ? "pictures/data.png" : c.name;
        EXPECT_EQ(o.err, "tambrix run: '" + shown + "' is " + c.kind + ", not a regular file\n");
        EXPECT_EQ(entries("."), before);
        EXPECT_EQ(entries("pictures"), std::set<std::string>{"data.png"});
        // A forced run that had replaced one of these names would have left a regular file there,
        // which the list of names alone would not show.
        EXPECT_TRUE(fs::is_fifo("pipe"));
        EXPECT_TRUE(fs::is_fifo("pictures/data.png"));
        EXPECT_TRUE(fs::is_socket("sock"));
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        EXPECT_TRUE(private_dirs_gone());
    }
    close(sock);
}

TEST_F(RunCommand, HelpShowsTheOptions) {
    // Help comes before the checks: the named history does not exist and the other arguments are
    // missing, yet the exit code is 0.
    const Outcome o = run_in_process({"--history=x", "--help"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, run_usage_text());
    for (const char* option :
         {"--history=SERIES.hst", "--startup=K", "--seed=S", "--permutations=N",
          "--results=OUT.sav", "--pictures=DIR", "--quiet", "--force"}) {
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
    }
}

// The results file is the same on every number of threads, and the same as the dialogue's own
// run for a series the dialogue holds.
TEST_F(RunCommand, TheResultsAreTheSameOnEveryNumberOfThreads) {
    struct Case {
        std::string series;
        const char* startup;
        bool dialogue_too;
        int permutations = 150;
    };
    std::string ties;
    // Values 0 to 6 in turn over 400 lines, so 0 occurs 58 times and the others 57 times each: a
    // series full of equal observations.
    for (int i = 0; i < 400; ++i) ties += std::to_string(i % 7) + "\n";
    const Case cases[] = {
        {drifting_series(480, 8), "0", true},
        {ties + "q\n", "5", true},
        // Long enough for the run to take more than one thread.
        {drifting_series(5000, 9), "12", false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startup);
        SetUp();
        TempDir::write("s.hst", c.series);
        std::string first;
        for (const char* threads : {"1", "2", "3", "8", "31"}) {
            SCOPED_TRACE(threads);
            const std::string name = std::string("t") + threads + ".sav";
            const Outcome o = run_in_process(
                {"--history=s.hst", std::string("--startup=") + c.startup, "--seed=77",
                 "--permutations=" + std::to_string(c.permutations), "--results=" + name, "--quiet",
                 std::string("--threads=") + threads});
            ASSERT_EQ(o.code, 0) << o.err;
            const std::string saved = TempDir::read(name);
            // The file from one thread becomes the yardstick for the other thread counts, and
            // later for the dialogue.
            if (first.empty()) first = saved;
            EXPECT_EQ(saved, first);
        }
        // Files that all stopped early would still agree with each other, so the last iteration is
        // looked for as well.
        EXPECT_NE(first.find("\nIteration " + std::to_string(c.permutations) + "; "),
                  std::string::npos);
        if (c.dialogue_too) {
            // The dialogue itself, answered by the script, on the series it holds.
            FreshProgram::SetUp();
            ScriptedAnswers answers;
            // The dialogue gets the name without its extension, for the s.hst already in this
            // directory. The other answers repeat the command's arguments, seed 77 included.
            answers.history = "s";
            answers.startup_count = std::atoi(c.startup);
            answers.seed = 77;
            answers.permutations = c.permutations;
            testing::internal::CaptureStdout();
            const ScriptedRun dialogue = run_scripted_dialogue(answers);
            // Ends the capture and drops the text. It stands before the ASSERT, which may leave
            // the test and would otherwise leave standard output captured.
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(dialogue.end, ScriptedRun::End::done) << dialogue.problem;
            EXPECT_EQ(dialogue.results, first);
        }
    }
}

// A series longer than the dialogue holds is taken whole: n data lines, its own fit and table;
// the pictures, which show at most 500 values, are refused for it.
TEST_F(RunCommand, ALongSeriesIsTakenWhole) {
    TempDir::write("long.hst", drifting_series(1500, 4));
    const Outcome o = run_in_process({"--history=long.hst", "--startup=0", "--seed=5",
                                      "--permutations=40", "--results=long.sav"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out.rfind("summary: 1500 observations, ", 0), 0u) << o.out;
    const std::string saved = TempDir::read("long.sav");
    EXPECT_NE(saved.find("\nSample Size = 1500\n"), std::string::npos);
    const std::size_t data = saved.find("EWMA values...\n");
    const std::size_t seed = saved.find("\nStart-Up Seed = -5.");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(seed, std::string::npos);
    // The heading's own newline is counted, while that of the last data line, where the seed
    // line's match begins, is not. The two cancel out, so 1500 newlines mean 1500 data lines.
    EXPECT_EQ(std::count(saved.begin() + data, saved.begin() + seed, '\n'), 1500);
    EXPECT_EQ(table_of(saved).total(), 41);

    fs::create_directory("pictures");
    const Outcome p =
        run_in_process({"--history=long.hst", "--startup=0", "--seed=5", "--permutations=40",
                        "--results=other.sav", "--pictures=pictures"});
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.err,
              "tambrix run: --pictures: the plots show at most 500 values, and 'long.hst' holds "
              "1500\n");
    // The refusal must come before the results are written, not after a finished run.
    EXPECT_FALSE(fs::exists("other.sav"));
}

// Lines that are not values are named with their numbers and counted in the summary; the
// series is what is left, as the dialogue reads it.
TEST_F(RunCommand, SkippedLinesAreNamedAndCounted) {
    // Six values and six lines to skip. 1e999 does not fit a double and so is no value, while
    // -1e101 does fit but exceeds the limit of 1e100. The NA after q lies beyond the end of the
    // data and must not be reported or counted.
    TempDir::write("odd.hst", "3\nNA\n1\nnan\n4\ninf\n1e999\n5\nabc\n9\n-1e101\n2\nq\nNA\n");
    TempDir::write("plain.hst", "3\n1\n4\n5\n9\n2\nq\n");
    const std::vector<std::string> rest = {"--startup=0", "--seed=9", "--permutations=10"};
    auto args = [&rest](const std::string& history, const std::string& results) {
        std::vector<std::string> a = {"--history=" + history, "--results=" + results};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    };
    const Outcome odd = run_in_process(args("odd.hst", "odd.sav"));
    ASSERT_EQ(odd.code, 0) << odd.err;
    EXPECT_EQ(odd.err,
              "odd.hst:2: 'NA' is not a value; skipped\n"
              "odd.hst:4: 'nan' is not a value; skipped\n"
              "odd.hst:6: 'inf' is not a value; skipped\n"
              "odd.hst:7: '1e999' is not a value; skipped\n"
              "odd.hst:9: 'abc' is not a value; skipped\n"
              "odd.hst:11: '-1e101' is beyond 1e100 in magnitude; skipped\n");
    EXPECT_EQ(odd.out.rfind("summary: 6 observations (6 lines skipped), smallest 1.000000, ", 0),
              0u)
        << odd.out;
    const Outcome plain = run_in_process(args("plain.hst", "plain.sav"));
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.rfind("summary: 6 observations, smallest 1.000000, ", 0), 0u);
    std::string odd_saved = TempDir::read("odd.sav");
    const std::string plain_saved = TempDir::read("plain.sav");
    // The same series, named after another file.
    odd_saved.replace(odd_saved.find("odd.hst"), 7, "plain.hst");
    EXPECT_EQ(odd_saved, plain_saved);
}

// --json: one object with the listed keys, its figures those of the text lines and the file.
TEST_F(RunCommand, JsonGivesTheFiguresAsOneObject) {
    TempDir::write("ten.hst", ten_values);
    fs::create_directory("pictures");
    const std::vector<std::string> args = {"--history=ten.hst", "--startup=2", "--seed=7",
                                           "--permutations=20", "--results=ten.sav"};
    const Outcome text = run_in_process(args);
    ASSERT_EQ(text.code, 0) << text.err;
    std::vector<std::string> json_args = args;
    // Index 4 is the --results argument; a second file leaves the first for the comparison at the
    // end.
    json_args[4] = "--results=json.sav";
    json_args.push_back("--json");
    json_args.push_back("--pictures=pictures");
    const Outcome json = run_in_process(json_args);
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const std::string& j = json.out;
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(std::count(j.begin(), j.end(), '\n'), 1);
    const char* keys[] = {"\"n\": 10,",
                          "\"startup\": 2,",
                          "\"mean\": 3.9,",
                          "\"std_dev\": ",
                          "\"smallest\": 1,",
                          "\"largest\": 9,",
                          "\"observed_weight\": ",
                          "\"lack_of_fit\": ",
                          "\"seed\": -7,",
                          "\"permutations\": 20,",
                          "\"table\": [{\"weight\": 0.00,",
                          "\"p_value\": ",
                          "\"files\": [\"json.sav\", \"pictures/lof.png\", \"pictures/data.png\", "
                          "\"pictures/histogram.png\"]}"};
    std::size_t at = 0;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // Each search starts where the last key was found, so the keys must also stand in this
        // order. The last one includes the closing brackets, with the files in the order they are
        // listed.
        const std::size_t found = j.find(key, at);
        ASSERT_NE(found, std::string::npos) << j;
        at = found;
    }
    // The figures the text lines print.
    const Table table = table_of(TempDir::read("ten.sav"));
    char weight[32];
    std::snprintf(weight, sizeof weight, "\"observed_weight\": %4.2f,", table.observed);
    EXPECT_NE(j.find(weight), std::string::npos) << j;
    const std::size_t p = text.out.find("p-value: ");
    // The 9 and the 11 below are the lengths of the labels, quotes, colon and space included, so
    // the conversion starts at the figure itself.
    const double text_p = std::strtod(text.out.c_str() + p + 9, nullptr);
    const double json_p = std::strtod(j.c_str() + j.find("\"p_value\": ") + 11, nullptr);
    // The text shows six decimals, so rounding alone can part the two figures by up to 5e-7.
    EXPECT_NEAR(json_p, text_p, 5e-7);
    int rows = 0;
    // Counts the weight keys by searching again from one past the last match; their number must
    // equal that of the rows in the file.
    for (std::size_t r = 0; (r = j.find("{\"weight\": ", r)) != std::string::npos; ++r) ++rows;
    EXPECT_EQ(rows, static_cast<int>(table.rows.size()));
    // Asking for JSON and pictures changes nothing in the results file.
    EXPECT_EQ(TempDir::read("json.sav"), TempDir::read("ten.sav"));
}

}  // namespace
}  // namespace tambrix
