// The loadcheck fixture through KMRDEmu::Load: the reset code ran, frames run, Reset blanks five.
#include "emulator/cpu/System.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace shell_test {
namespace {

// CRC-16 with initial value 0xFFFF and polynomial 0x1021, high bit first and with no final XOR;
// the test compares it with the word the fixture leaves at work RAM address 2.
uint16_t crc16(const std::vector<uint8_t>& bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc ^= uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Reads a little-endian 16-bit word: the low byte at address, the high byte at address + 1.
uint16_t word(const KMRD::System& sys, uint32_t address) {
    return uint16_t(sys.workRam[address] | sys.workRam[address + 1] << 8);
}

using fixture = LoadTest;

TEST_F(fixture, LoadcheckCounterAndCrc) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    KMRD::System& sys = *KMRDEmuCore::s_system;
    std::vector<uint8_t> table(256);
    // Entry i of the expected table is i * 7 + 3 cut to a byte, e.g. entry 40 is 283 & 0xFF = 27.
    for (int i = 0; i < 256; ++i) table[size_t(i)] = uint8_t(i * 7 + 3);
    EXPECT_EQ(std::vector<uint8_t>(sys.workRam + 0x1000, sys.workRam + 0x1100), table);
    EXPECT_EQ(word(sys, 2), crc16(table));
    // The load's own frame ends before an NMI could count; every later frame counts one.
    EXPECT_EQ(word(sys, 0), 0);
    // 59 further frames must add exactly 59 to the counter.
    for (int frame = 0; frame < 59; ++frame) emu.RunFrame();
    EXPECT_EQ(word(sys, 0), 59);
}

TEST_F(fixture, ResetBlanksFiveFrames) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    EXPECT_EQ(emu.blankFrames, 5u);  // the load's own reset
    // Each frame takes one from the count, so five frames use up the five of the load.
    for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    EXPECT_EQ(emu.blankFrames, 0u);
    emu.Reset();
    std::vector<uint32_t> blanks;
    for (int frame = 0; frame < 5; ++frame) {
        blanks.push_back(emu.blankFrames);
        emu.RunFrame();
    }
    // Each value is sampled before its frame, so the run reads 5 down to 1 and only reaches 0
    // after the fifth frame.
    EXPECT_EQ(blanks, (std::vector<uint32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(emu.blankFrames, 0u);
}

TEST_F(fixture, LoadUnloadLoad) {
    const std::vector<uint8_t> file = readBinary(LOADCHECK_IMAGE);
    ASSERT_EQ(load(file), 0);
    // Unload clears the static system pointer; the second load starts the counter again from 0, so
    // three frames give 3.
    emu.Unload();
    EXPECT_EQ(KMRDEmuCore::s_system, nullptr);
    ASSERT_EQ(load(file), 0);
    for (int frame = 0; frame < 3; ++frame) emu.RunFrame();
    EXPECT_EQ(word(*KMRDEmuCore::s_system, 0), 3);
}

} // namespace
} // namespace shell_test
