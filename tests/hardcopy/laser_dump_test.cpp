/*
 * Checks dump_laser by comparing the bytes it sends with PCL streams joined from the shared
 * pieces, and at the end by decoding a whole plot into dots. A stream is the resolution, the top
 * margin rows, 480 screen rows and then an ending that depends on copies, eject and Esc. Cases in
 * a loop start with a new MemoryPrinter, so each stream is compared alone.
 */
#include "hardcopy/laser_dump.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardcopy/printer_channel.h"
#include "tests/hardcopy/expected_streams.h"
#include "tests/hardcopy/hardcopy_fixture.h"
#include "tests/hardcopy/print_decoder.h"
#include "tests/support/typical_plot.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

class LaserDump : public HardcopyTest {
protected:
    // The arguments of the plot pause's L key.
    static int16_t dump() { return dump_laser(3, 80, 20, 0, 1); }
    static Bytes image_with_row(int y, const Bytes& row) {
        // Stops after the 480 screen rows, so the caller adds the ending it expects. With y = 37
        // that is 37 empty rows, the given one and 442 more.
        return pcl_resolution_100 + pcl_top_margin() + blank_pcl_rows(y) + pcl_row(row) +
               blank_pcl_rows(479 - y);
    }
};

TEST_F(LaserDump, AnAllBackgroundScreenIsFourHundredEightyEmptyRows) {
    prt_byte(canary_byte);
    EXPECT_EQ(dump(), 0);
    prt_byte(canary_byte);
    EXPECT_TRUE(same_stream(printed(), bytes({canary_byte}) + blank_pcl() + bytes({canary_byte})));
    // Spelled out: 7 + 20 one-byte rows of 15 bytes + 480 rows of 14 + copies 5 + end 4.
    EXPECT_EQ(printed().size(), 2u + 7 + 20 * 15 + 480 * 14 + 5 + 4);
    EXPECT_TRUE(same_stream(pcl_row({}), bytes({0x1B, 0x2A, 0x72, 0x30, 0x41, 0x1B, 0x2A, 0x62,
                                                0x30, 0x57, 0x1B, 0x2A, 0x72, 0x42})));
}

TEST_F(LaserDump, ARowIsCutAfterItsLastDotBehindTheTenMarginBytes) {
    struct Case {
        std::vector<int16_t> xs;
        Bytes row;
    };
    const Case cases[] = {
        {{0}, zeros(10) + bytes({0x80})},                     // n = 11
        {{639}, zeros(89) + bytes({0x01})},                   // n = 90
        {{0, 9}, zeros(10) + bytes({0x80, 0x40})},            // n = 12
        {{7, 8, 23}, zeros(10) + bytes({0x01, 0x80, 0x01})},  // bytes 0..2
    };
    for (const Case& c : cases) {
        gr_set_mode(18, 2, 0);
        // The colour stays within 1 to 15 and so is never background: x = 639 gives 639 % 15 + 1 =
        // 10. In the row, x = 9 is bit 1 of image byte 1, hence 0x40.
        for (int16_t x : c.xs) gr_point(x, 37, static_cast<int16_t>(x % 15 + 1));
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(dump(), 0);
        EXPECT_TRUE(
            same_stream(printed(), image_with_row(37, c.row) + pcl_copies(1) + pcl_end_raster))
            << "n = " << c.row.size();
    }
}

TEST_F(LaserDump, EscInRowOneHundredEjectsThePageAfterRowNinetyNine) {
    // Poll 64321 is about halfway along row 100, so that row is dropped. The ending has a reset
    // although dump() passes eject as 0, and it has no copies command.
    esc_at_poll(100 * polls_per_row + 321);
    EXPECT_EQ(dump(), -5);
    EXPECT_TRUE(same_stream(printed(), pcl_resolution_100 + pcl_top_margin() + blank_pcl_rows(100) +
                                           pcl_end_raster + pcl_reset));
}

TEST_F(LaserDump, CopiesAndEjectEndTheImage) {
    struct Case {
        int16_t eject, copies, status;
        Bytes end;
    };
    // One to 99 copies are accepted. The counts 0 and 100 give -3 only after all the rows have
    // gone out, and then nothing follows them, not even the reset that eject = 1 asks for.
    for (const Case& c : {Case{0, 1, 0, pcl_copies(1) + pcl_end_raster},
                          Case{1, 99, 0, pcl_copies(99) + pcl_end_raster + pcl_reset},
                          Case{0, 0, -3, {}}, Case{1, 100, -3, {}}}) {
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(dump_laser(3, 80, 20, c.eject, c.copies), c.status) << "copies " << c.copies;
        EXPECT_TRUE(same_stream(
            printed(), pcl_resolution_100 + pcl_top_margin() + blank_pcl_rows(480) + c.end))
            << "copies " << c.copies << ", eject " << c.eject;
    }
}

TEST_F(LaserDump, RefusalsSendNothing) {
    struct Case {
        const char* why;
        int16_t layout, left_margin, status;
        bool text_mode, no_memory;
    };
    for (const Case& c :
         {Case{"text mode", 3, 80, -2, true, false}, Case{"layout 1", 1, 80, -1, false, false},
          Case{"margin past the buffer", 3, 8 * 321, -1, false, false},
          Case{"negative margin", 3, -8, -1, false, false},
          Case{"no line buffer", 3, 80, -7, false, true}}) {
        hardcopy_reset();
        if (c.text_mode)
            gr_set_mode(3, 0, 0);
        else
            gr_set_mode(18, 2, 0);
        alloc_failures_after = c.no_memory ? 0 : -1;
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(dump_laser(c.layout, c.left_margin, 20, 0, 1), c.status) << c.why;
        EXPECT_TRUE(printed().empty()) << c.why;
    }
    // The widest margin that fits: 320 bytes and the 80 of the image fill the 400.
    hardcopy_reset();
    alloc_failures_after = -1;
    memory_printer() = MemoryPrinter{};
    gr_point(639, 0, 4);
    // The margin is cut to whole bytes: 2567 / 8 = 320, and the 7 dots left over have no effect.
    // Pixel 639 then lands in the lowest bit of byte 399, the last in the buffer. A top margin of
    // 0 sends no rows.
    EXPECT_EQ(dump_laser(3, 8 * 320 + 7, 0, 0, 1), 0);
    EXPECT_TRUE(same_stream(printed(), pcl_resolution_100 + pcl_row(zeros(399) + bytes({0x01})) +
                                           blank_pcl_rows(479) + pcl_copies(1) + pcl_end_raster));
}

TEST_F(LaserDump, AChannelFailureEndsTheDumpAtOnce) {
    // The last 30 bytes are two empty rows of 14 and the first 2 bytes of a third, so the channel
    // fails inside a command.
    memory_printer().accept_bytes = 7 + 20 * 15 + 30;
    EXPECT_EQ(dump(), -7);
    EXPECT_EQ(printed().size(), 337u);
}

TEST_F(LaserDump, RowHelpersSendCompleteGroups) {
    uint8_t buffer[4] = {0xAA, 0x55, 0x0A, 0xFF};
    EXPECT_EQ(pcl_raster_row(buffer, 3), 0);
    // The second argument is a byte lent by the caller and overwritten. It starts as 0xFF, so the
    // zero found afterwards shows the write.
    EXPECT_EQ(pcl_blank_rows(2, buffer + 3), 0);
    EXPECT_EQ(buffer[3], 0);  // the place now holds the zero byte sent
    // The row's 0Ah byte is data, not a line feed to be dropped.
    EXPECT_TRUE(
        same_stream(printed(), pcl_row(bytes({0xAA, 0x55, 0x0A})) + repeat(pcl_row(zeros(1)), 2)));
}

TEST_F(LaserDump, TheTypicalPlotPrintsUprightBehindItsMargins) {
    draw_typical_plot();
    // Screen (x, y) lands at dot 80 + x of raster row 20 + y.
    const std::set<PaperDot> expected = lit_pixels([](int x, int y) {
        return PaperDot{80 + x, 20 + y};
    });
    ASSERT_EQ(dump(), 0);
    const Paper paper = print_pcl(printed());
    EXPECT_EQ(paper.error, "");
    EXPECT_TRUE(paper.dots == expected)
        << paper.dots.size() << " dots printed, " << expected.size() << " lit";
    EXPECT_EQ(paper.resolution_dpi, 100);
    EXPECT_EQ(paper.copies, 1);
    EXPECT_EQ(paper.resets, 0);  // the page stays in the printer
    EXPECT_FALSE(paper.in_raster);
    ASSERT_EQ(paper.row_lengths.size(), 500u);
    for (std::size_t r = 20; r < 500; ++r) {
        // A row with a dot has the 10 margin bytes and 1 to 80 image bytes. Any other length would
        // mean a row not cut after its last dot, or one holding only margin.
        const int n = paper.row_lengths[r];
        EXPECT_TRUE(n == 0 || (n >= 11 && n <= 90)) << "row " << r << ": n = " << n;
    }
}

}  // namespace
}  // namespace tambrix
