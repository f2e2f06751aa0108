// The two-processor cartridge kx1-selftest.vxrom (tests/programs/kx1_selftest.s): loaded by the
// emulator object and run for 30 frames, then run headless by the ravik-kmrd program and ended as
// the console ends a game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/cpu/tests/CallsFixtureResults.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace KMRD::test {
namespace {

constexpr int kSelfTestFrames = 30;
// Accelerator addresses of bank 0, which are I-RAM offsets.
constexpr uint32_t kCallsResults = 0x0600, kMathResults = 0x0620, kDmaCopy = 0x0640;
constexpr uint32_t kIrqsTaken = 0x0650, kNmisTaken = 0x0651, kIrqStatus = 0x0652, kWaiPassed = 0x0653;
constexpr uint32_t kCopyRegion = 0x2000;  // BW-RAM
constexpr uint16_t kCallsStackTop = 0x05FF;
constexpr uint32_t kMainIrqCount = 0x0010, kMainDone = 0x0FFF;

struct MathRow {
    int16_t a;
    uint16_t b;
    bool divide;
};
constexpr MathRow kMathRows[] = {{-1234, 5678, false}, {32767, 0x8000, false}, {-1000, 7, true}, {30000, 250, true}};

// Products of both operands signed; quotient and remainder of a signed dividend by an unsigned
// divisor, the remainder taking the dividend's sign.
uint32_t mathResult(const MathRow& row) {
    if (!row.divide) return uint32_t(int32_t(row.a) * int32_t(int16_t(row.b)));
    const int32_t quotient = row.a / int32_t(row.b), remainder = row.a - quotient * int32_t(row.b);
    return uint32_t(uint16_t(quotient)) | uint32_t(uint16_t(remainder)) << 16;
}

uint8_t dmaByte(uint32_t i) { return uint8_t(i * 29 + 3); }

class Kx1SelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream file(KX1_SELFTEST_IMAGE, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty());
        length = uint32_t(image.size());
        image.resize(std::max<size_t>(image.size(), 8u << 20), 0);  // as start-up reads it
        ::testing::internal::CaptureStdout();
        const int32_t status = emu.Load(image.data(), length, nullptr);
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << output;
    }
    void TearDown() override { emu.Unload(); }
    System& sys() { return *KMRDEmuCore::s_system; }
    const uint8_t* iram() { return sys().kx1.iram; }

    std::vector<uint8_t> image;
    uint32_t length = 0;
    KMRDEmu emu;
};

TEST_F(Kx1SelfTest, BothProcessorsFinishTheirWork) {
    for (int frame = 0; frame < kSelfTestFrames; ++frame) emu.RunFrame();
    EXPECT_EQ(sys().workRam[kMainDone], 0xD5) << "the main CPU saw messages 2, 3 and 4";

    expectCallsResults(iram() + kCallsResults, sys().kx1.bwram + kCopyRegion, kCallsStackTop);
    for (size_t i = 0; i < std::size(kMathRows); ++i) {
        const uint8_t* r = iram() + kMathResults + 4 * i;
        EXPECT_EQ(uint32_t(r[0] | r[1] << 8 | r[2] << 16 | uint32_t(r[3]) << 24), mathResult(kMathRows[i]))
            << "math row " << i;
    }
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(iram()[kDmaCopy + i], dmaByte(i)) << "DMA byte " << i;

    EXPECT_EQ(sys().workRam[kMainIrqCount], 2) << "the accelerator's IRQs the main CPU counted";
    EXPECT_EQ(sys().kx1.cpuStatus & 0x80, 0) << "each cleared through $2202";
    EXPECT_EQ(iram()[kIrqsTaken], 1);
    EXPECT_EQ(iram()[kIrqStatus] & 0x80, 0x80) << "$2301 bit 7 in the accelerator's IRQ handler";
    EXPECT_EQ(iram()[kNmisTaken], 1);
    EXPECT_EQ(iram()[kWaiPassed], 0x5A) << "the IRQ ended the WAI";

    // Resting on its STP: the program word stays on an STP opcode while its clock goes on.
    KX1& k = sys().kx1;
    const uint16_t pc = k.pc, pbr = k.pbr;
    EXPECT_EQ(k.held, 0);
    EXPECT_EQ(KX1_CPU65816<KX1Core>::read8(k, uint8_t(pbr), pc), 0xDB);
    emu.RunFrame();
    EXPECT_EQ(k.pc, pc);
    EXPECT_EQ(k.pbr, pbr);
}

TEST(Kx1SelfTestProgram, RunsHeadlessAndEndsOnSigterm) {
    const shell_test::ProgramRun run = shell_test::runUntilTerminated(KX1_SELFTEST_IMAGE, {"-no-audio"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
}

}  // namespace
}  // namespace KMRD::test
