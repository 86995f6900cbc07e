/*
 * Runs dump_dot_matrix on small prepared screens and compares the bytes caught by the memory
 * printer with streams built from shared pieces, for printer families 0 and 1. The fixture brings
 * up a blank graphics screen before each test. A test that dumps more than once puts in a new
 * MemoryPrinter each time, because printed bytes pile up. The last test decodes the stream back
 * into dots and compares those with the screen.
 */
#include "hardcopy/dot_matrix_dump.h"

#include <gtest/gtest.h>

#include "hardcopy/printer_channel.h"
#include "tests/hardcopy/expected_streams.h"
#include "tests/hardcopy/hardcopy_fixture.h"
#include "tests/hardcopy/print_decoder.h"
#include "tests/support/typical_plot.h"
#include "textwin/screen.h"

namespace tambrix {
namespace {

class DotMatrixDump : public HardcopyTest {
protected:
    // The dump between two canaries; the canaries must come back where they were.
    static int16_t dump_between_canaries(int16_t family, int16_t left_margin = 0,
                                         int16_t top_lines = 0) {
        prt_byte(canary_byte);
        // The status is held until the second canary is out, so a dump cut short by Esc is framed
        // like a complete one.
        const int16_t status = dump_dot_matrix(family, 1, left_margin, top_lines, 0);
        prt_byte(canary_byte);
        return status;
    }
    static Bytes between_canaries(const Bytes& b) {
        return bytes({canary_byte}) + b + bytes({canary_byte});
    }
};

TEST_F(DotMatrixDump, AnAllBackgroundScreenIsEightyFullBlankLines) {
    for (int16_t family : {0, 1}) {
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(dump_between_canaries(family), 0);
        EXPECT_TRUE(same_stream(printed(), between_canaries(blank_dot_matrix(family))))
            << "family " << family;
    }
    // These counts do not come from the helpers, so they check the helpers too. A family 0 line is
    // 4 header bytes, 480 columns and 3 closing bytes; family 1 adds ESC 2 to each line and 5
    // bytes at the end.
    EXPECT_EQ(blank_dot_matrix(0).size(), 3u + 80 * 487);
    EXPECT_EQ(blank_dot_matrix(1).size(), 3u + 80 * 489 + 5);
}

TEST_F(DotMatrixDump, OnePixelLandsOnItsPinColumnAndLine) {
    struct Case {
        int16_t x, y;
        int line, column;
        uint8_t pins;
    };
    for (const Case& c :
         {Case{0, 0, 0, 479, 0x80}, Case{0, 479, 0, 0, 0x80}, Case{7, 0, 0, 479, 0x01},
          Case{8, 0, 1, 479, 0x80}, Case{639, 479, 79, 0, 0x01}, Case{13, 100, 1, 379, 0x04}}) {
        gr_set_mode(18, 2, 0);
        gr_point(c.x, c.y, 9);
        for (int16_t family : {0, 1}) {
            memory_printer() = MemoryPrinter{};
            EXPECT_EQ(dump_dot_matrix(family, 1, 0, 0, 0), 0);
            Bytes expected = blank_dot_matrix(family);
            const std::size_t line_bytes = blank_dot_matrix_line(family).size();
            // The offset steps over the spacing command, the earlier lines and this line's header:
            // 3 + 487 + 4 + 379 = 873 for (13, 100) in family 0.
            expected[line_spacing_8.size() + c.line * line_bytes + bit_image_480.size() +
                     c.column] = c.pins;
            EXPECT_TRUE(same_stream(printed(), expected))
                << "pixel (" << c.x << ", " << c.y << "), family " << family;
        }
    }
}

TEST_F(DotMatrixDump, EveryColourButZeroIsTheSameDot) {
    for (int16_t colour = 1; colour <= 15; ++colour) gr_point(colour - 1, 0, colour);
    EXPECT_EQ(dump_dot_matrix(0, 1, 0, 0, 0), 0);
    Bytes first = zeros(480), second = zeros(480);
    first[479] = 0xFF;   // x = 0..7
    second[479] = 0xFE;  // x = 8..14
    EXPECT_TRUE(same_stream(printed(), line_spacing_8 + dot_matrix_line(0, first) +
                                           dot_matrix_line(0, second) +
                                           repeat(blank_dot_matrix_line(0), 78)));
}

TEST_F(DotMatrixDump, EscDuringPassTenSendsTenLinesThenTheClosing) {
    for (int16_t family : {0, 1}) {
        memory_printer() = MemoryPrinter{};
        // Passes count from 0, so poll 38400 + 2345 falls inside the eleventh. Nothing of that
        // pass may be printed, although more than half of it has been read.
        esc_at_poll(10 * polls_per_pass + 2345);
        EXPECT_EQ(dump_between_canaries(family), -5) << "family " << family;
        EXPECT_TRUE(same_stream(
            printed(), between_canaries(line_spacing_8 + repeat(blank_dot_matrix_line(family), 10) +
                                        dot_matrix_end(family))))
            << "family " << family;
    }
}

TEST_F(DotMatrixDump, OtherKeysAreTakenAndDoNotStopIt) {
    fe().quiet_polls(500);
    fe().type_keys({0x2D78, 0x1C0D, 0x4400});  // x, Enter, F10
    EXPECT_EQ(dump_dot_matrix(1, 1, 0, 0, 0), 0);
    EXPECT_TRUE(same_stream(printed(), blank_dot_matrix(1)));
    EXPECT_FALSE(pc_key_waiting());
}

TEST_F(DotMatrixDump, RefusalsSendNothing) {
    struct Case {
        const char* why;
        int16_t family, layout, left_margin, colours, status;
        bool text_mode, no_memory;
    };
    // The status tells the refusals apart: -2 for a text screen, -1 for an argument that is not
    // accepted, -7 when the line buffer cannot be allocated.
    for (const Case& c : {Case{"text mode", 1, 1, 0, 0, -2, true, false},
                          Case{"layout 0", 1, 0, 0, 0, -1, false, false},
                          Case{"layout 2", 0, 2, 0, 0, -1, false, false},
                          Case{"family 2", 2, 1, 0, 0, -1, false, false},
                          Case{"colour ribbons", 0, 1, 0, 3, -1, false, false},
                          Case{"negative margin", 0, 1, -8, 0, -1, false, false},
                          Case{"no line buffer", 0, 1, 0, 0, -7, false, true}}) {
        hardcopy_reset();
        if (c.text_mode)
            gr_set_mode(3, 0, 0);
        else
            gr_set_mode(18, 2, 0);
        alloc_failures_after = c.no_memory ? 0 : -1;
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(dump_dot_matrix(c.family, c.layout, c.left_margin, 0, c.colours), c.status)
            << c.why;
        EXPECT_TRUE(printed().empty()) << c.why;
    }
}

TEST_F(DotMatrixDump, AChannelFailureEndsTheDumpAtOnce) {
    memory_printer().accept_bytes = 3 + 487 + 100;  // inside the second line's image
    EXPECT_EQ(dump_dot_matrix(0, 1, 0, 0, 0), -7);
    EXPECT_EQ(printed().size(), 590u);
    EXPECT_EQ(memory_printer().prints.size(), 1u);
}

TEST_F(DotMatrixDump, MarginsWidenEveryLineAndFeedPaperFirst) {
    gr_point(0, 479, 1);
    EXPECT_EQ(dump_dot_matrix(0, 1, 8, 2, 0), 0);
    // A left margin of 8 puts eight empty columns in front, so the count becomes 488 = 0xE8 + 256
    // and the dot moves from column 0 to 8. The top margin is two LF CR pairs.
    Bytes first = zeros(488);
    first[8] = 0x80;
    const Bytes head = bytes({0x1B, 0x4B, 0xE8, 0x01}), end = bytes({0x0D, 0x0A, 0x0D});
    EXPECT_TRUE(same_stream(printed(), line_spacing_8 + bytes({0x0A, 0x0D, 0x0A, 0x0D}) + head +
                                           first + end + repeat(head + zeros(488) + end, 79)));
}

TEST_F(DotMatrixDump, BothDialectsPrintTheTypicalPlotTurnedAQuarterClockwise) {
    draw_typical_plot();
    // Screen (x, y) lands at column 479 - y of pin row x.
    const std::set<PaperDot> expected = lit_pixels([](int x, int y) {
        return PaperDot{479 - y, x};
    });
    // An empty screen would match an empty sheet, so the plot must be known to have drawn before
    // the comparison proves anything.
    ASSERT_GT(expected.size(), 5000u);
    for (int16_t family : {0, 1}) {
        memory_printer() = MemoryPrinter{};
        ASSERT_EQ(dump_dot_matrix(family, 1, 0, 0, 0), 0);
        const Paper paper = print_dot_matrix(printed(), family);
        EXPECT_EQ(paper.error, "") << "family " << family;
        EXPECT_TRUE(paper.dots == expected) << "family " << family << ": " << paper.dots.size()
                                            << " dots printed, " << expected.size() << " lit";
        // Epson keeps the dump's spacing; the IBM printer is given back its 12/72 inch.
        EXPECT_EQ(paper.line_spacing_72, family == 0 ? 8 : 12);
    }
}

}  // namespace
}  // namespace tambrix
