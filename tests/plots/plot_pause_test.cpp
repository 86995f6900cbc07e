#include "plots/plot_pause.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

#include "hardcopy/printer_channel.h"
#include "host/host_printer.h"
#include "host/print_log.h"
#include "pc/frontend.h"
#include "pc/key_table.h"
#include "pc/printer_sink.h"
#include "tests/hardcopy/expected_streams.h"
#include "tests/hardcopy/print_decoder.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/typical_plot.h"
#include "tests/support/unwritable_dir.h"

namespace tambrix {
namespace {

constexpr uint16_t key_g = 0x2247, key_o = 0x184F, key_x = 0x2D78, key_y = 0x1579;

class PlotPause : public FreshPlots {
protected:
    void SetUp() override {
        FreshPlots::SetUp();
        draw_typical_plot();
    }
    TempDir dir;  // pictures land here
};

// Where the dot-matrix dumps put screen (x, y): turned a quarter clockwise.
PaperDot turned(int x, int y) { return PaperDot{479 - y, x}; }
// Where the page-printer dump puts it: upright, behind 80 dots and 20 rows of margin.
PaperDot upright(int x, int y) { return PaperDot{80 + x, 20 + y}; }

TEST_F(PlotPause, KeysActByScanCodeAlone) {
    struct Case {
        const char* key_name;
        uint16_t key;
        const char* print;  // "" for none
    };
    const Case cases[] = {
        {"l", 0x266C, "page-printer dump (PCL)"},
        {"L", 0x264C, "page-printer dump (PCL)"},
        {"Alt-L", 0x2600, "page-printer dump (PCL)"},
        {"F10", 0x4400, "page-printer dump (PCL)"},
        {"Shift-F10", 0x5D00, ""},
        {"G", 0x2247, "dot-matrix dump (IBM)"},
        {"g", 0x2267, "dot-matrix dump (IBM)"},
        {"F9", 0x4300, "dot-matrix dump (IBM)"},
        {"E", 0x1245, "dot-matrix dump (Epson)"},
        {"Ctrl-E", 0x1205, "dot-matrix dump (Epson)"},
        {"F8", 0x4200, "dot-matrix dump (Epson)"},
        {"O", 0x184F, "screen picture (PNG)"},
        {"o", 0x186F, "screen picture (PNG)"},
        {"F7", 0x4100, "screen picture (PNG)"},
        {"Enter", 0x1C0D, ""},
        {"Space", 0x3920, ""},
        {"Esc", 0x011B, ""},
    };
    for (const Case& c : cases) {
        memory_printer() = MemoryPrinter{};
        print_log_reset();
        fe().type_key(c.key);
        plot_pause();
        EXPECT_EQ(last_scan, c.key >> 8) << c.key_name;
        std::string made;
        if (!memory_printer().prints.empty()) made = memory_printer().prints[0].what;
        if (!print_log().empty()) made = print_log()[0].what;
        EXPECT_EQ(made, c.print) << c.key_name;
        EXPECT_EQ(memory_printer().prints.size() + print_log().size(), made.empty() ? 0u : 1u)
            << c.key_name;
        EXPECT_EQ(graphics_state.current_mode, 18) << c.key_name;  // not interactive
    }
    EXPECT_TRUE(TempDir::exists("tambrix-screen-003.png"));
}

// A front end that is asked for keys at most every 50 ms, and a printer at which the person
// types while the print goes out.
class PacedFrontend final : public Frontend {
public:
    void present(const PcState&) override {}
    void read_keys(int) override {
        while (!typed.empty() && pc_push_key(typed.front())) typed.pop_front();
    }
    void sound(int) override {}
    bool take_interrupt() override { return false; }
    int input_check_interval_ms() override { return 50; }
    std::deque<uint16_t> typed;
};

class TypingPrinter final : public PrinterSink {
public:
    explicit TypingPrinter(PacedFrontend& fe, std::vector<uint16_t> keys)
        : fe_(fe), keys_(std::move(keys)) {}
    void begin_print(const char*) override {}
    bool put(uint8_t) override {
        if (++bytes_ == 1000) fe_.typed.insert(fe_.typed.end(), keys_.begin(), keys_.end());
        return true;
    }
    bool end_print(PrintEnd) override { return true; }

private:
    PacedFrontend& fe_;
    std::vector<uint16_t> keys_;
    long bytes_ = 0;
};

TEST_F(PlotPause, KeysTypedDuringAPrintDoNotCarryOverThoughTheFrontEndStillHoldsThem) {
    const std::vector<uint16_t> many(40, key_x);  // more than the PC's key buffer holds
    for (const std::vector<uint16_t>& during : {std::vector<uint16_t>{key_x}, many}) {
        PacedFrontend paced;
        TypingPrinter printer(paced, during);
        pc_attach(paced);
        pc_attach_printer(printer);
        paced.typed = {key_g};
        plot_pause();
        EXPECT_EQ(last_scan, key_g >> 8);
        EXPECT_TRUE(paced.typed.empty()) << during.size();
        EXPECT_FALSE(pc_key_waiting()) << during.size();
        pc_attach(fe());
        pc_detach_printer();
    }
}

TEST_F(PlotPause, EachDumpKeyPrintsTheWholeScreen) {
    struct Case {
        const char* name;
        uint16_t key;
        int family;                  // the dot-matrix dialect, 0 Epson, 1 IBM; -1 for PCL
        std::size_t size;            // the exact stream size; 0 for PCL, checked from below
        Bytes head, line_end, tail;  // line_end: after each of the 80 bit images
        PaperDot (*place)(int x, int y);
        int spacing_left;  // dot matrix: the line spacing left in force; 0: not checked
    };
    const Case cases[] = {
        {"F9, IBM", 0x4300, 1, 3u + 80 * (4 + 480 + 5) + 5, line_spacing_8,
         bytes({0x0D, 0x1B, 0x32, 0x0A, 0x0D}), ibm_restore, turned, 0},
        {"e, Epson", 0x1265, 0, 3u + 80 * (4 + 480 + 3), line_spacing_8, bytes({0x0D, 0x0A, 0x0D}),
         Bytes{}, turned, 8},  // left as the dump set it
        {"L, PCL", 0x264C, -1, 0, pcl_resolution_100 + pcl_top_margin(), Bytes{},
         pcl_copies(1) + pcl_end_raster, upright, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory_printer() = MemoryPrinter{};
        print_log_reset();
        fe().type_key(c.key);
        plot_pause();
        const Bytes& s = printed();
        const auto head = static_cast<long>(c.head.size()), tail = static_cast<long>(c.tail.size());
        if (c.family < 0) {
            ASSERT_GT(s.size(), c.head.size() + 480 * 14 + c.tail.size());
        } else {
            ASSERT_EQ(s.size(), c.size);
        }
        EXPECT_TRUE(same_stream(Bytes(s.begin(), s.begin() + head), c.head));
        if (c.family >= 0) {
            const long line = 484 + static_cast<long>(c.line_end.size());
            for (int i = 0; i < 80; ++i) {
                const auto at = s.begin() + head + i * line;
                EXPECT_TRUE(same_stream(Bytes(at, at + 4), bit_image_480)) << "line " << i;
                EXPECT_TRUE(same_stream(Bytes(at + 484, at + line), c.line_end)) << "line " << i;
            }
        }
        if (tail > 0) {
            EXPECT_TRUE(same_stream(Bytes(s.end() - tail, s.end()), c.tail));
        }
        const Paper paper = c.family < 0 ? print_pcl(s) : print_dot_matrix(s, c.family);
        EXPECT_EQ(paper.error, "");
        EXPECT_TRUE(paper.dots == lit_pixels(c.place));
        if (c.spacing_left != 0) {
            EXPECT_EQ(paper.line_spacing_72, c.spacing_left);
        }
        if (c.family < 0) {
            EXPECT_EQ(paper.row_lengths.size(), 500u);
            EXPECT_EQ(paper.resets, 0);
        }
    }
}

TEST_F(PlotPause, KeysTypedDuringAPrintDoNotEndTheNextPause) {
    // During a dump: taken by its polls. Waiting when it ends: dropped by the pause.
    fe().type_key(key_g);
    fe().quiet_polls(500);
    fe().type_key(key_x);
    fe().quiet_polls(400000);  // outlasts the dump's polls
    fe().type_key(key_enter);
    fe().quiet_polls(1);
    fe().type_key(key_o);
    fe().type_keys({key_x, key_y});
    fe().quiet_polls(1);
    fe().type_key(0x3920);
    plot_pause();
    EXPECT_EQ(last_scan, 0x22);
    EXPECT_EQ(memory_printer().prints.at(0).how, PrintEnd::done);
    plot_pause();
    EXPECT_EQ(last_scan, 0x1C);  // Enter, not the x typed during the dump
    plot_pause();
    EXPECT_EQ(last_scan, 0x18);
    plot_pause();
    EXPECT_EQ(last_scan, 0x39);  // Space, not the x or y that were waiting
}

TEST_F(PlotPause, EscStopsThePrintAndEndsThePause) {
    fe().type_key(key_g);
    fe().quiet_polls(10 * 480 * 8 + 99);
    fe().type_key(key_esc);
    plot_pause();
    EXPECT_EQ(last_scan, 0x22);
    ASSERT_EQ(printed().size(), 3u + 10 * 489 + 5);  // ten lines, then the closing
    EXPECT_TRUE(same_stream(Bytes(printed().end() - 5, printed().end()), ibm_restore));
    const Paper paper = print_dot_matrix(printed(), 1);
    std::set<PaperDot> first_ten = lit_pixels(turned);
    std::erase_if(first_ten, [](const PaperDot& d) { return d.second >= 80; });
    EXPECT_TRUE(paper.dots == first_ten);  // screen columns 0..79
    EXPECT_EQ(memory_printer().prints.at(0).how, PrintEnd::aborted);
}

TEST_F(PlotPause, InTheInteractiveModeTheScreenGoesBackToText) {
    series_store.interactive = 1;
    fe().type_key(key_g);
    plot_pause();
    EXPECT_EQ(graphics_state.current_mode, 3);
    EXPECT_EQ(pc.video.mode, video_mode_text);
    EXPECT_EQ(printed().size(), 39128u);  // printed before the mode changed

    series_store.interactive = 0;
    draw_typical_plot();
    const auto planes = pc.planes;
    fe().type_key(key_enter);
    plot_pause();
    EXPECT_EQ(pc.video.mode, video_mode_vga);
    EXPECT_TRUE(pc.planes == planes);  // the plot stays for the next one to draw over
}

TEST_F(PlotPause, AFailedPrintEndsThePauseAndTheRunGoesOn) {
    UnwritableDir locked;
    if (locked.path().empty()) GTEST_SKIP() << "no directory refuses this process";
    HostPrinter host(PrinterSetting{});
    pc_attach_printer(host);
    {
        InDirectory in(locked.path());
        prt_select_dot_matrix();
        EXPECT_EQ(prt_hardcopy(1, 1, 0, 0, 0, 1, 0), -7);
        fe().type_key(0x264C);
        fe().quiet_polls(1);
        fe().type_key(key_o);
        fe().quiet_polls(1);
        plot_pause();  // L: fails, and the pause ends as for any key
        EXPECT_EQ(last_scan, 0x26);
        plot_pause();  // O: no picture either
    }
    fe().type_key(key_g);
    plot_pause();  // back in a writable directory the next print goes through
    EXPECT_EQ(std::filesystem::file_size("tambrix-print-001.prn"), 39128u);
    ASSERT_EQ(print_log().size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(print_log()[i].problem.rfind("failed: cannot create tambrix-", 0), 0u)
            << print_log()[i].problem;
    }
    EXPECT_EQ(print_log()[3].problem, "");
    pc_attach_printer(memory_printer());
}

}  // namespace
}  // namespace tambrix
