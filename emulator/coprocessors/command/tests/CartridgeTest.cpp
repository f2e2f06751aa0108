// The test cartridge (fixtures/cmdcalc.s) in a whole console: the model's command lists through the
// data port at $00:6000, every result byte and the status byte in work RAM as the model computed
// them; then the products its NMI takes each frame with the matrix it set the frame before. And the
// limits a QuickSave's counters are brought back into when the console loads it.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/tests/CartridgeSupport.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"
#include "emulator/coprocessors/command/tests/ModelCases.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"

namespace cmdcop_test {
namespace {

constexpr uint32_t kResults = 0x2000; // work RAM offsets of the cartridge's variables
constexpr uint32_t kFrames = 0x1F02;
constexpr uint32_t kProducts = 0x3000;

std::vector<int16_t> frameVector(uint16_t frame) {
    return {int16_t(frame), int16_t(frame * 2), int16_t(uint16_t(frame * 2) ^ 0x1234)};
}

TEST_F(CmdCop, Cartridge) {
    ASSERT_EQ(load(shell_test::readBinary(CMDCALC_IMAGE)), 0) << output;
    KMRD::System& s = *KMRDEmuCore::s_system;
    ASSERT_TRUE(runUntilDone()) << "the list never finished";

    std::vector<uint8_t> expected;
    const auto expect = [&expected](const auto& cases) {
        for (const auto& c : cases) {
            for (int k = 0; k < c.resultWords; ++k) {
                expected.push_back(uint8_t(c.results[k]));
                expected.push_back(uint8_t(uint16_t(c.results[k]) >> 8));
            }
            expected.push_back(0x80);
        }
    };
    expect(kModelCases);
    expect(kProjectionCases);
    const std::vector<uint8_t> stored(s.workRam + kResults, s.workRam + kResults + expected.size());
    EXPECT_EQ(stored, expected);

    for (int frame = 0; frame < 10; ++frame)
        emu.RunFrame();
    const uint16_t n = uint16_t(s.workRam[kFrames] | s.workRam[kFrames + 1] << 8);
    ASSERT_GT(n, 1);
    KMRD::CommandCoprocessor unit = poweredUnit();
    const std::vector<int16_t> angles = frameVector(uint16_t(n - 1));
    run(unit, 0x11, {0x7FFF, angles[0], angles[1], angles[2]}, 0);
    const std::vector<int16_t> vector = frameVector(n);
    send(unit, 0x19, vector.data(), 3);
    const uint8_t* slot = s.workRam + kProducts + (n & 63) * 8;
    for (int16_t word : receive(unit, 3)) {
        EXPECT_EQ(slot[0] | slot[1] << 8, uint16_t(word));
        slot += 2;
    }
}

// A QuickSave whose block holds counters the port never produces loads with them brought back into
// range, and the port goes on working.
TEST_F(CmdCop, RestoredCountersAreLimited) {
    ASSERT_EQ(load(shell_test::readBinary(CMDCALC_IMAGE)), 0) << output;
    KMRD::System& s = *KMRDEmuCore::s_system;
    KMRD::CommandCoprocessor& unit = KMRD::g_commandCoprocessor;
    unit.resetPort();
    unit.commandByte = 0x08;
    unit.paramsRemaining = unit.paramPos = unit.resultsRemaining = unit.resultPos = 0xFFFF;
    std::vector<uint8_t> save(quicksave::boundFor(s));
    save.resize(quicksave::Write(s, save.data(), uint32_t(save.size())));
    ASSERT_FALSE(save.empty());
    unit.resetPort();
    ASSERT_EQ(quicksave::Load(s, save.data(), uint32_t(save.size())), 0u);
    EXPECT_EQ(unit.paramsRemaining, 6);
    EXPECT_EQ(unit.paramPos, 16);
    EXPECT_EQ(unit.resultsRemaining, 2048);
    EXPECT_EQ(unit.resultPos, 16);
    unit.resetPort();
    EXPECT_EQ(run(unit, 0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

// A QuickSave taken five reads into a line of a raster stream and loaded into a fresh console: the
// stream goes on with the bytes the uninterrupted one delivers.
TEST_F(CmdCop, QuickSaveResumesAStream) {
    const std::vector<uint8_t> file = shell_test::readBinary(CMDCALC_IMAGE);
    ASSERT_EQ(load(file), 0) << output;
    KMRD::CommandCoprocessor& unit = KMRD::g_commandCoprocessor;
    unit.resetPort();
    // A view level with the horizon: sin P6 = 0x7FFF, so every line of the stream differs.
    run(unit, 0x02, {-500, 200, 200, 2000, 384, -0x4000, 0x4000}, 4);
    send(unit, 0x0A, std::vector<int16_t>{-60}.data(), 1);
    for (int k = 0; k < 8 + 5; ++k)
        unit.read(kDataPort);
    std::vector<uint8_t> save(quicksave::boundFor(*KMRDEmuCore::s_system));
    save.resize(quicksave::Write(*KMRDEmuCore::s_system, save.data(), uint32_t(save.size())));
    ASSERT_FALSE(save.empty());
    KMRD::CommandCoprocessor uninterrupted = unit;
    std::vector<uint8_t> expected;
    for (int k = 0; k < 40; ++k)
        expected.push_back(uninterrupted.read(kDataPort));

    emu.Unload();
    ASSERT_EQ(load(file), 0) << output;
    unit = KMRD::CommandCoprocessor{};
    ASSERT_EQ(quicksave::Load(*KMRDEmuCore::s_system, save.data(), uint32_t(save.size())), 0u);
    std::vector<uint8_t> resumed;
    for (int k = 0; k < 40; ++k)
        resumed.push_back(unit.read(kDataPort));
    EXPECT_EQ(resumed, expected);
    EXPECT_NE(std::vector<uint8_t>(expected.begin() + 3, expected.begin() + 11),
              std::vector<uint8_t>(expected.begin() + 11, expected.begin() + 19));
}

} // namespace
} // namespace cmdcop_test
