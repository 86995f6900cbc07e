#include "pc/dos_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/interrupt.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"

namespace tambrix {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary directory of its own and goes back afterwards.
class DosTest : public FreshPc {
protected:
    void SetUp() override {
        FreshPc::SetUp();
        dos_reset();
        dir_ = std::make_unique<TempDir>();
    }
    void TearDown() override {
        dir_.reset();
        dos_reset();
    }
    static void make_file(const std::string& name, const std::string& text = "x") {
        std::ofstream(name) << text;
    }
    static std::vector<std::string> names_here() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read_all(std::FILE* f) {
        if (f == nullptr) return "(cannot be opened)";
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
        std::fclose(f);
        return s;
    }
    // Every name a search for the pattern returns, through the typed services.
    static std::vector<std::string> find_all(const char* pattern, uint16_t attributes = 0) {
        std::vector<std::string> names;
        DiskTransferArea dta{};
        for (int e = dos_find_first(pattern, attributes, &dta); e == 0; e = dos_find_next(&dta)) {
            names.push_back(dta.name);
        }
        return names;
    }
    // The DOS form of the host directory: below the root, '\' between components.
    static std::string dos_form(std::string host) {
        std::replace(host.begin(), host.end(), '/', '\\');
        return host.substr(1);
    }
    std::unique_ptr<TempDir> dir_;
};

TEST_F(DosTest, SearchSeesOrdinaryFilesAndEveryLongNameByItsAlias) {
    for (const char* name :
         {"Tambrix.HST", "run2.hst", "verylongname.hst", "a.b.hst", ".hidden.hst", "b c.hst",
          "notes.txt", "toolong.hstx", "x+y.hst", "c:d.hst", "e\\f.hst", "backup.hst~"}) {
        make_file(name);
    }
    fs::create_directory("dir.hst");
    fs::create_directory("long directory.hst");
    ASSERT_EQ(mkfifo("pipe.hst", 0600), 0);
    fs::create_symlink("run2.hst", "link.hst");
    fs::create_symlink("nowhere", "broken.hst");

    // In name order regardless of case; a link to a file is a file. A DOS path separator in a
    // name becomes '_' in its alias, so that dos_fopen can open it again.
    const std::vector<std::string> files = {
        "AB~1.HST", "BC~1.HST",    "C_D~1.HST",    "E_F~1.HST",    "link.hst",
        "run2.hst", "Tambrix.HST", "TOOLON~1.HST", "VERYLO~1.HST", "x+y.hst"};
    EXPECT_EQ(find_all("*.hst"), files);
    EXPECT_EQ(find_all("*.hst", dos_attr_directory),
              (std::vector<std::string>{"AB~1.HST", "BC~1.HST", "C_D~1.HST", "dir.hst", "E_F~1.HST",
                                        "link.hst", "LONGDI~1.HST", "run2.hst", "Tambrix.HST",
                                        "TOOLON~1.HST", "VERYLO~1.HST", "x+y.hst"}));
    DiskTransferArea dta{};
    ASSERT_EQ(dos_find_first("*.hst", dos_attr_directory, &dta), 0);
    EXPECT_EQ(dta.attribute, dos_attr_archive);
    EXPECT_EQ(dta.size[0], 1);  // one byte long
    for (int e = 0; e == 0 && std::strcmp(dta.name, "dir.hst") != 0; e = dos_find_next(&dta)) {}
    EXPECT_EQ(dta.attribute, dos_attr_directory);
}

// An alias is the first six usable characters of the stem, '~' and the lowest number no other
// name of the directory holds, and the first three of the last extension; the same directory
// always gives the same aliases, and each opens its own file.
TEST_F(DosTest, EveryLongNameHasAStableAliasThatOpensIt) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> found;  // by "*.*", in name order
    };
    const Case cases[] = {
        {{"morley_k0.sav", "LakeHuron.hst"}, {"LAKEHU~1.HST", "MORLEY~1.SAV"}},
        {{"morley_k1.sav", "morley_k0.sav"}, {"MORLEY~1.SAV", "MORLEY~2.SAV"}},
        // an 8.3 name that looks like an alias keeps its number for itself
        {{"morley_k0.sav", "MORLEY~1.SAV"}, {"MORLEY~1.SAV", "MORLEY~2.SAV"}},
        {{"longnamefile", "x.y.z"}, {"LONGNA~1", "XY~1.Z"}},
        {{".lead", " blank.hst", "Z\xC3\xBCrich.hst"}, {"BLANK~1.HST", "Z__RIC~1.HST"}},
        {{"abcdefghij.sav~", "abcdefghij.sav"}, {"ABCDEF~1.SAV"}},  // no backups
        {{"seriesname01.hst", "seriesname02.hst", "seriesname03.hst", "seriesname04.hst",
          "seriesname05.hst", "seriesname06.hst", "seriesname07.hst", "seriesname08.hst",
          "seriesname09.hst", "seriesname10.hst"},
         {"SERIES~1.HST", "SERIES~2.HST", "SERIES~3.HST", "SERIES~4.HST", "SERIES~5.HST",
          "SERIES~6.HST", "SERIES~7.HST", "SERIES~8.HST", "SERIES~9.HST", "SERIE~10.HST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        dir_.reset();
        dir_ = std::make_unique<TempDir>();
        for (const std::string& f : c.files) make_file(f, f);
        EXPECT_EQ(find_all("*.*"), c.found);
        EXPECT_EQ(find_all("*.*"), c.found) << "the same again";
        for (const std::string& alias : c.found) {
            char host[80];
            ASSERT_EQ(dos_resolve_name(alias.c_str(), host, sizeof host), 0) << alias;
            std::string lower = alias;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
            EXPECT_EQ(read_all(dos_fopen(lower.c_str(), "r")), host) << "any case opens it";
        }
    }
}

TEST_F(DosTest, WritingThroughAnAliasReplacesTheLongNamedFile) {
    make_file("morley_k0.sav", "old");
    std::FILE* f = dos_fopen("MORLEY~1.SAV", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(names_here(), (std::vector<std::string>{"morley_k0.sav", "morley_k0.sav~"}));
    EXPECT_EQ(read_all(dos_fopen("morley~1.sav", "r")), "new");
    EXPECT_EQ(find_all("*.sav"), (std::vector<std::string>{"MORLEY~1.SAV"}));
    EXPECT_EQ(dos_fopen("MORLEY~2.SAV", "r"), nullptr);
}

TEST_F(DosTest, MaskMatchesStemAndWholeExtensionIgnoringCaseAsDosDoes) {
    for (const char* name : {"a.hst", "ab.HS", "abc", "abcdefgh.sav", "x.h", "Q.HST"})
        make_file(name);
    struct Case {
        const char* mask;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"*.hst", {"a.hst", "Q.HST"}},
        {"*.HST", {"a.hst", "Q.HST"}},
        {"*.hs", {"ab.HS"}},  // the whole extension, not its start
        {"*.h", {"x.h"}},
        {"*.hs?", {"a.hst", "ab.HS", "Q.HST"}},
        {"*", {"abc"}},  // no extension in the mask: names without one
        {"*.*", {"a.hst", "ab.HS", "abc", "abcdefgh.sav", "Q.HST", "x.h"}},
        {"a?.*", {"a.hst", "ab.HS"}},  // '?' also matches the padding
        {"????????.sav", {"abcdefgh.sav"}},
        {"q.hst", {"Q.HST"}},
        {"*.txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(find_all(c.mask), c.found);
    }
}

TEST_F(DosTest, SearchThroughRegistersFillsTheTransferAreaUntilNoMoreFiles) {
    make_file("one.hst", "12345");
    make_file("two.hst");
    DiskTransferArea dta{};
    const DosLoan dta_loan(&dta, sizeof dta);
    char pattern[] = "*.hst";
    const DosLoan pattern_loan(pattern, sizeof pattern);
    EXPECT_EQ(dos_call(dos_far_registers(0x1A, dta_loan.far())), 0);
    RegisterBlock in{}, out{};
    in.ah = 0x2F;
    dos_call(in, &out);
    EXPECT_EQ(out.es, dta_loan.far().segment);

    RegisterBlock first = dos_far_registers(0x4E, pattern_loan.far());
    EXPECT_EQ(dos_call(first), 0);
    EXPECT_STREQ(dta.name, "one.hst");
    EXPECT_EQ(dta.attribute, dos_attr_archive);
    EXPECT_EQ(dta.size[0], 5);
    RegisterBlock next{};
    next.ah = 0x4F;
    EXPECT_EQ(dos_call(next), 0);
    EXPECT_STREQ(dta.name, "two.hst");
    EXPECT_EQ(dos_call(next), dos_error_no_more_files);
    EXPECT_EQ(dos_call(next), dos_error_no_more_files);

    // A transfer area that no search filled, and a pattern with nothing to match.
    dta = DiskTransferArea{};
    EXPECT_EQ(dos_call(next), dos_error_no_more_files);
    char none[] = "*.sav";
    const DosLoan none_loan(none, sizeof none);
    EXPECT_EQ(dos_call(dos_far_registers(0x4E, none_loan.far())), dos_error_no_more_files);
    char elsewhere[] = "D:\\*.hst";
    const DosLoan elsewhere_loan(elsewhere, sizeof elsewhere);
    EXPECT_EQ(dos_call(dos_far_registers(0x4E, elsewhere_loan.far())), dos_error_path_not_found);
}

TEST_F(DosTest, ServicesReachOnlyLentMemoryAndOnlyWithinItsSize) {
    make_file("one.hst");
    char pattern[] = "*.hst";
    // A pattern whose loan ends before its NUL is not read beyond the loan.
    const DosLoan short_loan(pattern, 3);
    EXPECT_EQ(dos_call(dos_far_registers(0x4E, short_loan.far())), dos_error_path_not_found);
    // A transfer area at a pointer nobody lent.
    EXPECT_EQ(dos_call(dos_far_registers(0x1A, {0x9700, 0})), 0);
    const DosLoan loan(pattern, sizeof pattern);
    EXPECT_EQ(dos_call(dos_far_registers(0x4E, loan.far())), dos_error_bad_address);
    // The current directory needs its 64 bytes.
    char small[10] = {};
    const DosLoan small_loan(small, sizeof small);
    RegisterBlock in{};
    in.ah = 0x47;
    in.ds = small_loan.far().segment;
    EXPECT_EQ(dos_call(in), dos_error_bad_address);
    EXPECT_EQ(small[0], 0);

    // Eight loans at a time; the ninth gets nothing and a returned one can be had again.
    dos_reset();
    char bytes[9][4];
    std::vector<FarPointer> loans;
    for (auto& b : bytes) loans.push_back(dos_lend(b, sizeof b));
    EXPECT_EQ(loans[8].segment, 0);
    EXPECT_EQ(dos_far_bytes(loans[3].segment, 0, 4), reinterpret_cast<uint8_t*>(bytes[3]));
    EXPECT_EQ(dos_far_bytes(loans[3].segment, 1, 4), nullptr);
    dos_unlend(loans[3]);
    EXPECT_EQ(dos_far_bytes(loans[3].segment, 0, 1), nullptr);
    EXPECT_EQ(dos_lend(bytes[8], 4).segment, loans[3].segment);
    // The default transfer area lives in the program's PSP.
    EXPECT_EQ(dos_get_dta().segment, dos_psp_segment);
    EXPECT_EQ(dos_get_dta().offset, 0x80);
}

TEST_F(DosTest, DriveIsCAndTheDirectoryIsTheHostsBelowTheRoot) {
    RegisterBlock in{}, out{};
    in.ah = 0x19;
    EXPECT_EQ(dos_call(in, &out), 0);
    EXPECT_EQ(out.al, dos_drive_c);

    const std::string expected = dos_form(fs::current_path().string());
    ASSERT_LE(expected.size(), 63u);
    char buffer[dos_cwd_buffer_bytes];
    for (uint8_t drive : {0, 3}) {
        const DosLoan loan(buffer, sizeof buffer);
        in = {};
        in.ah = 0x47;
        in.dl = drive;
        in.ds = loan.far().segment;
        EXPECT_EQ(dos_call(in), 0);
        EXPECT_EQ(std::string(buffer), expected);
    }
    EXPECT_EQ(dos_get_cwd(1, buffer, sizeof buffer), dos_error_invalid_drive);
    EXPECT_EQ(dos_get_cwd(4, buffer, sizeof buffer), dos_error_invalid_drive);
    // The directory in full DOS form finds the files of the current directory.
    make_file("here.hst");
    EXPECT_EQ(find_all(("C:\\" + expected + "\\*.hst").c_str()),
              std::vector<std::string>{"here.hst"});
    fs::create_directory("sub");
    make_file("sub/deeper.hst");
    EXPECT_EQ(find_all("sub\\*.hst"), std::vector<std::string>{"deeper.hst"});
}

TEST_F(DosTest, ALongHostPathIsReportedByItsTailAndStillSearchedForReal) {
    std::string deep;
    for (int i = 0; i < 6; ++i)
        deep += std::string("component-number-") + static_cast<char>('a' + i) + "/";
    fs::create_directories(deep);
    fs::current_path(deep);
    make_file("far.hst");
    ASSERT_GT(fs::current_path().string().size(), 100u);

    char buffer[dos_cwd_buffer_bytes];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(dos_get_cwd(0, buffer, sizeof buffer), 0);
    const std::string reported = buffer;
    EXPECT_LE(reported.size(), 63u);
    EXPECT_EQ(reported.rfind("...\\", 0), 0u) << reported;
    EXPECT_EQ(reported.substr(reported.size() - 19), "\\component-number-f") << reported;
    EXPECT_EQ(find_all(("C:\\" + reported + "\\*.hst").c_str()),
              std::vector<std::string>{"far.hst"});
    // A small buffer gets a cut, terminated report.
    char tiny[8];
    ASSERT_EQ(dos_get_cwd(0, tiny, sizeof tiny), 0);
    EXPECT_EQ(std::string(tiny), reported.substr(0, 7));
}

TEST_F(DosTest, FopenFindsTheFileWhateverTheCaseOfTheName) {
    for (const char* name : {"Tambrix.HST", "run2.hst", "Case.hst", "CASE.HST"})
        make_file(name, name);
    fs::create_directory("Dir.hst");
    fs::create_directory("sub");
    make_file("sub/inner.hst", "inner");
    struct Case {
        const char* name;
        const char* opened;  // null: refused
        int error;
    };
    const Case cases[] = {
        {"tambrix.hst", "Tambrix.HST", 0},
        {"TAMBRIX.HST", "Tambrix.HST", 0},
        {"run2.hst", "run2.hst", 0},
        {"RUN2.hst", "run2.hst", 0},
        {"Case.hst", "Case.hst", 0},  // the exact name first
        {"CASE.HST", "CASE.HST", 0},
        {"case.hst", "Case.hst", 0},  // else the closest in case
        {"cASE.HST", "CASE.HST", 0},
        {"missing.hst", nullptr, ENOENT},
        {"dir.hst", nullptr, ENOENT},  // a directory is no file to read
        {"sub/inner.hst", nullptr, EINVAL},
        {"sub\\inner.hst", nullptr, EINVAL},
        {"../x.hst", nullptr, EINVAL},
        {"C:x.hst", nullptr, EINVAL},
        {"", nullptr, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        std::FILE* f = dos_fopen(c.name, "r");
        if (c.opened == nullptr) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(errno, c.error);
            if (f != nullptr) std::fclose(f);
            continue;
        }
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_all(f), c.opened);
        char host[32];
        EXPECT_EQ(dos_resolve_name(c.name, host, sizeof host), 0);
        EXPECT_STREQ(host, c.opened);
    }
}

TEST_F(DosTest, FopenForWritingReplacesTheFileOfThatNameInAnyCaseKeepingABackup) {
    make_file("Tambrix.HST", "old");
    chmod("Tambrix.HST", 0640);
    std::FILE* f = dos_fopen("tambrix.hst", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    f = dos_fopen("new.sav", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(names_here(), (std::vector<std::string>{"Tambrix.HST", "Tambrix.HST~", "new.sav"}));
    EXPECT_EQ(read_all(std::fopen("Tambrix.HST", "r")), "new");
    EXPECT_EQ(read_all(std::fopen("Tambrix.HST~", "r")), "old");
    struct stat st {};
    ASSERT_EQ(stat("Tambrix.HST", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // a private file stays private

    // One generation: the next replacement keeps the file it replaces, not the older backup.
    f = dos_fopen("TAMBRIX.HST", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("newer", f);
    std::fclose(f);
    EXPECT_EQ(read_all(std::fopen("Tambrix.HST", "r")), "newer");
    EXPECT_EQ(read_all(std::fopen("Tambrix.HST~", "r")), "new");
    EXPECT_EQ(names_here().size(), 3u);

    errno = 0;
    EXPECT_EQ(dos_fopen("/tmp/escape.hst", "w"), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// A file whose backup cannot be made is not replaced: it stays as it was, and the open fails.
TEST_F(DosTest, AFileThatCannotBeKeptIsLeftAlone) {
    make_file("run.sav", "old");
    ASSERT_EQ(mkdir("run.sav~", 0755), 0);  // a file cannot be renamed over a directory
    EXPECT_EQ(dos_fopen("run.sav", "w"), nullptr);
    EXPECT_EQ(read_all(std::fopen("run.sav", "r")), "old");
    EXPECT_EQ(names_here(), (std::vector<std::string>{"run.sav", "run.sav~"}));
}

TEST_F(DosTest, FopenAppendsToTheFileOfThatNameWithoutABackup) {
    make_file("Log.txt", "a");
    std::FILE* f = dos_fopen("log.txt", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("b", f);
    std::fclose(f);
    EXPECT_EQ(names_here(), (std::vector<std::string>{"Log.txt"}));
    EXPECT_EQ(read_all(std::fopen("Log.txt", "r")), "ab");
}

TEST_F(DosTest, FileThatCannotBeWrittenIsLeftAsItWas) {
    // The directory may be written, the file may not: replacing it would still be possible.
    make_file("locked.sav", "kept");
    chmod("locked.sav", 0444);
    chmod(".", 0777);
    // Root may write any file, so root tries as nobody, in a child of its own.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        _exit(dos_fopen("locked.sav", "w") == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(names_here(), (std::vector<std::string>{"locked.sav"}));
    EXPECT_EQ(read_all(std::fopen("locked.sav", "r")), "kept");
}

// Opens in a child that an alarm ends after a second, so an open that blocks fails the test
// instead of hanging it. True when the open was refused in time.
bool refused_at_once(const char* name, const char* mode) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(1);
        std::FILE* f = dos_fopen(name, mode);
        _exit(f == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DosTest, NamesOfAnythingButARegularFileAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo("lonely.sav", 0600), 0);  // no reader: opening it to write would block
    ASSERT_EQ(mkfifo("read.sav", 0600), 0);    // a reader: opening it to write would succeed
    const int reader = open("read.sav", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_directory("dir.sav");
    fs::create_symlink("/dev/null", "null.sav");
    fs::create_symlink("nowhere.txt",
                       "dangling.sav");  // writing through it would create nowhere.txt
    for (const char* name : {"lonely.sav", "read.sav", "dir.sav", "null.sav", "dangling.sav"}) {
        for (const char* mode : {"w", "a", "r"}) {
            SCOPED_TRACE(std::string(name) + " for " + mode);
            EXPECT_TRUE(refused_at_once(name, mode));
        }
    }
    close(reader);
    EXPECT_EQ(names_here(), (std::vector<std::string>{"dangling.sav", "dir.sav", "lonely.sav",
                                                      "null.sav", "read.sav"}));
}

}  // namespace
}  // namespace tambrix
