// BIT, TSB and TRB: one row per opcode and width on the common layout (flags, written value,
// cycles, open-bus byte), the worked timing examples and the edge cases.

#include "emulator/cpu/tests/AluLayout.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

using namespace alu;

// Fixture whose SetUp installs the handler of every BIT, TSB and TRB row, so every test starts
// with the same opcode set.
class BitTestTable : public AluHarness {
protected:
    void SetUp() override {
        CpuHarness::SetUp();
        // The row tables are function-local statics, built once and shared by SetUp and the tests,
        // so a row edited in one table changes both the installed handler and the cases built from
        // it.
        for (const OpcodeRow& row : bitRows()) install(row.opcode, row.handler);
        for (const OpcodeRow& row : tsbRows()) install(row.opcode, row.handler);
        for (const OpcodeRow& row : trbRows()) install(row.opcode, row.handler);
        // Immediate BIT ($89) is in none of the row tables; installing CPU::do89 here is what lets
        // the "BIT #" timing case in WorkedTimings run, while Opcodes replaces it with the
        // immediate row's handler.
        install(0x89, &CPU::do89);
    }

    static const std::vector<OpcodeRow>& bitRows() {
        static const std::vector<OpcodeRow> rows = {
            ALU_ROW(24, "BIT d", Direct, Operand),
            ALU_ROW(34, "BIT d,x", DirectX, Operand),
            ALU_ROW(2C, "BIT a", Absolute, OperandHigh),
            ALU_ROW(3C, "BIT a,x", AbsoluteX, OperandHigh),
        };
        return rows;
    }
    // One internal operation beyond the mode: inside the penalty (d) or around the access (a).
    static const std::vector<OpcodeRow>& tsbRows() {
        static const std::vector<OpcodeRow> rows = {ALU_ROW(04, "TSB d", Direct, Operand, 1),
                                                    ALU_ROW(0C, "TSB a", Absolute, OperandHigh, 1)};
        return rows;
    }
    static const std::vector<OpcodeRow>& trbRows() {
        static const std::vector<OpcodeRow> rows = {ALU_ROW(14, "TRB d", Direct, Operand, 1),
                                                    ALU_ROW(1C, "TRB a", Absolute, OperandHigh, 1)};
        return rows;
    }
};

TEST_F(BitTestTable, Opcodes) {
    std::vector<CpuCase> cases;
    // BIT #: Z only; N, V and the latch keep their values.
    const OpcodeRow immediate = ALU_ROW(89, "BIT #", Immediate, Unchanged);
    install(0x89, immediate.handler);
    // 8-bit: $0F & $C0 = 0 sets Z, while the N given beforehand survives because the immediate
    // form leaves N and V alone.
    cases.push_back(buildCase(immediate, false, kM8 | kFlagN, 0x000F, 0xC0, {0x000F, kM8 | kFlagN | kFlagZ}));
    // 16-bit: $000F & $400F = $000F, so Z is cleared; V from before stays set even though bit 14
    // of the operand is also set.
    cases.push_back(buildCase(immediate, true, kFlagZ | kFlagV, 0x000F, 0x400F, {0x000F, kFlagV}));
    // Memory BIT: N and V from the value; at 8 bits the high byte of A takes no part.
    for (const OpcodeRow& row : bitRows()) {
        // N and V come from bits 7 and 6 of $C0. Z is set because only A's low byte $0F is tested,
        // and $0F & $C0 = 0.
        cases.push_back(buildCase(row, false, kM8, 0xC00F, 0xC0, {0xC00F, kM8 | kFlagN | kFlagV | kFlagZ}));
        // Bit 15 of $400F is clear and bit 14 set, so N drops and V rises; $000F & $400F is
        // non-zero, so Z clears.
        cases.push_back(buildCase(row, true, kFlagN | kFlagZ, 0x000F, 0x400F, {0x000F, kFlagV}));
    }
    // TSB: $0F into $F0 gives $FF and Z (no common bit); 16-bit $00FF into $0F0F gives $0FFF.
    for (const OpcodeRow& row : tsbRows()) {
        // TSB keeps the N and V given beforehand; the written byte is $0F | $F0.
        cases.push_back(buildCase(row, false, kM8 | kFlagN | kFlagV, 0x770F, 0xF0,
                                  {0x770F, kM8 | kFlagN | kFlagV | kFlagZ, true, 0xFF}));
        // $00FF & $0F0F = $000F is non-zero, so the Z given beforehand is cleared.
        cases.push_back(buildCase(row, true, kFlagZ, 0x00FF, 0x0F0F, {0x00FF, 0, true, 0x0FFF}));
    }
    // TRB: $0F out of $3C gives $30, Z clear; 16-bit $00FF out of $0F0F gives $0F00.
    for (const OpcodeRow& row : trbRows()) {
        // $0F & $3C = $0C is non-zero, so Z clears; the write is $3C & ~$0F.
        cases.push_back(buildCase(row, false, kM8 | kFlagZ, 0x770F, 0x3C, {0x770F, kM8, true, 0x30}));
        // Carry is passed in to show that TRB leaves flags other than Z alone.
        cases.push_back(buildCase(row, true, kFlagC, 0x00FF, 0x0F0F, {0x00FF, kFlagC, true, 0x0F00}));
    }
    runLayoutCases(cases);
}

TEST_F(BitTestTable, WorkedTimings) {
    // Each later case writes its cycles as a sum of charges: three fetch accesses at a for an
    // absolute operand, one access per data byte read or written, and kInternal for each internal
    // operation.
    constexpr int32_t a = kSlow;
    // The $5FFF case: $8001 | $2010 gives the $A011 that is checked, and $8001 & $2010 = 0 gives
    // Z. Its reads are charged at the $5000 page's 512 each, its low write at 512 and its high
    // write at the $6000 page's 1024. In the $7E:FFFF TRB case, $2010 & ~$FFFF clears both bytes,
    // and Z stays clear because $FFFF & $2010 is non-zero. For BIT a,x, $FFF0 + $20 = $1:0010
    // leaves the bank and costs kInternal, but $10F0 + $20 = $1110 stays in it and costs nothing.
    // In the open-bus cases the unmapped read returns the last operand byte: $C0C0 at 16 bits sets
    // N and V, and $40 sets only V.
    runCases({
        {.name = "8-bit BIT a: 8192 units", .before = {.a = 0x0001, .dbr = 0x7E, .p = kM8}, .code = {0x2C, 0x00, 0x30},
         .memory = {{0x7E3000, 0x01}}, .after = {.openBus = 0x30}, .cycles = 8192},
        {.name = "16-bit TSB a: 15872 units", .before = {.a = 0x0101, .dbr = 0x7E}, .code = {0x0C, 0x00, 0x30},
         .memory = {{0x7E3000, 0x10}, {0x7E3001, 0x10}}, .after = {.p = kFlagZ, .openBus = 0x30},
         .expectMemory = {{0x7E3000, 0x11}, {0x7E3001, 0x11}}, .cycles = 15872},
        {.name = "16-bit TSB a with DMA active: 11776 units", .before = {.a = 0x0101, .dbr = 0x7E},
         .code = {0x0C, 0x00, 0x30}, .memory = {{0x7E3000, 0x10}, {0x7E3001, 0x10}}, .dmaActive = 1,
         .after = {.p = kFlagZ, .openBus = 0x30}, .expectMemory = {{0x7E3000, 0x11}, {0x7E3001, 0x11}},
         .cycles = 11776},
        {.name = "16-bit TRB a with DMA active: same charges as TSB", .before = {.a = 0x0101, .dbr = 0x7E},
         .code = {0x1C, 0x00, 0x30}, .memory = {{0x7E3000, 0x11}, {0x7E3001, 0x10}}, .dmaActive = 1,
         .after = {.openBus = 0x30}, .expectMemory = {{0x7E3000, 0x10}, {0x7E3001, 0x10}}, .cycles = 11776},
        {.name = "16-bit TSB a at $7E:5FFF: read 2 x $5000's time, each written byte at its own page",
         .before = {.a = 0x8001, .dbr = 0x7E}, .code = {0x0C, 0xFF, 0x5F},
         .memory = {{0x7E5FFF, 0x10}, {0x7E6000, 0x20}}, .times = {{0x7E5000, 512}, {0x7E6000, 1024}},
         .after = {.p = kFlagZ, .openBus = 0x5F}, .expectMemory = {{0x7E5FFF, 0x11}, {0x7E6000, 0xA0}},
         .cycles = a + 2 * a + 2 * 512 + 512 + 1024 + kInternal},
        {.name = "16-bit TRB a at $7E:FFFF: high byte at $7F:0000", .before = {.a = 0xFFFF, .dbr = 0x7E},
         .code = {0x1C, 0xFF, 0xFF}, .memory = {{0x7EFFFF, 0x10}, {0x7F0000, 0x20}},
         .after = {.openBus = 0xFF}, .expectMemory = {{0x7EFFFF, 0x00}, {0x7F0000, 0x00}},
         .cycles = a + 2 * a + kInternal + 4 * a},
        {.name = "16-bit TSB d with D + d = $FFFF: high byte at $01:0000", .before = {.a = 0x0001, .d = 0xFF00},
         .code = {0x04, 0xFF}, .memory = {{0x00FFFF, 0x00}, {0x010000, 0x80}},
         .after = {.p = kFlagZ, .openBus = 0xFF}, .expectMemory = {{0x00FFFF, 0x01}, {0x010000, 0x80}},
         .cycles = a + a + kInternal + 4 * a},
        {.name = "TSB d with D low byte non-zero: two internal operations", .before = {.a = 0x0001, .d = 0x0001, .p = kM8},
         .code = {0x04, 0x10}, .memory = {{0x000011, 0x01}}, .after = {.openBus = 0x10},
         .expectMemory = {{0x000011, 0x01}}, .cycles = a + a + 2 * kInternal + 2 * a},
        {.name = "BIT d,x with D low byte non-zero: two internal operations",
         .before = {.a = 0x0001, .x = 0x0001, .d = 0x0001, .p = kM8}, .code = {0x34, 0x10},
         .memory = {{0x000012, 0x01}}, .after = {.openBus = 0x10}, .cycles = a + a + 2 * kInternal + a},
        {.name = "BIT d with D low byte non-zero: one internal operation", .before = {.a = 0x0001, .d = 0x0001, .p = kM8},
         .code = {0x24, 0x10}, .memory = {{0x000011, 0x01}}, .after = {.openBus = 0x10},
         .cycles = a + a + kInternal + a},
        {.name = "BIT a,x leaving the bank: one internal operation", .before = {.a = 0x0001, .x = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x3C, 0xF0, 0xFF}, .memory = {{0x7F0010, 0x41}}, .after = {.p = kM8 | kFlagV, .openBus = 0xFF},
         .cycles = a + 2 * a + kInternal + a},
        {.name = "BIT a,x crossing a page in the bank: none", .before = {.a = 0x0001, .x = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x3C, 0xF0, 0x10}, .memory = {{0x7E1110, 0x41}}, .after = {.p = kM8 | kFlagV, .openBus = 0x10},
         .cycles = a + 2 * a + a},
        {.name = "16-bit BIT # at $7E:FFFF: high byte from $7F:0000, PC wraps in the bank",
         .before = {.a = 0x8000, .pc = 0x7EFFFE}, .code = {0x89, 0x00, 0x80}, .after = {.pc = 0x7E0001},
         .cycles = a + 2 * a},
        {.name = "16-bit BIT a of an open-bus page tests the operand's high byte twice",
         .before = {.a = 0x0000, .dbr = 0x40}, .code = {0x2C, 0x00, 0xC0}, .unmapped = {0x40C000},
         .after = {.p = kFlagN | kFlagV | kFlagZ, .openBus = 0xC0}, .cycles = a + 2 * a + 2 * a},
        {.name = "BIT d of an open-bus page tests the operand byte", .before = {.a = 0x0040, .d = 0x6000, .p = kM8},
         .code = {0x24, 0x40}, .unmapped = {0x006000}, .after = {.p = kM8 | kFlagV, .openBus = 0x40},
         .cycles = a + a + a},
    });
}

}  // namespace
}  // namespace KMRD::test
