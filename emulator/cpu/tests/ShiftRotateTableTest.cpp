// ASL, LSR, ROL, ROR, INC and DEC: one row per opcode and width on the common layout (result,
// written value, flags, cycles, open-bus byte), the flag edge cases and decMemory.

#include "emulator/cpu/tests/AluLayout.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

using namespace alu;

class ShiftRotateTable : public AluHarness {};

// One operation: its six opcodes (A, d, d,x, a, a,x) and one input and outcome per width.
struct Operation {
    const char* name;
    OpcodeRow rows[5];
    uint8_t p8;
    uint8_t value8, result8;
    uint8_t pAfter8;
    uint8_t p16;
    uint16_t value16, result16;
    uint8_t pAfter16;
};

// Every memory form charges one internal operation beyond its mode, the accumulator forms one.
#define RMW_ROWS(acc, dir, dirx, abs, absx, name)                                                  \
    {ALU_ROW(acc, name " A", Accumulator, Unchanged, 1), ALU_ROW(dir, name " d", Direct, Operand, 1), \
     ALU_ROW(dirx, name " d,x", DirectX, Operand, 1), ALU_ROW(abs, name " a", Absolute, OperandHigh, 1), \
     ALU_ROW(absx, name " a,x", AbsoluteX, OperandHigh, 1)}

const Operation kOperations[] = {
    // ASL $80 -> $00 with C and Z; 16-bit $4000 -> $8000, C clear, N.
    {"ASL", RMW_ROWS(0A, 06, 16, 0E, 1E, "ASL"), kM8, 0x80, 0x00, kM8 | kFlagC | kFlagZ, kFlagC, 0x4000, 0x8000, kFlagN},
    // LSR clears N: $01 -> $00 with C and Z; 16-bit $8001 -> $4000 with C.
    {"LSR", RMW_ROWS(4A, 46, 56, 4E, 5E, "LSR"), kM8 | kFlagN, 0x01, 0x00, kM8 | kFlagC | kFlagZ, kFlagN, 0x8001, 0x4000,
     kFlagC},
    // ROL with C set: $80 -> $01, C from bit 7; 16-bit $4000 -> $8001, C clear, N.
    {"ROL", RMW_ROWS(2A, 26, 36, 2E, 3E, "ROL"), kM8 | kFlagC, 0x80, 0x01, kM8 | kFlagC, kFlagC, 0x4000, 0x8001, kFlagN},
    // ROR sets N from the old C: $01 with C -> $80, C and N; 16-bit $8000 without C -> $4000.
    {"ROR", RMW_ROWS(6A, 66, 76, 6E, 7E, "ROR"), kM8 | kFlagC, 0x01, 0x80, kM8 | kFlagC | kFlagN, kFlagZ, 0x8000, 0x4000,
     0},
    // INC keeps C: $FF -> $00 with Z; 16-bit $7FFF -> $8000 with N.
    {"INC", RMW_ROWS(1A, E6, F6, EE, FE, "INC"), kM8 | kFlagC, 0xFF, 0x00, kM8 | kFlagC | kFlagZ, kFlagC | kFlagZ, 0x7FFF,
     0x8000, kFlagC | kFlagN},
    // DEC keeps C and V: $01 -> $00 with Z; 16-bit $0000 -> $FFFF with N.
    {"DEC", RMW_ROWS(3A, C6, D6, CE, DE, "DEC"), kM8 | kFlagV, 0x01, 0x00, kM8 | kFlagV | kFlagZ, kFlagC, 0x0000, 0xFFFF,
     kFlagC | kFlagN},
};

TEST_F(ShiftRotateTable, Opcodes) {
    std::vector<CpuCase> cases;
    for (const Operation& op : kOperations) {
        for (const OpcodeRow& row : op.rows) {
            install(row.opcode, row.handler);
            if (row.mode == Mode::Accumulator) {
                // 8 bits: B keeps its value.
                cases.push_back(buildCase(row, false, op.p8, uint16_t(0x3C00 | op.value8), 0,
                                          {uint16_t(0x3C00 | op.result8), op.pAfter8}));
                cases.push_back(buildCase(row, true, op.p16, op.value16, 0, {op.result16, op.pAfter16}));
            } else {
                cases.push_back(buildCase(row, false, op.p8, 0x5A5A, op.value8, {0x5A5A, op.pAfter8, true, op.result8}));
                cases.push_back(buildCase(row, true, op.p16, 0x5A5A, op.value16, {0x5A5A, op.pAfter16, true, op.result16}));
            }
        }
    }
    runLayoutCases(cases);
}

TEST_F(ShiftRotateTable, FlagEdgeCases) {
    install(0x6A, &CPU::do6A);
    install(0x2A, &CPU::do2A);
    install(0x1A, &CPU::do1A);
    install(0x4A, &CPU::do4A);
    constexpr int32_t a = kSlow, io = kInternal;
    runCases({
        {.name = "ROR A with C set and A = 0: N set, Z clear", .before = {.a = 0x0000, .p = kFlagC}, .code = {0x6A},
         .after = {.a = 0x8000, .p = kFlagN}, .cycles = a + io},
        {.name = "ROL A with C set on zero gives 1", .before = {.a = 0x0000, .p = kM8 | kFlagC}, .code = {0x2A},
         .after = {.a = 0x0001, .p = kM8}, .cycles = a + io},
        {.name = "8-bit INC A on $12FF gives $1200", .before = {.a = 0x12FF, .p = kM8}, .code = {0x1A},
         .after = {.a = 0x1200, .p = kM8 | kFlagZ}, .cycles = a + io},
        {.name = "LSR A in emulation mode", .before = {.a = 0x77FF, .p = kFlagN, .e = 1}, .code = {0x4A},
         .after = {.a = 0x777F, .p = 0x30 | kFlagC}, .cycles = a + io},
    });
}

TEST_F(ShiftRotateTable, IndexedBankCrossing) {
    const std::pair<uint8_t, CPU::Handler> handlers[] = {{0x1E, &CPU::do1E}, {0x5E, &CPU::do5E}, {0x3E, &CPU::do3E},
                                                         {0x7E, &CPU::do7E}, {0xFE, &CPU::doFE}, {0xDE, &CPU::doDE}};
    constexpr int32_t a = kSlow, io = kInternal;
    std::vector<CpuCase> cases;
    for (const auto& [opcode, handler] : handlers) {
        install(opcode, handler);
        // 8-bit X too: the whole X is added; a sum that leaves the bank costs a second internal operation.
        cases.push_back({.name = keepName("a,x leaving the bank, opcode " + std::to_string(opcode)),
                         .before = {.a = 0, .x = 0x0020, .dbr = 0x7E, .p = kAll8}, .code = {opcode, 0xF0, 0xFF},
                         .memory = {{0x7F0010, 0x40}}, .after = {.openBus = 0xFF},
                         .cycles = a + 2 * a + 2 * io + 2 * a});
        cases.push_back({.name = keepName("a,x crossing a page in the bank, opcode " + std::to_string(opcode)),
                         .before = {.a = 0, .x = 0x0020, .dbr = 0x7E, .p = kAll8}, .code = {opcode, 0xF0, 0x10},
                         .memory = {{0x7E1110, 0x40}}, .after = {.openBus = 0x10}, .cycles = a + 2 * a + io + 2 * a});
    }
    // $40 shifted or rotated left (C clear) sets N; every other result is positive and non-zero.
    for (CpuCase& c : cases) c.after.p = uint8_t(kAll8 | (c.code[0] == 0x1E || c.code[0] == 0x3E ? kFlagN : 0));
    runCases(cases);
}

TEST_F(ShiftRotateTable, DecMemory) {
    struct Row {
        const char* name;
        uint8_t p;
        uint32_t address;
        uint8_t low, high;
        uint8_t expectLow, expectHigh;
        uint8_t flags;
        int32_t cycles;
    };
    constexpr int32_t io = kInternal;
    const Row rows[] = {
        {"8-bit $01 -> $00", kM8 | kFlagC, 0x7E3000, 0x01, 0x55, 0x00, 0x55, kM8 | kFlagC | kFlagZ, io + 512 + 512},
        {"16-bit $0000 -> $FFFF", kFlagV, 0x7E3000, 0x00, 0x00, 0xFF, 0xFF, kFlagV | kFlagN, io + 2 * 512 + 2 * 512},
        {"16-bit across banks", 0, 0x7EFFFF, 0x00, 0x01, 0xFF, 0x00, 0, io + 2 * 2048 + 2048 + 1024},
    };
    for (const Row& row : rows) {
        sys->pages.accessTime[pageIndex(0x7E3000)] = 512;
        sys->pages.accessTime[pageIndex(0x7F0000)] = 1024;
        poke(row.address, row.low);
        poke((row.address + 1) & 0xFFFFFF, row.high);
        setRegisters(*sys, {.p = row.p, .openBus = 0x66});
        sys->cycles = 0;
        sys->decMemory(row.address);
        EXPECT_EQ(peek(row.address), row.expectLow) << row.name;
        EXPECT_EQ(peek((row.address + 1) & 0xFFFFFF), row.expectHigh) << row.name;
        EXPECT_EQ(sys->getP(), row.flags) << row.name;
        EXPECT_EQ(sys->cycles, row.cycles) << row.name;
        EXPECT_EQ(sys->openBus, 0x66) << row.name;
    }
}

}  // namespace
}  // namespace KMRD::test
