/*
 * Checks key values against tables of exact 16-bit results, then drives the key queue through its
 * push, type, peek, pop and interrupt entry points. A key value holds a scan code in the high byte
 * and a character in the low byte, so 0x266C is scan 0x26 with 'l'. The two ways into the queue
 * part when the buffer is full: pc_push_key refuses the key, while pc_type_key lets it wait and
 * enter the buffer later. The queue tests work on the global pc and count on the fixture to hand
 * it over with no keys in it.
 */
#include "pc/bios_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "pc/frontend.h"
#include "pc/interrupt.h"
#include "tests/support/fresh_program.h"

namespace tambrix {
namespace {

struct KeyCase {
    PcKey key;
    // Modifier bits ORed together. Alt outranks Ctrl and Shift for letters: 'a' with Ctrl and Alt
    // expects 0x1E00, as Alt alone would, not the 0x1E01 of Ctrl.
    int mods;
    // A low byte of 0 marks a key press that gives no character, such as 0x3B00 for F1.
    uint16_t value;
};

TEST(BiosKeyValue, MatchesWhatAPcKeyboardProduces) {
    // clang-format off
    const KeyCase cases[] = {
        {PcKey::l, 0, 0x266C},            {PcKey::l, mod_shift, 0x264C},   {PcKey::l, mod_alt, 0x2600},
        {PcKey::l, mod_alt | mod_shift, 0x2600}, {PcKey::l, mod_ctrl | mod_alt, 0x2600},
        {PcKey::a, mod_ctrl | mod_alt, 0x1E00}, {PcKey::z, mod_ctrl | mod_alt | mod_shift, 0x2C00},
        {PcKey::a, mod_ctrl, 0x1E01},     {PcKey::z, mod_ctrl, 0x2C1A},    {PcKey::g, 0, 0x2267},
        {PcKey::enter, 0, 0x1C0D},        {PcKey::enter, mod_ctrl, 0x1C0A}, {PcKey::esc, 0, 0x011B},
        {PcKey::backspace, 0, 0x0E08},    {PcKey::tab, 0, 0x0F09},         {PcKey::tab, mod_shift, 0x0F00},
        {PcKey::f1, 0, 0x3B00},           {PcKey::f7, 0, 0x4100},          {PcKey::f10, 0, 0x4400},
        {PcKey::f10, mod_shift, 0x5D00},  {PcKey::f1, mod_shift, 0x5400},  {PcKey::f10, mod_ctrl, 0x6700},
        {PcKey::f1, mod_ctrl, 0x5E00},    {PcKey::f10, mod_alt, 0x7100},   {PcKey::f1, mod_alt, 0x6800},
        {PcKey::f11, 0, 0x8500},          {PcKey::f12, 0, 0x8600},
        {PcKey::home, 0, 0x4700},         {PcKey::up, 0, 0x4800},          {PcKey::pgup, 0, 0x4900},
        {PcKey::left, 0, 0x4B00},         {PcKey::right, 0, 0x4D00},       {PcKey::end, 0, 0x4F00},
        {PcKey::down, 0, 0x5000},         {PcKey::pgdn, 0, 0x5100},        {PcKey::ins, 0, 0x5200},
        {PcKey::del, 0, 0x5300},          {PcKey::left, mod_ctrl, 0x7300}, {PcKey::right, mod_ctrl, 0x7400},
        {PcKey::end, mod_ctrl, 0x7500},   {PcKey::pgdn, mod_ctrl, 0x7600}, {PcKey::home, mod_ctrl, 0x7700},
        {PcKey::pgup, mod_ctrl, 0x8400},  {PcKey::d1, mod_alt, 0x7800},    {PcKey::d0, mod_alt, 0x8100},
        {PcKey::backslash, mod_ctrl, 0x2B1C}, {PcKey::rbracket, mod_ctrl, 0x1B1D},
        {PcKey::d6, mod_ctrl, 0x071E},    {PcKey::minus, mod_ctrl, 0x0C1F}, {PcKey::d2, mod_ctrl, 0x0300},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        char where[64];
        std::snprintf(where, sizeof where, "scan %02X mods %d", static_cast<int>(c.key), c.mods);
        SCOPED_TRACE(where);
        EXPECT_EQ(bios_key_value(c.key, c.mods), c.value);
    }
}

// The reverse direction: a character gives the key press that types it, Shift or Ctrl included, so
// '!' shares scan 0x02 with '1'. Codes with a key of their own use it: '\b' is Backspace, not
// Ctrl+H. NUL still has a key, 0x0300, so the 0 for 0x80 can mean that no key types it.
TEST(BiosKeyForChar, GivesTheKeyThatTypesTheCharacter) {
    const std::pair<uint8_t, uint16_t> cases[] = {
        {'l', 0x266C},  {'L', 0x264C},  {'q', 0x1071},  {'Q', 0x1051},  {'1', 0x0231},
        {'!', 0x0221},  {'@', 0x0340},  {' ', 0x3920},  {'.', 0x342E},  {'-', 0x0C2D},
        {'_', 0x0C5F},  {'~', 0x297E},  {'\r', 0x1C0D}, {'\n', 0x1C0A}, {'\t', 0x0F09},
        {'\b', 0x0E08}, {0x1B, 0x011B}, {0x01, 0x1E01}, {0x03, 0x2E03}, {0x1C, 0x2B1C},
        {0x00, 0x0300}, {0x80, 0x0000},
    };
    for (auto [ch, value] : cases) {
        // The cast prints a number; a uint8_t would be streamed as a raw character.
        SCOPED_TRACE(static_cast<int>(ch));
        EXPECT_EQ(bios_key_for_char(ch), value);
    }
}

class KeyQueueTest : public FreshPc {};

TEST_F(KeyQueueTest, KeepsOrderAndDropsKeysWhenFull) {
    // Values start at 1 because a pop from an empty queue returns 0.
    for (int i = 0; i < key_queue_size; ++i) EXPECT_TRUE(pc_push_key(static_cast<uint16_t>(i + 1)));
    EXPECT_FALSE(pc_push_key(0xFFFF));
    EXPECT_EQ(pc_peek_key(), 1);
    for (int i = 0; i < key_queue_size; ++i) EXPECT_EQ(pc_pop_key(), i + 1);
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc_pop_key(), 0);
}

// A paste of 600 values: the buffer never holds more than it can, and every key reaches the
// program in order, also through a drain that reads as the program does.
TEST_F(KeyQueueTest, TypedKeysBeyondTheBufferWaitAndComeInOrder) {
    // Must exceed key_queue_size so that keys have to wait, and stay below 0xFFFF so that each
    // value is distinct.
    constexpr int typed = 3000;
    for (int i = 0; i < typed; ++i) pc_type_key(static_cast<uint16_t>(i + 1));
    EXPECT_EQ(pc.keys.count, key_queue_size);
    EXPECT_EQ(pc_keys_typed_ahead(), static_cast<std::size_t>(typed - key_queue_size));
    EXPECT_FALSE(pc_push_key(0xFFFF));  // the buffer itself is as full as a PC's
    for (int i = 0; i < typed; ++i) {
        ASSERT_TRUE(pc_key_waiting()) << "key " << i;
        ASSERT_EQ(pc_pop_key(), i + 1);
        ASSERT_LE(pc.keys.count, key_queue_size);
    }
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc_keys_typed_ahead(), 0u);

    // Keys typed after a paste wait behind it, even when the buffer has room by then.
    for (int i = 0; i < key_queue_size + 2; ++i) pc_type_key(0x0100);
    // Three pops leave key_queue_size - 1 of the key_queue_size + 2 keys, so nothing needs to wait
    // any more and the buffer has one free place for 0x0200.
    pc_pop_key();
    pc_pop_key();
    pc_pop_key();
    pc_type_key(0x0200);
    int before = 0;
    // Peeking before popping stops at 0x0200 without removing it, so the pop after the loop can
    // still check it.
    while (pc_key_waiting() && pc_peek_key() == 0x0100) {
        pc_pop_key();
        ++before;
    }
    EXPECT_EQ(before, key_queue_size - 1);
    EXPECT_EQ(pc_pop_key(), 0x0200);

    for (int i = 0; i < key_queue_size + 10; ++i) pc_type_key(0x0300);
    pc_reset();
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc_keys_typed_ahead(), 0u);
}

// What a front end still holds goes with the keys the PC holds.
TEST_F(KeyQueueTest, ForgettingTypedKeysEmptiesTheBufferTheWaitingKeysAndTheFrontEnd) {
    // Does nothing but count the discard_input calls that reach it.
    struct HoldingFrontend : Frontend {
        void present(const PcState&) override {}
        void read_keys(int) override {}
        void sound(int) override {}
        bool take_interrupt() override { return false; }
        void discard_input() override { ++discards; }
        int discards = 0;
    } holding;
    pc_attach(holding);
    for (int i = 0; i < key_queue_size + 100; ++i) pc_type_key(key_enter);
    pc_forget_typed_keys();
    EXPECT_EQ(holding.discards, 1);
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc_keys_typed_ahead(), 0u);
    pc_type_key(0x266C);  // typing goes on as before
    EXPECT_EQ(pc_pop_key(), 0x266C);
    // holding is a local variable, so the fixture's front end has to be attached again before it
    // goes out of scope.
    pc_attach(fe());
}

TEST_F(KeyQueueTest, ServiceZeroWaitsAndServiceOnePeeks) {
    fe().type_keys({0x266C, key_enter});
    CpuRegisters r;
    // AH picks the service and AX also returns the key, so AX is loaded again before each call.
    // Service 0 is called only while a key is left, since it would wait for one otherwise.
    r.ax = 0x0100;
    pc_interrupt(0x16, r);
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax, 0x266C);
    r.ax = 0x0000;
    pc_interrupt(0x16, r);
    EXPECT_EQ(r.ax, 0x266C);  // the peek left it in the buffer
    r.ax = 0x0000;
    pc_interrupt(0x16, r);
    EXPECT_EQ(r.ax, key_enter);
    r.ax = 0x0100;
    pc_interrupt(0x16, r);
    EXPECT_TRUE(r.zero);
}

}  // namespace
}  // namespace tambrix
