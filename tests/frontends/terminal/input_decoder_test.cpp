#include "frontends/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tambrix {
namespace {

using Keys = std::vector<uint16_t>;

std::string show(const Keys& keys) {
    std::string s;
    for (uint16_t k : keys) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", k);
        s += buf;
    }
    return s.empty() ? "(none)" : s;
}

std::string printable(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        char buf[8];
        if (c == 0x1B) {
            s += "\\e";
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

struct Case {
    std::string bytes;
    Keys keys;
};

// Feeds the bytes in one read, then lets a long silence pass (so a trailing lone ESC resolves).
Keys decode_all(std::string_view bytes, DecoderOptions options = {}) {
    InputDecoder d(options);
    Keys keys = d.feed(bytes);
    const Keys late = d.elapse(10000);
    keys.insert(keys.end(), late.begin(), late.end());
    return keys;
}

void expect_table(const std::vector<Case>& cases, DecoderOptions options = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(show(decode_all(c.bytes, options)), show(c.keys))
            << "bytes: " << printable(c.bytes);
    }
}

// The bytes of TERMINAL.md table 2.1, per terminal, with the BIOS value each must give.
TEST(InputDecoder, TerminalsOfTheMeasuredTable) {
    expect_table({
        {"\x1b[21~", {0x4400}},   {"\x1b[18~", {0x4100}},
        {"\x1bOP", {0x3B00}},                              // F10 F7 F1
        {"\x1b[[A", {0x3B00}},    {"\x1b[11~", {0x3B00}},  // linux, rxvt F1
        {"\x1b[21;2~", {0x5D00}}, {"\x1b[34~", {0x5D00}},  // Shift-F10
        {"\x1bl", {0x2600}},                               // Alt-l
        {"\x1b[1~", {0x4700}},    {"\x1b[4~", {0x4F00}},   // tmux, linux Home End
        {"\x1b[H", {0x4700}},     {"\x1b[F", {0x4F00}},    // xterm, VTE, kitty
        {"\x1bOH", {0x4700}},     {"\x1bOF", {0x4F00}},    // xterm app mode
        {"\x1b[7~", {0x4700}},    {"\x1b[8~", {0x4F00}},   // rxvt
        {"\x1b[5~", {0x4900}},    {"\x1b[6~", {0x5100}},   // PgUp PgDn
        {"\x1b[A", {0x4800}},     {"\x1bOA", {0x4800}},    // Up, app Up
        {"\x1b", {0x011B}},       {"\x7f", {0x0E08}},
        {"\x08", {0x2308}},      // Esc BS Ctrl-H
        {"\x1b[27u", {0x011B}},  // kitty flags=1 Esc
        {"\x1b[21;5~", {0x6700}}, {"\x1b[21;3~", {0x7100}},
        {"\x1b[1;5A", {0x8D00}},  // Ctrl/Alt-F10 Ctrl-Up
    });
}

TEST(InputDecoder, SingleBytesAreUsKeys) {
    expect_table({
        {"l", {0x266C}},
        {"L", {0x264C}},
        {" ", {0x3920}},
        {"1", {0x0231}},
        {"!", {0x0221}},
        {"~", {0x297E}},
        {"\x01", {0x1E01}},
        {"\x1a", {0x2C1A}},
        {"\x11", {0x1011}},
        {"\x13", {0x1F13}},
        {"\r", {0x1C0D}},
        {"\n", {0x1C0A}},
        {"\t", {0x0F09}},
        {"\x7f", {0x0E08}},
        {"\x1c", {0x2B1C}},
        {"\x1d", {0x1B1D}},
        {"\x1e", {0x071E}},
        {"\x1f", {0x0C1F}},
        {std::string(1, '\0'), {0x0300}},
    });
}

TEST(InputDecoder, ControlHIsBackspaceOnlyWhereItIsTheEraseCharacter) {
    expect_table({{"\x08", {0x0E08}}, {"\x7f", {0x0E08}}}, DecoderOptions{.erase_byte = 0x08});
    expect_table({{"\x08", {0x2308}}, {"\x7f", {0x0E08}}}, DecoderOptions{.erase_byte = 0x7F});
}

TEST(InputDecoder, Utf8ThatCodePage437HoldsBecomesItsByte) {
    expect_table({
        {"\xc3\xa9", {0x0082}},           // é
        {"\xc3\xbc", {0x0081}},           // ü
        {"\xc2\xa0", {0x00FF}},           // no-break space
        {"\xe2\x96\x91", {0x00B0}},       // ░
        {"\xe2\x98\xba", {0x0001}},       // ☺
        {"\xe2\x82\xac", {}},             // € is not in CP437
        {"\xe6\x97\xa5", {}},             // 日
        {"\xf0\x9f\x98\x80x", {0x2D78}},  // an emoji is dropped, the next key is not
        {"\x80x", {0x2D78}},              // stray continuation byte
        {"\xc3x", {0x2D78}},              // broken sequence
        {"\xe0\x80\xaf", {}},             // overlong
        {"\xec", {}},                     // xterm's 8-bit Meta before ?1036h: not a character
    });
}

TEST(InputDecoder, EscapeBeforeAKeyIsAlt) {
    expect_table({
        {"\x1bl", {0x2600}},
        {"\x1bL", {0x2600}},
        {"\x1b"
         "1",
         {0x7800}},
        {"\x1b"
         "0",
         {0x8100}},
        {"\x1b-", {0x8200}},
        {"\x1b\r", {0x1C00}},
        {"\x1b\x7f", {0x0E00}},
        {"\x1b\t", {0xA500}},
        {"\x1b\x1b[21~", {0x7100}},  // Alt-F10 the rxvt way
        {"\x1b\x1b[A", {0x9800}},    // Alt-Up
        {"\x1b\x1b", {0x0100}},      // Alt-Esc
        {"\x1b[", {0x1A00}},         // Alt-[ (a CSI that never came)
        {"\x1bO", {0x1800}},         // Alt-O
        {"\x1b\xc3\xa9", {0x0082}},  // no Alt form for é: the character
        {"\x1bl\x1bl", {0x2600, 0x2600}},
        {"\x1b\x0c", {0x2600}},  // Ctrl+Alt-L: Alt wins, as on a PC
        {"\x1b\x01", {0x1E00}},  // Ctrl+Alt-A
    });
}

TEST(InputDecoder, FunctionAndEditingKeysWithModifiers) {
    std::vector<Case> cases;
    // F1-F10 with none, Shift, Ctrl, Alt: 3B.., 54.., 5E.., 68.. in xterm's "CSI n;m ~" and "CSI
    // 1;m P". Each key's sequence around its modifier parameter.
    const char* const numbered[10][2] = {{"\x1b[1;", "P"},  {"\x1b[1;", "Q"},  {"\x1b[1;", "R"},
                                         {"\x1b[1;", "S"},  {"\x1b[15;", "~"}, {"\x1b[17;", "~"},
                                         {"\x1b[18;", "~"}, {"\x1b[19;", "~"}, {"\x1b[20;", "~"},
                                         {"\x1b[21;", "~"}};
    const int base[4] = {0x3B, 0x54, 0x5E, 0x68};
    const int param[4] = {1, 2, 5, 3};
    for (int f = 0; f < 10; ++f) {
        for (int m = 0; m < 4; ++m) {
            const std::string bytes = numbered[f][0] + std::to_string(param[m]) + numbered[f][1];
            cases.push_back({bytes, {static_cast<uint16_t>((base[m] + f) << 8)}});
        }
    }
    const std::vector<Case> rest = {
        {"\x1bOQ", {0x3C00}},      {"\x1bOR", {0x3D00}},
        {"\x1bOS", {0x3E00}},      {"\x1b[15~", {0x3F00}},
        {"\x1b[[B", {0x3C00}},     {"\x1b[[E", {0x3F00}},
        {"\x1b[12~", {0x3C00}},    {"\x1b[14~", {0x3E00}},
        {"\x1b[23~", {0x8500}},    {"\x1b[24~", {0x8600}},  // F11 F12
        {"\x1b[2~", {0x5200}},     {"\x1b[3~", {0x5300}},
        {"\x1b[Z", {0x0F00}},  // Ins Del Shift-Tab
        {"\x1b[B", {0x5000}},      {"\x1b[C", {0x4D00}},
        {"\x1b[D", {0x4B00}},      {"\x1bOB", {0x5000}},
        {"\x1bOC", {0x4D00}},      {"\x1bOD", {0x4B00}},
        {"\x1b[1;5D", {0x7300}},   {"\x1b[1;5C", {0x7400}},
        {"\x1b[1;5F", {0x7500}},  // Ctrl-Left Right End
        {"\x1b[6;5~", {0x7600}},   {"\x1b[1;5H", {0x7700}},
        {"\x1b[5;5~", {0x8400}},                             // Ctrl-PgDn Home PgUp
        {"\x1b[4;5~", {0x7500}},   {"\x1b[1;5~", {0x7700}},  // tmux Ctrl-End, Home
        {"\x1b[1;2A", {0x4800}},   {"\x1b[1;3B", {0xA000}},
        {"\x1b[1;9A", {0x4800}},  // Shift-Up, Alt-Down, Meta
        {"\x1bOd", {0x7300}},      {"\x1bOc", {0x7400}},
        {"\x1b[a", {0x4800}},  // rxvt Ctrl/Shift arrows
        {"\x1b[7^", {0x7700}},     {"\x1b[8^", {0x7500}},
        {"\x1b[6^", {0x7600}},  // rxvt Ctrl-Home End PgDn
        {"\x1b[2$", {0x5200}},     {"\x1b[21^", {0x6700}},
        {"\x1b[21@", {0x6700}},    {"\x1bO5D", {0x7300}},
        {"\x1bOM", {0x1C0D}},      {"\x1bOk", {0x4E2B}},  // old xterm, keypad
        {"\x1bOm", {0x4A2D}},      {"\x1bOj", {0x372A}},
        {"\x1bOp", {0x0B30}},      {"\x1bOy", {0x0A39}},
        {"\x1b[E", {0x4C00}},      {"\x1b[97;5u", {0x1E01}},
        {"\x1b[108;3u", {0x2600}}, {"\x1b[27;5;97~", {0x1E01}},  // CSI u, modifyOtherKeys
        {"\x1b[13;3u", {0x1C00}},  {"\x1b[97;2u", {0x1E41}},
    };
    cases.insert(cases.end(), rest.begin(), rest.end());
    expect_table(cases);
}

TEST(InputDecoder, ShiftedFunctionKeysAsHigherNumbers) {
    expect_table({
        {"\x1b[21;2~", {0x5D00}},
        {"\x1b[34~", {0x5D00}},
        {"\x1b[25~", {0x5600}},
        {"\x1b[26~", {0x5700}},
        {"\x1b[28~", {0x5800}},
        {"\x1b[29~", {0x5900}},
        {"\x1b[31~", {0x5A00}},
        {"\x1b[32~", {0x5B00}},
        {"\x1b[33~", {0x5C00}},
        {"\x1b[27~", {}},
        {"\x1b[30~", {}},
    });
}

// Each is followed by "x", which must still arrive: the reply is consumed whole, no more.
TEST(InputDecoder, RepliesAndUnknownSequencesNeverBecomeKeys) {
    const std::vector<std::string> replies = {
        "\x1b[?63;1;2;4;6;9;15;16;22;28c",
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
        "\x1b[?65;1;9c",
        "\x1b[?62;c",
        "\x1b[?1;2c",
        "\x1b[?1;0;1024S",
        "\x1b[?2;0;800;500S",
        "\x1b[?1;3S",
        "\x1b[6;20;9t",
        "\x1b[?1036;2$y",
        "\x1bP>|XTerm(379)\x1b\\",
        "\x1bP>|tmux 3.3a\x1b\\",
        "\x1b_Gi=31;OK\x1b\\",
        "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
        "\x1b[12;40R",
        "\x1b[I",
        "\x1b[O",
        "\x1b[200~",
        "\x1b[>1;4000;0c",
        "\x1b[99;5:1u" /* kitty Ctrl-C */,
        "\x1b[1;2;3;4;5;6;7;8;9;10x",
        "\x1b[ q",
    };
    for (const std::string& r : replies) {
        EXPECT_EQ(show(decode_all(r + "x")), show({0x2D78})) << "bytes: " << printable(r);
    }
}

TEST(InputDecoder, KittyControlCCountsAsAnInterrupt) {
    InputDecoder d;
    EXPECT_EQ(show(d.feed("\x1b[99;5u")), show({}));
    EXPECT_EQ(d.take_interrupts(), 1);
    EXPECT_EQ(d.take_interrupts(), 0);
}

TEST(InputDecoder, SequencesSplitAcrossReadsAreReassembled) {
    const std::vector<std::string> sequences = {
        "\x1b[21;2~",
        "\x1bOP",
        "\x1b[[A",
        "\x1b\x1b[21~",
        "\x1b[1;5A",
        "\xc3\xa9",
        "\xf0\x9f\x98\x80",
        "\x1bP>|XTerm(379)\x1b\\",
        "\x1b]11;rgb:0/0/0\x07",
        "\x1b[?64;1;2c",
        "\x1bl",
        "\x1b[34~",
    };
    for (const std::string& s : sequences) {
        const Keys whole = decode_all(s + "x");
        InputDecoder d;
        Keys split;
        for (char c : s + "x") {
            const Keys k = d.feed(std::string(1, c));
            split.insert(split.end(), k.begin(), k.end());
            const Keys t = d.elapse(10);  // the pieces come 10 ms apart
            split.insert(split.end(), t.begin(), t.end());
        }
        EXPECT_EQ(show(split), show(whole)) << "bytes: " << printable(s);
        EXPECT_EQ(d.pending_timeout_ms(), -1);
    }
}

TEST(InputDecoder, LoneEscapeWaitsForTheDelay) {
    InputDecoder d;
    EXPECT_EQ(d.pending_timeout_ms(), -1);
    EXPECT_EQ(show(d.feed("\x1b")), show({}));
    EXPECT_EQ(d.pending_timeout_ms(), 50);
    EXPECT_EQ(show(d.elapse(30)), show({}));
    EXPECT_EQ(d.pending_timeout_ms(), 20);
    EXPECT_EQ(show(d.elapse(19)), show({}));
    EXPECT_EQ(show(d.elapse(1)), show({0x011B}));
    EXPECT_EQ(d.pending_timeout_ms(), -1);
    // After the delay a key is a key of its own, not Alt.
    EXPECT_EQ(show(d.feed("l")), show({0x266C}));
}

TEST(InputDecoder, EscapeThenKeyWithinTheDelayIsAlt) {
    InputDecoder d;
    EXPECT_EQ(show(d.feed("\x1b")), show({}));
    EXPECT_EQ(show(d.elapse(40)), show({}));
    EXPECT_EQ(show(d.feed("l")), show({0x2600}));
}

TEST(InputDecoder, EscapeDelayIsConfigurable) {
    InputDecoder d(DecoderOptions{.esc_delay_ms = 200});
    d.feed("\x1b");
    EXPECT_EQ(show(d.elapse(150)), show({}));
    EXPECT_EQ(show(d.elapse(50)), show({0x011B}));

    InputDecoder immediate(DecoderOptions{.esc_delay_ms = 0});
    immediate.feed("\x1b");
    EXPECT_EQ(immediate.pending_timeout_ms(), 0);
    EXPECT_EQ(show(immediate.elapse(1)), show({0x011B}));
}

TEST(InputDecoder, ABegunReplyStringOutlastsTheEscapeDelay) {
    InputDecoder d;
    EXPECT_EQ(show(d.feed("\x1bP>|XTe")), show({}));
    EXPECT_EQ(show(d.elapse(100)), show({}));  // 100 ms: past the ESC delay, still a reply
    EXPECT_EQ(show(d.feed("rm(379)\x1b\\x")), show({0x2D78}));
    // A reply that never ends is dropped in the end.
    d.feed("\x1b]11;rgb:00");
    EXPECT_EQ(show(d.elapse(500)), show({}));
    EXPECT_EQ(d.pending_timeout_ms(), -1);
}

TEST(InputDecoder, AnEndlessKeypadSequenceIsDroppedLikeAnEndlessCsi) {
    for (const char* lead : {"\x1bO", "\x1b\x1bO", "\x1b[", "\x1b\x1b["}) {
        SCOPED_TRACE(printable(lead));
        InputDecoder d;
        std::size_t most_held = 0;
        d.feed(lead);
        // Past 256 bytes the sequence is noise and goes; what follows is typing again.
        for (int i = 0; i < 64; ++i) {
            d.feed(std::string(100, '5'));
            most_held = std::max(most_held, d.pending_bytes());
        }
        EXPECT_LE(most_held, 300u);
    }
}

TEST(InputDecoder, AnOverlongReplyStringIsSkippedWithoutBeingKept) {
    // Behind an ESC (Alt, or Esc typed just before the reply) the string is skipped the same way.
    for (const char* introducer : {"\x1bP", "\x1b]", "\x1b_", "\x1b\x1bP", "\x1b\x1b]"}) {
        SCOPED_TRACE(printable(introducer));
        InputDecoder d;
        std::size_t most_held = 0;
        EXPECT_EQ(show(d.feed(introducer)), show({}));
        const std::string chunk(4096, 'a');
        for (int i = 0; i < 256; ++i) {  // 1 MiB without a terminator
            EXPECT_EQ(show(d.feed(chunk)), show({}));
            most_held = std::max(most_held, d.pending_bytes());
        }
        EXPECT_LE(most_held, 2 * chunk.size());
        // The terminator split across reads still ends it; the keys after it come through.
        EXPECT_EQ(show(d.feed("aaa\x1b")), show({}));
        EXPECT_EQ(show(d.feed("\\x")), show({0x2D78}));
        EXPECT_EQ(d.pending_timeout_ms(), -1);
    }
    // A skipped string the terminal never ends gives the keyboard back after the string timeout.
    InputDecoder d;
    d.feed("\x1b]" + std::string(10000, 'b'));
    EXPECT_EQ(show(d.feed("x")), show({}));
    EXPECT_EQ(show(d.elapse(500)), show({}));
    EXPECT_EQ(show(d.feed("x")), show({0x2D78}));
}

}  // namespace
}  // namespace tambrix
