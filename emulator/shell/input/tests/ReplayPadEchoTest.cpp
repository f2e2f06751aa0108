// The program played from a log: padecho XORs the serial words of pads 1 and 2 of every frame into
// cartridge RAM, so the battery file written at the end of the log holds the XOR of the log's V and W
// values over all played frames (a value held for two frames cancels itself).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using shell_test::TemporaryDirectory;

constexpr char kPadEchoLog[] = SHELL_TEST_FIXTURES "/inputlog/padecho.inputs";
// The first bytes of a cartridge RAM that no battery file filled.
constexpr char kFreshRamMarker[4] = {'K', 'M', 'R', 'D'};

uint32_t freshRamValue() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(kFreshRamMarker[i])) << (8 * i);
    return value;
}

// The XOR over the played frames of V | W << 16 (the 16 bits a serial read gives of each). The log's
// values press no opposite directions together and leave the low four bits clear (they are no buttons).
uint32_t expectedXor(const std::string& text) {
    InputLog log;
    EXPECT_TRUE(log.Load(text.data(), uint32_t(text.size()), true));
    uint32_t result = 0;
    for (;;) {
        log.PlayFrame();
        if (log.mode != InputLog::kPlay) break;
        const auto word = [&](const char* name) { return uint32_t(channelInteger(log.FindChannel(name).value)) & 0xFFF0u; };
        result ^= word("V") | word("W") << 16;
    }
    return result;
}

uint32_t batteryValue(const std::string& path) {
    const std::string bytes = shell_test::readText(path);
    if (bytes.size() < 4) return 0xFFFFFFFFu;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[size_t(i)])) << (8 * i);
    return value;
}

TEST(ReplayPadEcho, BatteryFileHoldsTheLogsPadWords) {
    const std::string text = shell_test::readText(kPadEchoLog);
    const uint32_t expected = expectedXor(text);
    ASSERT_NE(expected, 0u);

    TemporaryDirectory directory;
    const shell_test::ProgramRun played = shell_test::runProgram(
        {"-rom", PADECHO_IMAGE, "-replay", kPadEchoLog, "--sram-file", directory / "p.sav", "-no-audio"});
    ASSERT_EQ(played.exitStatus, 0) << played.output;
    EXPECT_EQ(batteryValue(directory / "p.sav") ^ freshRamValue(), expected);

    // Without the log no pad is pressed: the value stays as the fresh RAM had it.
    const shell_test::ProgramRun unplayed = shell_test::runProgram(
        {"-rom", PADECHO_IMAGE, "--sram-file", directory / "q.sav", "-during-frames", "60", "-no-audio"});
    ASSERT_EQ(unplayed.exitStatus, 0) << unplayed.output;
    EXPECT_EQ(batteryValue(directory / "q.sav") ^ freshRamValue(), 0u);
}

} // namespace
