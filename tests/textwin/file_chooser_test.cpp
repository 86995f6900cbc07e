#include "textwin/file_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/dos_services.h"
#include "tests/support/fresh_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "textwin/screen.h"
#include "textwin/window.h"

namespace tambrix {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t key_ctrl_a = 0x1E01;

// Each test works in a fresh temporary directory and goes back afterwards.
class FileChooserTest : public FreshTextwin {
protected:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        fresh_screen();
    }
    void TearDown() override { dir_.reset(); }
    // Program-start state over a desk of distinct characters, with the run driver's shadow.
    void fresh_screen() {
        FreshTextwin::SetUp();
        dos_reset();
        fill_desk();
        desk_ = screen_cells();
        win_set_shadow(1, 8, 0, 0);
    }
    static void make_file(const std::string& name, const std::string& text) {
        std::ofstream(name) << text;
    }
    // Runs the chooser for an extension in an 80-byte buffer of its own, so that any write past
    // its end is caught.
    static std::string choose(const char* ext) {
        auto buffer = std::make_unique<char[]>(choose_file_buffer_bytes);
        std::snprintf(buffer.get(), choose_file_buffer_bytes, "%s", ext);
        choose_file(buffer.get());
        return buffer.get();
    }
    static std::string contents_of(const std::string& name) {
        std::FILE* f = dos_fopen(name.c_str(), "r");
        if (f == nullptr) return "(does not open)";
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    }
    static std::string dos_cwd() {
        std::string host = fs::current_path().string();
        std::replace(host.begin(), host.end(), '/', '\\');
        return host.substr(1);
    }
    std::unique_ptr<TempDir> dir_;
    ScreenCells desk_{};
};

// What the message row of the pop-up shows, border to border.
std::string message_row(const ScreenSnapshot& s) { return screen_text(s, 6, 23, 1, 45); }

TEST_F(FileChooserTest, OffersTheHistoryFilesInAPickListAndHandsBackTheChosenName) {
    for (const char* name :
         {"Tambrix.HST", "run2.hst", "verylongname.hst", "a.b.hst", ".hidden.hst", "notes.txt"}) {
        make_file(name, name);
    }
    fs::create_directory("dir.hst");
    fe().quiet_polls(1);
    fe().type_keys({key_down});
    fe().quiet_polls(1);
    fe().type_key(key_enter);
    EXPECT_EQ(choose("hst"), "run2");
    ASSERT_EQ(fe().waits.size(), 2u);
    // Names DOS cannot show are there by their aliases.
    EXPECT_EQ(screen_text(fe().waits[0], 7, 8, 6, 11),
              "╔FileNames╗\n"
              "║AB~1     ║\n"
              "║run2     ║\n"
              "║Tambrix  ║\n"
              "║VERYLO~1 ║\n"
              "╚═════════╝");
    const ScreenSnapshot& moved = fe().waits[1];
    EXPECT_EQ(moved.cells[(9 * 80 + 9) * 2 + 1], 0x07);  // the bar, on the second name
    EXPECT_EQ(moved.cells[(8 * 80 + 9) * 2 + 1], 0x70);
    EXPECT_EQ(moved.cells[(13 * 80 + 12) * 2 + 1], 0x08);  // the panel's shadow
    EXPECT_FALSE(moved.cursor_visible);
    EXPECT_EQ(screen_cells(), desk_);
    EXPECT_EQ(contents_of("run2.hst"), "run2.hst");
    EXPECT_EQ(contents_of("VERYLO~1.hst"), "verylongname.hst");
}

TEST_F(FileChooserTest, EveryOfferedNameOpensTheFileItStandsFor) {
    for (const char* name :
         {"Tambrix.HST", "run2.hst", "run2.HST", "Case.hst", "CASE.HST", "verylong.hst",
          "verylongname.hst", "a.b.hst", ".hidden.hst", "notes.txt", "b c.hst"}) {
        make_file(name, name);
    }
    fs::create_directory("dir.hst");
    // Of two names the same but for the case of the extension only one can be typed back: the
    // other is not offered.
    const std::vector<std::string> expected = {"a.b.hst",      "b c.hst",         "CASE.HST",
                                               "Case.hst",     "run2.hst",        "Tambrix.HST",
                                               "verylong.hst", "verylongname.hst"};
    std::vector<std::string> opened;
    for (std::size_t i = 0; i <= expected.size(); ++i) {
        SCOPED_TRACE(i);
        fresh_screen();
        for (std::size_t k = 0; k < i; ++k) fe().type_key(key_down);
        fe().type_key(key_enter);
        const std::string name = choose("hst");
        EXPECT_LE(name.size(), 8u);
        opened.push_back(contents_of(name + ".hst"));
    }
    // One Down past the last name wraps to the first.
    EXPECT_EQ(opened.back(), expected.front());
    opened.pop_back();
    EXPECT_EQ(opened, expected);
}

TEST_F(FileChooserTest, LeavingTheListWithoutAChoiceLeavesESCKEY) {
    make_file("run2.hst", "1\nq\n");
    make_file("Tambrix.hst", "2\nq\n");
    struct Case {
        const char* what;
        uint16_t key;
        int failures_after;
    };
    const Case cases[] = {
        {"Escape", key_esc, -1},
        {"a rejected control key", key_ctrl_a, -1},
        {"no memory for the pick list", key_enter, 2},  // after the names and their store
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_screen();
        fe().type_key(c.key);
        alloc_failures_after = c.failures_after;
        EXPECT_EQ(choose("hst"), "ESCKEY");
        EXPECT_EQ(screen_cells(), desk_);
    }
}

TEST_F(FileChooserTest, NoMatchingFileShowsTheSearchInAPopUpAndLeavesNotfound) {
    make_file("notes.txt", "x");
    make_file("results.sav", "x");
    fs::create_directory("dir.hst");
    fe().type_key(key_enter);
    EXPECT_EQ(choose("hst"), "notfound");
    ASSERT_EQ(fe().waits.size(), 1u);
    const ScreenSnapshot& box = fe().waits[0];
    const std::string pattern = "C:\\" + dos_cwd() + "\\*.hst";
    ASSERT_GT(pattern.size(), 15u);
    // The pattern does not fit beside the words: its head gives way, the mask stays.
    const std::string shown = "..." + pattern.substr(pattern.size() - 12);
    EXPECT_EQ(message_row(box), "║ No Files Found with .EXT = " + shown + "║");
    EXPECT_EQ(screen_text(box, 4, 23, 1, 2), "╔═");
    EXPECT_EQ(screen_text(box, 8, 66, 1, 2), "═╝");
    EXPECT_EQ(box.cells[(6 * 80 + 30) * 2 + 1], 0x47);
    EXPECT_EQ(screen_cells(), desk_);
}

TEST_F(FileChooserTest, AtTheRootTheWholePatternShows) {
    fs::current_path("/");
    DiskTransferArea dta{};
    if (dos_find_first("*.hst", 0, &dta) == 0) GTEST_SKIP() << "the root holds .hst files";
    fe().type_key(key_enter);
    EXPECT_EQ(choose("hst"), "notfound");
    EXPECT_EQ(message_row(fe().waits.at(0)), "║ No Files Found with .EXT = C:\\*.hst       ║");
}

TEST_F(FileChooserTest, ALongDirectoryNeverOverrunsTheBufferOrTheBox) {
    std::string deep;
    for (int i = 0; i < 5; ++i) deep += "a-rather-long-directory-name-" + std::to_string(i) + "/";
    fs::create_directories(deep);
    fs::current_path(deep);
    ASSERT_GT(fs::current_path().string().size(), 150u);

    fe().type_key(key_enter);
    EXPECT_EQ(choose("hst"), "notfound");
    const std::string row = message_row(fe().waits.at(0));
    EXPECT_EQ(row.rfind("║ No Files Found with .EXT = ...", 0), 0u) << row;
    EXPECT_EQ(row.substr(row.size() - std::strlen("\\*.hst║")), "\\*.hst║") << row;
    EXPECT_EQ(screen_cells(), desk_);

    // Files there are found in the real directory, offered and opened.
    make_file("deep.hst", "far down");
    fresh_screen();
    fe().type_key(key_enter);
    const std::string name = choose("hst");
    EXPECT_EQ(name, "deep");
    EXPECT_EQ(contents_of(name + ".hst"), "far down");
}

TEST_F(FileChooserTest, TwentyFiveFilesAreAllOfferedTenAtATime) {
    for (int i = 0; i < 25; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.sav", i);
        make_file(name, name);
    }
    fe().quiet_polls(1);
    fe().type_key(key_end);
    fe().quiet_polls(1);
    fe().type_key(key_enter);
    EXPECT_EQ(choose("sav"), "f24");
    ASSERT_EQ(fe().waits.size(), 2u);
    EXPECT_EQ(screen_text(fe().waits[0], 7, 8, 12, 11),
              "╔FileNames╗\n║f00      ║\n║f01      ║\n║f02      ║\n║f03      ║\n║f04      ║\n"
              "║f05      ║\n║f06      ║\n║f07      ║\n║f08      ║\n║f09      ║\n╚═════════╝");
    EXPECT_EQ(screen_text(fe().waits[1], 8, 9, 10, 3),
              "f15\nf16\nf17\nf18\nf19\nf20\nf21\nf22\nf23\nf24");
}

// However many files match, each can be reached, and the list pages through them as through
// any other.
TEST_F(FileChooserTest, TheLastOfManyFilesCanBeChosen) {
    for (int i = 0; i < 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "series_%03d.hst", i);  // long names: aliases
        make_file(name, name);
    }
    for (int i = 0; i < 15; ++i) fe().type_key(key_pgdn);
    fe().type_keys({key_up, key_enter});
    const std::string name = choose("hst");
    EXPECT_EQ(name, "SERI~149");  // the second-last alias
    EXPECT_EQ(contents_of(name + ".hst"), "series_148.hst");
    EXPECT_EQ(screen_cells(), desk_);
}

TEST_F(FileChooserTest, TwentyFilesPageOnceToTheEleventh) {
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.hst", i);
        make_file(name, name);
    }
    fe().type_key(key_pgdn);
    fe().quiet_polls(1);
    fe().type_key(key_enter);
    EXPECT_EQ(choose("hst"), "f10");
    EXPECT_EQ(screen_text(fe().waits.back(), 8, 9, 10, 3),
              "f10\nf11\nf12\nf13\nf14\nf15\nf16\nf17\nf18\nf19");
    EXPECT_EQ(screen_cells(), desk_);
}

// The pop-up's message row has room for 15 characters of pattern beside its words: exactly
// that many show whole, one more loses its head.
TEST(FitTail, APatternOfExactlyTheRoomShowsWhole) {
    struct Case {
        const char* text;
        std::size_t room;
        const char* shown;
    };
    const Case cases[] = {
        {"C:\\tbx123\\*.hst", 15, "C:\\tbx123\\*.hst"},
        {"C:\\tbx1234\\*.hst", 15, "...bx1234\\*.hst"},
        {"C:\\*.hst", 15, "C:\\*.hst"},
        {"abcdef", 3, "abc"},  // no room for the dots
    };
    for (const Case& c : cases) {
        char out[choose_file_buffer_bytes];
        fit_tail(c.text, c.room, out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
}

TEST_F(FileChooserTest, WithoutMemoryForTheNamesItSaysSoUntilAKeyAndKeepsThePattern) {
    make_file("run2.hst", "x");
    fe().type_key(key_enter);
    alloc_failures_after = 0;
    EXPECT_EQ(choose("hst"), "C:\\" + dos_cwd() + "\\*.hst");
    ASSERT_EQ(fe().waits.size(), 1u);
    EXPECT_EQ(screen_text(fe().waits[0], 10, 10, 1, 40),
              "Not enough memory to return 20 files !!!");
    EXPECT_EQ(fe().waits[0].cells[(10 * 80 + 10) * 2 + 1], 0x47);
    EXPECT_EQ(screen_cells(), desk_);
}

TEST_F(FileChooserTest, SystemServicesGiveDriveCAndTheCurrentDirectory) {
    EXPECT_EQ(sys_get_drive(), 2);
    char buffer[dos_cwd_buffer_bytes];
    EXPECT_EQ(sys_get_cwd(0, buffer), 0);
    EXPECT_EQ(std::string(buffer), dos_cwd());
    EXPECT_EQ(sys_get_cwd(2, buffer), dos_error_invalid_drive);  // B:
}

TEST_F(FileChooserTest, DirScanStopsAtItsLimitAndAtTheEndOfTheStore) {
    for (const char* name : {"a.hst", "b.hst", "c.hst"}) make_file(name, name);
    fs::create_directory("d.hst");
    char* names[3] = {};
    char store[64];
    EXPECT_EQ(dir_scan("*.hst", 2, names, store, sizeof store), 2);
    EXPECT_STREQ(names[0], "a.hst");
    EXPECT_STREQ(names[1], "b.hst");
    EXPECT_EQ(dir_scan("sub\\*.hst", 3, names, store, sizeof store), 0);
    // Each full path takes its length and a NUL: two fit in 30 bytes, the third does not.
    const std::string dir = "C:\\" + dos_cwd() + "\\";
    std::vector<char> small(2 * (dir.size() + 6) + 3);
    EXPECT_EQ(dir_scan((dir + "*.hst").c_str(), 3, names, small.data(), small.size()), 2);
    EXPECT_EQ(std::string(names[1]), dir + "b.hst");
}

}  // namespace
}  // namespace tambrix
