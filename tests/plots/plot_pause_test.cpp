#include "plots/plot_pause.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hardcopy/printer_channel.h"
#include "platform/host_printer.h"
#include "platform/key_table.h"
#include "platform/print_log.h"
#include "tests/hardcopy/expected_streams.h"
#include "tests/hardcopy/print_decoder.h"
#include "tests/plot/typical_plot.h"
#include "tests/support/fresh_program.h"
#include "tests/support/temp_dir.h"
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

// The screen's lit pixels where a printer puts them: (across, down) = f(x, y).
template <typename Place>
std::set<PaperDot> lit_pixels(Place place) {
    std::set<PaperDot> dots;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (gr_read_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0) {
                dots.insert(place(x, y));
            }
        }
    }
    return dots;
}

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

TEST_F(PlotPause, GAndF9PrintTheWholeScreenForAnIbmPrinter) {
    fe().type_key(0x4300);
    plot_pause();
    const Bytes& s = printed();
    ASSERT_EQ(s.size(), 3u + 80 * (4 + 480 + 5) + 5);
    EXPECT_TRUE(same_stream(Bytes(s.begin(), s.begin() + 3), line_spacing_8));
    for (int line = 0; line < 80; ++line) {
        const auto at = s.begin() + 3 + line * 489;
        EXPECT_TRUE(same_stream(Bytes(at, at + 4), bit_image_480)) << "line " << line;
        EXPECT_TRUE(same_stream(Bytes(at + 484, at + 489), bytes({0x0D, 0x1B, 0x32, 0x0A, 0x0D})))
            << "line " << line;
    }
    EXPECT_TRUE(same_stream(Bytes(s.end() - 5, s.end()), ibm_restore));
    const Paper paper = print_dot_matrix(s, 1);
    EXPECT_EQ(paper.error, "");
    EXPECT_TRUE(paper.dots == lit_pixels([](int x, int y) { return PaperDot{479 - y, x}; }));
}

TEST_F(PlotPause, EAndF8PrintTheWholeScreenForAnEpsonPrinter) {
    fe().type_key(0x1265);
    plot_pause();
    const Bytes& s = printed();
    ASSERT_EQ(s.size(), 3u + 80 * (4 + 480 + 3));
    EXPECT_TRUE(same_stream(Bytes(s.begin(), s.begin() + 3), line_spacing_8));
    for (int line = 0; line < 80; ++line) {
        const auto at = s.begin() + 3 + line * 487;
        EXPECT_TRUE(same_stream(Bytes(at, at + 4), bit_image_480)) << "line " << line;
        EXPECT_TRUE(same_stream(Bytes(at + 484, at + 487), bytes({0x0D, 0x0A, 0x0D})))
            << "line " << line;
    }
    const Paper paper = print_dot_matrix(s, 0);
    EXPECT_EQ(paper.error, "");
    EXPECT_TRUE(paper.dots == lit_pixels([](int x, int y) { return PaperDot{479 - y, x}; }));
    EXPECT_EQ(paper.line_spacing_72, 8);  // left as the dump set it
}

TEST_F(PlotPause, LAndF10PrintTheWholeScreenForAPclPrinter) {
    fe().type_key(0x264C);
    plot_pause();
    const Bytes& s = printed();
    const Bytes head = pcl_resolution_100 + pcl_top_margin();
    const Bytes tail = pcl_copies(1) + pcl_end_raster;
    ASSERT_GT(s.size(), head.size() + 480 * 14 + tail.size());
    EXPECT_TRUE(same_stream(Bytes(s.begin(), s.begin() + static_cast<long>(head.size())), head));
    EXPECT_TRUE(same_stream(Bytes(s.end() - static_cast<long>(tail.size()), s.end()), tail));
    const Paper paper = print_pcl(s);
    EXPECT_EQ(paper.error, "");
    EXPECT_TRUE(paper.dots == lit_pixels([](int x, int y) { return PaperDot{80 + x, 20 + y}; }));
    EXPECT_EQ(paper.row_lengths.size(), 500u);
    EXPECT_EQ(paper.resets, 0);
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
    std::set<PaperDot> first_ten = lit_pixels([](int x, int y) { return PaperDot{479 - y, x}; });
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
