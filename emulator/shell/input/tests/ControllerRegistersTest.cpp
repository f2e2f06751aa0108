// The controller's pad registers and pad words with scripted buttons: serial and automatic reads,
// the multitap, the player count, the direction rule, the keyboard and the log's pad channels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/input/tests/TestEmu.h"

namespace {

using input_test::s_keys;
using input_test::testKeys;

// Buttons and presence from the test instead of SDL.
class ScriptedPads : public velquorian_controller {
public:
    // Indexed 0-3 for pads 1-4.
    uint32_t buttons[4] = {};
    bool connected[4] = {};
    // Like RavikInput, indexes outside 0-3 read no buttons and no presence.
    uint32_t GetButtons(int pad) override { return pad >= 0 && pad < 4 ? buttons[pad] : 0; }
    bool IsConnected(int pad) override { return pad >= 0 && pad < 4 && connected[pad]; }
    // What the poll does for the next frame: the read flags clear.
    void NextFrame() { std::memset(padReadThisFrame, 0, sizeof padReadThisFrame); }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(s_keys, 0, sizeof s_keys);
        previousKeys_ = keyboardState;
        keyboardState = testKeys;
        // getPortState records into or plays from the global log, so each test starts with a fresh
        // one.
        g_inputLog = InputLog();
    }
    void TearDown() override {
        keyboardState = previousKeys_;
        g_inputLog = InputLog();
    }
    const uint8_t* (*previousKeys_)() = nullptr;
};

// Each row runs on a fresh ScriptedPads, and its int result is compared with expected. Rows that
// check two values pack them as decimal digits, such as r * 10 + next.
struct RegisterRow {
    const char* what;
    std::function<int(ScriptedPads&)> run;
    int expected;
};

// Only the last read's value is returned; the earlier reads just advance the counter.
int readSerial4016Times(ScriptedPads& c, int times) {
    int value = 0;
    for (int i = 0; i < times; ++i) value = c.readSerial4016();
    return value;
}

TEST_F(ControllerTest, RegisterTable) {
    const RegisterRow rows[] = {
        {"17th $4016 read: pad 1 connected", [](ScriptedPads& c) {
             c.padConnected[0] = 1;
             c.write4016(1);
             c.write4016(0);
             return readSerial4016Times(c, 17) & 1;
         }, 1},
        {"17th $4016 read: pad 1 absent", [](ScriptedPads& c) {
             c.write4016(1);
             c.write4016(0);
             return readSerial4016Times(c, 17) & 1;
         }, 0},
        {"first $4016 read is B", [](ScriptedPads& c) {
             c.buttons[0] = padbits::B;
             c.write4016(1);
             c.write4016(0);
             return c.readSerial4016();
         }, 1},
        {"12th $4016 read is R, 13th 0", [](ScriptedPads& c) {
             // 0xFFF0 holds all twelve buttons, so read 12 is R (1) and read 13 is one of the zero
             // bits 12-15: 1 * 10 + 0 = 10.
             c.buttons[0] = 0xFFF0;
             c.write4016(1);
             c.write4016(0);
             const int r = readSerial4016Times(c, 12) & 1;
             return r * 10 + (c.readSerial4016() & 1);
         }, 10},
        {"$4016 after 32 reads starts over", [](ScriptedPads& c) {
             c.buttons[0] = padbits::B;
             c.write4016(1);
             c.write4016(0);
             // After 32 reads the stream starts over, so read 33 is B again.
             readSerial4016Times(c, 32);
             return c.readSerial4016();
         }, 1},
        {"$4016 latched reads 0", [](ScriptedPads& c) {
             c.buttons[0] = padbits::B;
             c.write4016(1);
             // While $4016 bit 0 stays set, a serial read gives 0 even with B down.
             return c.readSerial4016();
         }, 0},
        {"$4017 latched with the multitap", [](ScriptedPads& c) {
             c.multitap = 1;
             c.write4016(1);
             return c.readSerial4017();
         }, 2},
        {"$4017 latched without the multitap", [](ScriptedPads& c) {
             c.write4016(1);
             return c.readSerial4017();
         }, 0},
        {"$4017 bits 4-2 without the multitap", [](ScriptedPads& c) { return c.readSerial4017() & 0x1C; }, 0x1C},
        {"$4017 bits 4-2 with the multitap, $4201 bit 7 clear", [](ScriptedPads& c) {
             c.multitap = 1;
             return c.readSerial4017() & 0x1C;
         }, 0x1C},
        {"$4017 bits 4-2 with the multitap, $4201 bit 7 set", [](ScriptedPads& c) {
             c.multitap = 1;
             c.write4201(0x80);
             return c.readSerial4017() & 0x1C;
         }, 0x1C},
        {"$4017 pad 2 and 3 with the multitap", [](ScriptedPads& c) {
             // Four players turn on the multitap. With bit 7 set, pad 2's B is on bit 0 and pad
             // 3's on bit 1: 0x1C | 0x03 = 0x1F.
             c.SetPlayerCount(4);
             c.write4201(0x80);
             c.buttons[1] = padbits::B;
             c.buttons[2] = padbits::B;
             return c.readSerial4017();
         }, 0x1F},
        {"$4017 pad 4 with the multitap, bit 7 clear", [](ScriptedPads& c) {
             // With bit 7 clear, pad 4's B shows on bit 0: 0x1C | 0x01 = 0x1D.
             c.SetPlayerCount(4);
             c.buttons[3] = padbits::B;
             return c.readSerial4017();
         }, 0x1D},
        {"multitap, $4201 bit 7 clear: $421C is pad 4", [](ScriptedPads& c) {
             c.SetPlayerCount(4);
             c.buttons[2] = 0x1230;
             c.buttons[3] = 0xA5C0;
             // Low byte OR high byte shifted by 8 rebuilds the 16-bit word of the automatic read.
             return c.readAutoPortLow(2) | c.readAutoPortHigh(2) << 8;
         }, 0xA5C0},
        {"multitap, $4201 bit 7 clear: $421E is pad 4", [](ScriptedPads& c) {
             c.SetPlayerCount(4);
             c.buttons[2] = 0x1230;
             c.buttons[3] = 0xA5C0;
             return c.readAutoPortLow(3) | c.readAutoPortHigh(3) << 8;
         }, 0xA5C0},
        {"multitap, $4201 bit 7 set: $421E is pad 3", [](ScriptedPads& c) {
             c.SetPlayerCount(4);
             c.write4201(0x80);
             c.buttons[2] = 0x1230;
             c.buttons[3] = 0xA5C0;
             return c.readAutoPortLow(3) | c.readAutoPortHigh(3) << 8;
         }, 0x1230},
        {"no multitap: $421E is pad 4", [](ScriptedPads& c) {
             // Without the multitap, extraPads 3 lets index 3 read pad 4 directly.
             c.extraPads = 3;
             c.buttons[3] = 0xA5C0;
             return c.readAutoPortLow(3) | c.readAutoPortHigh(3) << 8;
         }, 0xA5C0},
        {"rising edge of $4016 resets the counters once", [](ScriptedPads& c) {
             // $4200 bit 0 enables the automatic read. The first rising edge of $4016 zeroes both
             // counters (first = 0). A second write of 1 is no new edge, so the 5 stays: 0 * 100 +
             // 5.
             c.write4200(1);
             c.startAutoPortRead();
             c.write4016(1);
             const int first = c.serialCount4016 + c.serialCount4017High;
             c.serialCount4016 = 5;
             c.write4016(1);
             return first * 100 + c.serialCount4016;
         }, 5},
        {"automatic read leaves the counters at 16", [](ScriptedPads& c) {
             // After the automatic read, both counters are 16 and last4016 is 0: 1600 + 16 + 0.
             c.write4200(1);
             c.write4016(1);
             c.startAutoPortRead();
             return c.serialCount4016 * 100 + c.serialCount4017High + c.last4016;
         }, 1616},
        {"automatic read off without $4200 bit 0", [](ScriptedPads& c) {
             // Without $4200 bit 0 nothing is read: the counter is 0 from the edge and last4016
             // keeps 1.
             c.write4016(1);
             c.startAutoPortRead();
             return c.serialCount4016 * 100 + c.last4016;
         }, 1},
        {"pad 2 with player count 1", [](ScriptedPads& c) {
             // One player leaves extraPads at 0, so pad 2 reads 0 even with A down.
             c.SetPlayerCount(1);
             c.buttons[1] = padbits::A;
             return c.getPortState(1);
         }, 0},
        {"pad 2 with player count 2", [](ScriptedPads& c) {
             c.SetPlayerCount(2);
             c.buttons[1] = padbits::A;
             return c.getPortState(1);
         }, int(padbits::A)},
        {"player count 2 has no multitap", [](ScriptedPads& c) {
             c.SetPlayerCount(2);
             return int(c.multitap);
         }, 0},
        {"pad index 4 reads absent", [](ScriptedPads& c) {
             // Even with a large extraPads, indexes 4 and -1 read 0.
             c.extraPads = 9;
             return c.getPortState(4) + c.getPortState(-1);
         }, 0},
        {"pad read once per frame", [](ScriptedPads& c) {
             // The first read stores the word for the frame. Later reads return it until NextFrame
             // clears padReadThisFrame.
             c.buttons[0] = padbits::A;
             (void)c.getPortState(0);
             c.buttons[0] = padbits::B;
             const int cached = c.getPortState(0);
             c.NextFrame();
             return cached == int(padbits::A) && c.getPortState(0) == padbits::B;
         }, 1},
    };
    for (const RegisterRow& row : rows) {
        ScriptedPads pads;
        EXPECT_EQ(row.run(pads), row.expected) << row.what;
    }
}

// When both Left and Right are down, the one held last frame stays. From neither or both, Left
// wins. Up and Down work the same way, with Up winning from neither. The last row keeps Right and
// Down and drops Left and Up.
TEST_F(ControllerTest, OppositeDirections) {
    struct Row {
        uint32_t before, now, expected;
    } rows[] = {
        {padbits::Right, padbits::Left | padbits::Right, padbits::Right},
        {padbits::Left, padbits::Left | padbits::Right, padbits::Left},
        {0, padbits::Left | padbits::Right, padbits::Left},
        {padbits::Left | padbits::Right, padbits::Left | padbits::Right, padbits::Left},
        {padbits::Down, padbits::Up | padbits::Down, padbits::Down},
        {0, padbits::Up | padbits::Down, padbits::Up},
        {padbits::Right | padbits::Down, 0xFFF0, 0xFFF0 & ~(padbits::Left | padbits::Up)},
    };
    for (const Row& row : rows) {
        ScriptedPads pads;
        pads.buttons[0] = row.before;
        (void)pads.getPortState(0);
        pads.NextFrame();
        pads.buttons[0] = row.now;
        EXPECT_EQ(pads.getPortState(0), row.expected) << std::hex << row.before << " then " << row.now;
    }
}

TEST_F(ControllerTest, KeyboardDrivesPadOneOnly) {
    ScriptedPads pads;
    pads.SetPlayerCount(2);
    s_keys[SDL_SCANCODE_UP] = 1;
    s_keys[SDL_SCANCODE_RETURN] = 1;
    s_keys[SDL_SCANCODE_KP_2] = 1;
    // Arrow Up gives Up, Return gives Start and keypad 2 gives B, all on pad 1 only.
    EXPECT_EQ(pads.getPortState(0), padbits::Up | padbits::Start | padbits::B);
    EXPECT_EQ(pads.getPortState(1), 0);
}

TEST_F(ControllerTest, PadChannelsOfTheLog) {
    ScriptedPads pads;
    pads.SetPlayerCount(2);
    pads.buttons[0] = padbits::A;

    g_inputLog.Begin();
    (void)pads.getPortState(0);
    // Recording stores pad 1's A (0x0080 = 128) as V128.
    EXPECT_NE(g_inputLog.Text().find("V128"), std::string_view::npos);

    // Played V2048 is 0x0800, Up on pad 1, and W16 is 0x0010, R on pad 2.
    const char played[] = "V2048W16_";
    ASSERT_TRUE(g_inputLog.Load(played, sizeof played - 1, false));
    g_inputLog.PlayFrame();
    pads.NextFrame();
    EXPECT_EQ(pads.getPortState(0), padbits::Up);
    EXPECT_EQ(pads.getPortState(1), padbits::R);

    g_inputLog = InputLog();
    // With injected set and V set to 64, pad 1 reads X (0x0040) without any loaded text.
    g_inputLog.injected = true;
    g_inputLog.FindChannel("V").value = 64;
    pads.NextFrame();
    EXPECT_EQ(pads.getPortState(0), padbits::X);
}

TEST_F(ControllerTest, HugePlayedValuesReadAsZero) {
    ScriptedPads pads;
    // 1e30 cannot fit a pad word, and the pad reads 0.
    const char played[] = "V1e30_";
    ASSERT_TRUE(g_inputLog.Load(played, sizeof played - 1, false));
    g_inputLog.PlayFrame();
    EXPECT_EQ(pads.getPortState(0), 0);
}

} // namespace
