// One table of ADC, SBC, CMP, CPX, CPY and BIT rows (tests/programs/arithmetic_table.s) run by the main
// CPU into work RAM and by the accelerator into BW-RAM: the two result blocks must be equal byte for
// byte, so an accelerator whose digit or flag rules drift from the main CPU's fails here, and the
// hand-worked rows at the start must hold their values on both.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

constexpr uint32_t kTableResults = 0x1000;  // in work RAM (main CPU) and in BW-RAM (accelerator)
constexpr uint32_t kTableRowBytes = 3;      // A (X or Y for CPX and CPY), then the P pushed after it
constexpr uint32_t kHandRows = 34, kGridRows = 18 * 40;

// A row's P: its flags, I (set on both processors) and the M and X bits of its width-mode row.
constexpr uint8_t tableP(uint8_t flags, unsigned row) {
    return uint8_t(flags | kFlagI | (rowHasWideA(row) ? 0 : kFlagM) | (rowHasNarrowIndex(row) ? kFlagX : 0));
}

struct HandRow {
    const char* name;
    uint16_t a;
    uint8_t p;
};

// clang-format off
const HandRow kHandRowValues[kHandRows] = {
    {"ADC $7F + $01, B $5A",     0x5A80, tableP(kFlagV | kFlagN, 2)},
    {"SBC $80 - $01 with C",     0x5A7F, tableP(kFlagV | kFlagC, 2)},
    {"ADC 16-bit $FFFF + 1",     0x0000, tableP(kFlagC | kFlagZ, 1)},
    {"SBC 16-bit 0 - 0",         0xFFFF, tableP(kFlagN, 1)},
    {"decimal $99 + $01",        0x0000, tableP(kFlagD | kFlagC | kFlagZ, 2)},
    {"decimal $0F + $01",        0x0016, tableP(kFlagD, 2)},
    {"decimal $FF + $FF + C",    0x0055, tableP(kFlagD | kFlagC | kFlagV, 2)},
    {"decimal $99 + $99 + C",    0x0099, tableP(kFlagD | kFlagC | kFlagN, 2)},
    {"decimal $45 + $38",        0x0083, tableP(kFlagD | kFlagV | kFlagN, 2)},
    {"decimal $9999 + 1",        0x0000, tableP(kFlagD | kFlagC | kFlagZ, 1)},
    {"decimal $1234 + $8765",    0x9999, tableP(kFlagD | kFlagN, 1)},
    {"decimal $00FF + 1",        0x0166, tableP(kFlagD, 1)},
    {"decimal $00 - $01",        0x0099, tableP(kFlagD | kFlagN, 2)},
    {"decimal $10 - $01",        0x0009, tableP(kFlagD | kFlagC, 2)},
    {"decimal $00 - $00 no C",   0x0099, tableP(kFlagD | kFlagN, 2)},
    {"decimal $0A - $00",        0x00A4, tableP(kFlagD | kFlagN, 2)},
    {"decimal $0F - $00",        0x00A9, tableP(kFlagD | kFlagN, 2)},
    {"decimal $F0 - $00",        0x0090, tableP(kFlagD | kFlagN, 2)},
    {"decimal $A0 - $00",        0x0040, tableP(kFlagD | kFlagV, 2)},
    {"decimal $00 - $0A",        0x0090, tableP(kFlagD | kFlagN, 2)},
    {"decimal $0000 - $0001",    0x9999, tableP(kFlagD | kFlagN, 1)},
    {"decimal $1000 - $0001",    0x0999, tableP(kFlagD | kFlagC, 1)},
    {"decimal $000A - 0",        0x99A4, tableP(kFlagD | kFlagN, 1)},
    {"decimal $00A0 - 0",        0x9A40, tableP(kFlagD | kFlagN, 1)},
    {"CMP $1280 with $80",       0x1280, tableP(kFlagZ | kFlagC, 2)},
    {"CMP $01 with $02",         0x0001, tableP(kFlagN, 2)},
    {"CMP $8000 with $0001",     0x8000, tableP(kFlagC, 1)},
    {"CMP $0000 with $8000",     0x0000, tableP(kFlagN, 1)},
    {"CPX $34 in row 3",         0x0034, tableP(kFlagZ | kFlagC, 3)},
    {"CPX $0034 in row 1",       0x0034, tableP(kFlagZ | kFlagC, 1)},
    {"CMP with D and V",         0x0010, tableP(kFlagD | kFlagV | kFlagC, 2)},
    {"BIT # with A = 0",         0x0000, tableP(kFlagN | kFlagV | kFlagZ, 2)},
    {"BIT dp $C0 with A = $3F",  0x003F, tableP(kFlagZ | kFlagN | kFlagV, 2)},
    {"BIT dp 16-bit $4000",      0x4000, tableP(kFlagV, 1)},
};
// clang-format on

std::string rowText(const uint8_t* rows, uint32_t index) {
    const uint8_t* r = rows + index * kTableRowBytes;
    return "A=" + hexText(uint32_t(r[0] | r[1] << 8), 4) + " P=" + hexText(r[2], 2);
}

TEST(Kx1ArithmeticTable, AcceleratorAndMainCpuGiveTheSameRows) {
    testing::TestConsole mainCpu, accelerator;
    ASSERT_TRUE(runAcceleratorProgram(mainCpu, PROGRAM_ARITHMETIC_TABLE_BIN));
    ASSERT_TRUE(runAcceleratorProgram(accelerator, PROGRAM_ARITHMETIC_TABLE_KX1_BIN));
    ASSERT_EQ(accelerator.system().kx1.held, 1) << "the accelerator ends holding itself";
    const uint8_t* cpuRows = mainCpu.system().workRam + kTableResults;
    const uint8_t* kx1Rows = accelerator.system().kx1.bwram + kTableResults;

    for (uint32_t i = 0; i < kHandRows; ++i) {
        const HandRow& h = kHandRowValues[i];
        const std::string expected = "A=" + hexText(h.a, 4) + " P=" + hexText(h.p, 2);
        EXPECT_EQ(rowText(cpuRows, i), expected) << "main CPU, row " << i << ": " << h.name;
        EXPECT_EQ(rowText(kx1Rows, i), expected) << "accelerator, row " << i << ": " << h.name;
    }
    int mismatches = 0;
    for (uint32_t i = 0; i < kHandRows + kGridRows && mismatches < 10; ++i)
        if (rowText(cpuRows, i) != rowText(kx1Rows, i)) {
            ++mismatches;
            ADD_FAILURE() << "row " << i << ": main CPU " << rowText(cpuRows, i) << ", accelerator "
                          << rowText(kx1Rows, i);
        }
    // The last row was written: a program cut short leaves zeros there on both.
    const uint32_t last = (kHandRows + kGridRows - 1) * kTableRowBytes + 2;
    EXPECT_NE(cpuRows[last], 0) << "the main CPU's last row";
}

}  // namespace
}  // namespace KMRD::test
