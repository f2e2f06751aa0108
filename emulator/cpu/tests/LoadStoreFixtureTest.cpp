// Runs fixtures/loadstore.s and compares work RAM with the copy plan of its header comment.

#include <cstdio>
#include <string>

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {

namespace {

uint8_t patternByte(uint32_t i) { return uint8_t(i * 73 + 41 + (i >> 3)); }

struct Region {
    uint32_t address;      // 24-bit, bank $7E/$7F
    uint32_t firstByte;    // pattern offset of the region's first byte
    uint32_t length;
};

// Where the program leaves copies of the pattern.
constexpr Region kCopies[] = {
    {0x7E2000, 0, 256}, {0x7E2100, 0, 256}, {0x7E2200, 0, 256}, {0x7E2300, 0, 256}, {0x7E1900, 0, 256},
    {0x7E2400, 0, 256}, {0x7E2500, 0, 256}, {0x7E1B00, 0, 256}, {0x7E1D00, 0, 256}, {0x7E2600, 0, 256},
    {0x7E2700, 0, 256},
    {0x7E1E00, 0, 16},  {0x7E1E10, 0, 16},  {0x7E1E20, 0, 16},  {0x7E1E30, 0, 16},  {0x7E1E40, 0, 16},
    {0x7E1E50, 0, 16},  {0x7E0200, 0, 16},  {0x7E1E60, 0, 16},  {0x7E1E70, 16, 16}, {0x7E1E80, 16, 16},
    {0x7E1E90, 16, 16}, {0x7E1EA0, 32, 16}, {0x7E1EB0, 32, 16}, {0x7E1EC0, 32, 16},
};

// Cleared by the STZ forms at the end: 16-bit words, then one byte.
constexpr uint32_t kClearedWords[] = {0x7E1E22, 0x7E1E04, 0x7E1E36, 0x7E1E68};
constexpr uint32_t kClearedByte = 0x7E1E71;

uint32_t workRamOffset(uint32_t address24) { return address24 - 0x7E0000; }

class LoadStoreFixture : public CpuHarness {
protected:
    void SetUp() override {
        CpuHarness::SetUp();
        installLoadStoreHandlers();
        // The mode, flow and stack instructions the program needs around its loads and stores.
        install(0x18, &CPU::do18);  // CLC
        install(0xFB, &CPU::doFB);  // XCE
        install(0xC2, &CPU::doC2);  // REP
        install(0xE2, &CPU::doE2);  // SEP
        install(0x5B, &CPU::do5B);  // TCD
        install(0x48, &CPU::do48);  // PHA
        install(0xAB, &CPU::doAB);  // PLB
        install(0xF4, &CPU::doF4);  // PEA
        install(0xFA, &CPU::doFA);  // PLX
        install(0xCA, &CPU::doCA);  // DEX
        install(0x88, &CPU::do88);  // DEY
        install(0x10, &CPU::do10);  // BPL
        install(0xBB, &CPU::doBB);  // TYX
        install(0x8A, &CPU::do8A);  // TXA
        install(0x98, &CPU::do98);  // TYA
        install(0xDB, &CPU::doDB);  // STP
    }

    std::vector<uint8_t> expectedWorkRam() const {
        std::vector<uint8_t> expected(sys->workRam, sys->workRam + System::kWorkRamSize);
        for (const Region& r : kCopies)
            for (uint32_t i = 0; i < r.length; ++i) expected[workRamOffset(r.address) + i] = patternByte(r.firstByte + i);
        for (uint32_t word : kClearedWords) expected[workRamOffset(word)] = expected[workRamOffset(word) + 1] = 0;
        expected[workRamOffset(kClearedByte)] = 0;
        return expected;
    }
};

TEST_F(LoadStoreFixture, CopiesThePatternThroughEveryMode) {
    ASSERT_TRUE(loadFixture(FIXTURE_LOADSTORE_BIN));
    // Step one instruction at a time to see which opcodes the program ran.
    bool ran[256] = {};
    StopResult result;
    for (int n = 0; n < 100000 && !result.stopped && result.error.empty(); ++n) {
        const uint32_t pc = sys->programCounter;
        ran[sys->read8(uint8_t(pc >> 16), uint16_t(pc))] = true;  // the program runs from ROM
        const StopResult one = runUntilStop(1);
        result.stopped = one.stopped;
        result.error = one.error;
        result.steps += one.steps;
        result.pc = one.pc;
    }
    ASSERT_TRUE(result.error.empty()) << result.error;
    ASSERT_TRUE(result.stopped) << "no STP after " << result.steps << " steps, PC=" << std::hex << result.pc;
    std::string missing;
    for (int op = 0; op < 256; ++op) {
        if (CPU::s_opcodeDispatch[op] == nullptr || ran[op]) continue;
        char text[8];
        std::snprintf(text, sizeof text, " $%02X", op);
        missing += text;
    }
    EXPECT_TRUE(missing.empty()) << "installed opcodes the program never ran:" << missing;

    // Only the planned regions are compared: the rest holds pointers and the stack.
    const std::vector<uint8_t> expected = expectedWorkRam();
    std::string mismatches;
    int count = 0;
    auto compare = [&](uint32_t address, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t offset = workRamOffset(address) + i;
            if (sys->workRam[offset] == expected[offset]) continue;
            if (++count <= 16) {
                char line[64];
                std::snprintf(line, sizeof line, "\n  $%06X: expected %02X, actual %02X", 0x7E0000 + offset,
                              expected[offset], sys->workRam[offset]);
                mismatches += line;
            }
        }
    };
    for (const Region& r : kCopies) compare(r.address, r.length);
    EXPECT_EQ(count, 0) << count << " bytes differ after " << result.steps << " steps:" << mismatches;
}

}  // namespace
}  // namespace KMRD::test
