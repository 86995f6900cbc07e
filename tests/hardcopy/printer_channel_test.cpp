/*
 * Sends whole screen dumps and single printer commands into an in-memory printer and compares the
 * recorded bytes with expected streams. A hardcopy test selects a driver, calls prt_hardcopy, and
 * then checks the status, the bytes and the record of how the print began and ended. The selected
 * driver and the memory printer are shared state, so a second scenario within a test starts by
 * assigning a fresh MemoryPrinter. The text helpers need neither and work on plain buffers.
 */
#include "hardcopy/printer_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/hardcopy/expected_streams.h"
#include "tests/hardcopy/hardcopy_fixture.h"

namespace tambrix {
namespace {

class PrtHardcopy : public HardcopyTest {};

TEST_F(PrtHardcopy, CopiesAndVariantAreCheckedBeforeAnythingIsSent) {
    struct Case {
        int16_t variant, copies, status;
    };
    prt_select_dot_matrix();
    // Case{4, 0, -3} fixes the order of the checks: variant and copies are both bad, and the copy
    // count wins. Variant 2 passes both checks, yet gets -1 while the dot-matrix driver is
    // selected.
    for (const Case& c : {Case{1, 0, -3}, Case{1, 100, -3}, Case{1, -1, -3}, Case{4, 1, -6},
                          Case{-1, 1, -6}, Case{4, 0, -3}, Case{2, 1, -1}}) {
        EXPECT_EQ(prt_hardcopy(c.variant, 1, 0, 0, 0, c.copies, 0), c.status)
            << "variant " << c.variant << ", copies " << c.copies;
    }
    prt_select_laser();
    EXPECT_EQ(prt_hardcopy(3, 3, 80, 20, 0, 0, 0), -3);
    selected_dump_driver = nullptr;  // as at program start
    EXPECT_EQ(prt_hardcopy(1, 1, 0, 0, 0, 1, 0), -1);
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(memory_printer().prints.empty());  // not even a print was begun
}

TEST_F(PrtHardcopy, TwoCopiesWithFormFeedAreOnePrint) {
    prt_select_dot_matrix();
    EXPECT_EQ(prt_hardcopy(0, 1, 0, 0, 1, 2, 0), 0);
    const Bytes copy = blank_dot_matrix(0);
    // Each copy carries its own form feed, the last one included, although both lie between one
    // begin and one end.
    EXPECT_TRUE(same_stream(printed(), copy + bytes({0x0C}) + copy + bytes({0x0C})));
    ASSERT_EQ(memory_printer().prints.size(), 1u);
    EXPECT_EQ(memory_printer().prints[0].what, "dot-matrix dump (Epson)");
    EXPECT_TRUE(memory_printer().prints[0].ended);
    EXPECT_EQ(memory_printer().prints[0].how, PrintEnd::done);
}

TEST_F(PrtHardcopy, EscEndsOnlyTheCopyInProgress) {
    prt_select_dot_matrix();
    // Two passes are complete when the Esc is seen, so two lines are expected and the third leaves
    // no partial line. The restore still follows, which puts the line spacing back before the
    // second copy starts.
    esc_at_poll(2 * polls_per_pass + 77);             // in the first copy's third pass
    EXPECT_EQ(prt_hardcopy(1, 1, 0, 0, 0, 2, 0), 0);  // the second copy's status
    const Bytes first = line_spacing_8 + repeat(blank_dot_matrix_line(1), 2) + ibm_restore;
    EXPECT_TRUE(same_stream(printed(), first + blank_dot_matrix(1)));
    EXPECT_FALSE(pc_key_waiting());  // the Esc was taken by the dump

    // An Esc in the last copy is the result, and the print is marked aborted.
    memory_printer() = MemoryPrinter{};
    esc_at_poll(5);
    EXPECT_EQ(prt_hardcopy(1, 1, 0, 0, 0, 1, 0), -5);
    EXPECT_TRUE(same_stream(printed(), line_spacing_8 + ibm_restore));
    EXPECT_EQ(memory_printer().prints.at(0).how, PrintEnd::aborted);
}

TEST_F(PrtHardcopy, AFailingChannelStopsEveryCopyWithMinusSeven) {
    prt_select_dot_matrix();
    memory_printer().accept_bytes = 1000;  // fails in the third line of the first copy
    EXPECT_EQ(prt_hardcopy(1, 1, 0, 0, 1, 3, 0), -7);
    // Nothing follows the refused byte: no restore sequence, no form feed and no part of copies
    // two and three.
    EXPECT_EQ(printed().size(), 1000u);
    EXPECT_EQ(memory_printer().prints.size(), 1u);

    // A sink that cannot finish the print (a command that exits non-zero) fails it too.
    memory_printer() = MemoryPrinter{};
    memory_printer().fail_at_end = true;
    prt_select_laser();
    EXPECT_EQ(prt_hardcopy(3, 3, 80, 20, 0, 1, 0), -7);
    EXPECT_TRUE(same_stream(printed(), blank_pcl()));  // everything went out
}

TEST_F(PrtHardcopy, VariantThreeHandsCopiesAndFormFeedToTheDriver) {
    prt_select_laser();
    // The raster goes out once and the count travels as a PCL command. Repeating the dump here as
    // well would give 12 times 12, or 144 pages.
    EXPECT_EQ(prt_hardcopy(3, 3, 80, 20, 1, 12, 999), 0);  // form feed 1 = eject; p4 unused
    EXPECT_TRUE(same_stream(printed(), pcl_resolution_100 + pcl_top_margin() + blank_pcl_rows(480) +
                                           pcl_copies(12) + pcl_end_raster + pcl_reset));
    EXPECT_EQ(memory_printer().prints.at(0).what, "page-printer dump (PCL)");
}

TEST(PrtText, IntToTextWritesPlainDecimal) {
    struct Case {
        int16_t n;
        const char* text;
    };
    // -32768 is the awkward value: it has no positive counterpart in int16_t, and it gives the
    // longest text, six characters and the terminator.
    for (const Case& c : {Case{0, "0"}, Case{480, "480"}, Case{-12, "-12"}, Case{7, "7"},
                          Case{32767, "32767"}, Case{-32768, "-32768"}, Case{100, "100"}}) {
        // The last element is a guard: a conversion may fill indexes 0 to int_text_bytes, and the
        // '#' after them must survive.
        char buffer[int_text_bytes + 2];
        std::memset(buffer, '#', sizeof buffer);
        int_to_text(buffer, c.n);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[int_text_bytes + 1], '#') << "wrote past the buffer for " << c.n;
    }
    for (const char* s : {"", "a", "ab", "abc", "abcd"}) {
        // The declarators are initialised from left to right, so text is complete before backwards
        // reads it.
        std::string text = s, backwards(text.rbegin(), text.rend());
        reverse_text(text.data());
        EXPECT_EQ(text, backwards);
    }
}

class PrtChannel : public HardcopyTest {};

TEST_F(PrtChannel, CommandRoutinesSendTheirBytes) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the arguments
        // are fixed inside each one.
        int16_t (*send)();
        Bytes expected;
    };
    // Bit image counts go out low byte first: 480 is 1 * 256 + 224, hence 0xE0, 0x01. An empty
    // expected stream still goes with status 0, so having nothing to send counts as success.
    const Case cases[] = {
        {"text without line feeds", [] { return prt_string("\nA\nb c\n\n"); }, text_bytes("Ab c")},
        {"two line feeds", [] { return prt_line_feeds(2); }, bytes({0x0A, 0x0D, 0x0A, 0x0D})},
        {"no line feeds", [] { return prt_line_feeds(0); }, {}},
        {"line spacing", [] { return prt_line_spacing_8(); }, bytes({0x1B, 0x41, 0x08})},
        {"bit image of 480", [] { return prt_bit_image_header(480, 'K'); },
         bytes({0x1B, 0x4B, 0xE0, 0x01})},
        {"bit image of 5", [] { return prt_bit_image_header(5, 'L'); },
         bytes({0x1B, 0x4C, 0x05, 0x00})},
        {"Epson restore", [] { return prt_restore(0); }, {}},
        {"IBM restore", [] { return prt_restore(1); }, bytes({0x1B, 0x41, 0x0C, 0x1B, 0x32})},
        {"PCL restore", [] { return prt_restore(2); }, bytes({0x1B, 0x2A, 0x72, 0x42})},
    };
    for (const Case& c : cases) {
        memory_printer() = MemoryPrinter{};
        EXPECT_EQ(c.send(), 0) << c.name;
        EXPECT_TRUE(same_stream(printed(), c.expected)) << c.name;
    }
}

TEST_F(PrtChannel, BytesAdvanceThePointerAndStopOnTheFailedByte) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    const uint8_t* p = data;
    EXPECT_EQ(prt_bytes(&p, 3), 0);
    EXPECT_EQ(p, data + 3);
    // The limit counts the three bytes already sent. Of the two asked for next, 4 is accepted and
    // 5 refused, which leaves p at data + 4.
    memory_printer().accept_bytes = 4;
    EXPECT_EQ(prt_bytes(&p, 2), -1);
    EXPECT_EQ(p, data + 4);  // on the byte that failed
    EXPECT_TRUE(same_stream(printed(), bytes({1, 2, 3, 4})));
    EXPECT_EQ(prt_byte(9), -1);  // the channel stays failed
    EXPECT_EQ(prt_string("xy"), -1);
    EXPECT_EQ(prt_line_feeds(1), -1);
}

}  // namespace
}  // namespace tambrix
