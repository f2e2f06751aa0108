// AND, ORA and EOR: one row per opcode and width on the common layout (result, N and Z with C and
// V untouched, cycles, open-bus byte), the shared tails against their handlers, and the edge cases.

#include "emulator/cpu/tests/AluLayout.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

using namespace alu;

// Adds nothing to AluHarness; it gives the three opcode tables, the shared tails and the edge
// cases one suite name.
class LogicalTable : public AluHarness {};

// AND d,x keeps the open-bus byte; ORA (d) latches its operand byte, not the pointer's.
const std::vector<OpcodeRow>& andRows() {
    // Built once, on first call, as a function-local static, so every caller gets the same vector.
    // Each row gives the opcode byte, the mnemonic for messages, the addressing mode and the byte
    // the open-bus latch must hold afterwards. Unchanged means the latch keeps its value from
    // before the instruction.
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(29, "AND #", Immediate, Unchanged),
        ALU_ROW(25, "AND d", Direct, Operand),
        ALU_ROW(35, "AND d,x", DirectX, Unchanged),
        ALU_ROW(23, "AND d,s", StackRelative, Operand),
        ALU_ROW(32, "AND (d)", DirectIndirect, PointerHigh),
        ALU_ROW(21, "AND (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(31, "AND (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(27, "AND [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(37, "AND [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(33, "AND (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(2D, "AND a", Absolute, OperandHigh),
        ALU_ROW(3D, "AND a,x", AbsoluteX, OperandHigh),
        ALU_ROW(39, "AND a,y", AbsoluteY, OperandHigh),
        ALU_ROW(2F, "AND al", Long, OperandBank),
        ALU_ROW(3F, "AND al,x", LongX, OperandBank),
    };
    return rows;
}

// Same modes in the same order as the AND table. Only d,x and (d) differ: both latch the operand
// byte, where AND keeps the latch for d,x and takes the pointer's high byte for (d).
const std::vector<OpcodeRow>& oraRows() {
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(09, "ORA #", Immediate, Unchanged),
        ALU_ROW(05, "ORA d", Direct, Operand),
        ALU_ROW(15, "ORA d,x", DirectX, Operand),
        ALU_ROW(03, "ORA d,s", StackRelative, Operand),
        ALU_ROW(12, "ORA (d)", DirectIndirect, Operand),
        ALU_ROW(01, "ORA (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(11, "ORA (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(07, "ORA [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(17, "ORA [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(13, "ORA (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(0D, "ORA a", Absolute, OperandHigh),
        ALU_ROW(1D, "ORA a,x", AbsoluteX, OperandHigh),
        ALU_ROW(19, "ORA a,y", AbsoluteY, OperandHigh),
        ALU_ROW(0F, "ORA al", Long, OperandBank),
        ALU_ROW(1F, "ORA al,x", LongX, OperandBank),
    };
    return rows;
}

// EOR follows ORA for d,x, which latches the operand byte, and follows AND for (d), which latches
// the pointer's high byte.
const std::vector<OpcodeRow>& eorRows() {
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(49, "EOR #", Immediate, Unchanged),
        ALU_ROW(45, "EOR d", Direct, Operand),
        ALU_ROW(55, "EOR d,x", DirectX, Operand),
        ALU_ROW(43, "EOR d,s", StackRelative, Operand),
        ALU_ROW(52, "EOR (d)", DirectIndirect, PointerHigh),
        ALU_ROW(41, "EOR (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(51, "EOR (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(47, "EOR [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(57, "EOR [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(53, "EOR (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(4D, "EOR a", Absolute, OperandHigh),
        ALU_ROW(5D, "EOR a,x", AbsoluteX, OperandHigh),
        ALU_ROW(59, "EOR a,y", AbsoluteY, OperandHigh),
        ALU_ROW(4F, "EOR al", Long, OperandBank),
        ALU_ROW(5F, "EOR al,x", LongX, OperandBank),
    };
    return rows;
}

// Writes into the global dispatch table that every test shares, overwriting only the listed
// opcodes. Other entries keep whatever an earlier test left, so each test installs its own rows
// before running them.
void installRows(const std::vector<OpcodeRow>& rows) {
    for (const OpcodeRow& row : rows) CPU::s_opcodeDispatch[row.opcode] = row.handler;
}

// Turns each row into two cases, 8-bit first (false) and 16-bit second (true), so 15 rows give 30
// cases. One set of start and expected values serves every row of a width, so a single pair of
// numbers checks all fifteen addressing modes.
std::vector<CpuCase> rowsAtBothWidths(const std::vector<OpcodeRow>& rows, uint8_t p8, uint16_t a8, uint16_t m8,
                                      Outcome o8, uint8_t p16, uint16_t a16, uint16_t m16, Outcome o16) {
    std::vector<CpuCase> cases;
    for (const OpcodeRow& row : rows) {
        cases.push_back(buildCase(row, false, p8, a8, m8, o8));
        cases.push_back(buildCase(row, true, p16, a16, m16, o16));
    }
    return cases;
}

// 8 bits: $F0 AND $3C = $30, so A becomes $1230 with N and Z clear. 16 bits start with only Z set:
// $F0F0 AND $8F0F = $8000, which clears Z and sets N.
TEST_F(LogicalTable, And) {
    installRows(andRows());
    // C and V stay set; 8 bits changes only the low byte.
    runLayoutCases(rowsAtBothWidths(andRows(), kM8 | kFlagC | kFlagV, 0x12F0, 0x3C, {0x1230, kM8 | kFlagC | kFlagV}, kFlagZ,
                              0xF0F0, 0x8F0F, {0x8000, kFlagN}));
}

// 16 bits: $0001 OR $8000 = $8001 sets N, and V, set before, stays set. At 8 bits the zero low
// byte clears the starting N.
TEST_F(LogicalTable, Or) {
    installRows(oraRows());
    // At 8 bits Z looks only at the low byte although B is not zero.
    runLayoutCases(rowsAtBothWidths(oraRows(), kM8 | kFlagC | kFlagN, 0x1200, 0x00, {0x1200, kM8 | kFlagC | kFlagZ}, kFlagV,
                              0x0001, 0x8000, {0x8001, kFlagV | kFlagN}));
}

// 8 bits: $5A XOR $5A = $00 and B keeps $5A, giving $5A00 with N cleared and V kept. 16 bits:
// $FFFF XOR $7FFF = $8000, which sets N and keeps C.
TEST_F(LogicalTable, ExclusiveOr) {
    installRows(eorRows());
    // A value EORed with itself gives zero: Z set, N clear.
    runLayoutCases(rowsAtBothWidths(eorRows(), kM8 | kFlagN | kFlagV, 0x5A5A, 0x5A, {0x5A00, kM8 | kFlagV | kFlagZ}, kFlagC,
                              0xFFFF, 0x7FFF, {0x8000, kFlagC | kFlagN}));
}

// The shared tails charge and read exactly like the in-line handlers.
TEST_F(LogicalTable, TailsMatchTheirOperation) {
    // Pairs each tail, a CPU member that takes a 24-bit data address, with the accumulator it must
    // leave.
    struct Tail {
        const char* name;
        void (CPU::*tail)(uint32_t);
        uint16_t expected;
    };
    // With A = $1834 and the word $360C, AND gives $1004, ORA gives $3E3C and EOR gives $2E38.
    const Tail tails[] = {{"andA", &CPU::andA, 0x1004}, {"oraA", &CPU::oraA, 0x3E3C}, {"eorA", &CPU::eorA, 0x2E38}};
    for (const Tail& t : tails) {
        // The word straddles two 4 KiB pages, with the low byte at $7E3FFF and the high byte at
        // $7E4000. Charging the second byte at its own page's time would change the total unless
        // that page also cost 512.
        poke(0x7E3FFF, 0x0C);
        poke(0x7E4000, 0x36);
        sys->pages.accessTime[pageIndex(0x7E3000)] = 512;
        // Presetting the latch to $77, a value neither data byte holds, makes any latch by the
        // read visible.
        setRegisters(*sys, {.a = 0x1834, .p = kAll16, .openBus = 0x77});
        // Zeroed so the check counts only what the tail charges.
        sys->cycles = 0;
        (sys.get()->*t.tail)(0x7E3FFF);
        EXPECT_EQ(sys->a, t.expected) << t.name;
        EXPECT_EQ(sys->cycles, 2 * 512) << t.name << ": 2 x the first byte's page";
        EXPECT_EQ(sys->openBus, 0x77) << t.name << ": the data read latches nothing";
    }
}

// In the two (d,x) cases the pointer address is $0113 either way ($0101 + $10 + 2 and $0100 + $11
// + 2). The pointer is $3000 and the data at $7E3000 is $0F, so $FF AND $0F = $0F and the latch
// holds the pointer's high byte $30. Only the low byte of D differs, and it costs three internal
// operations instead of one.
TEST_F(LogicalTable, EdgeCases) {
    // Installs all three tables because the cases below mix AND and EOR opcodes.
    for (const auto* rows : {&andRows(), &oraRows(), &eorRows()}) installRows(*rows);
    // Shorthand for the cost of a slow memory access and of an internal operation, used in every
    // cycle total below.
    constexpr int32_t a = kSlow, io = kInternal;
    // Cycle totals are sums of the opcode fetch, the operand bytes, any internal operations and
    // the data bytes. For AND a,x, $10F0 + $0120 = $1210 stays in bank $7E with no extra
    // operation, while $FFF0 + $0020 = $10010 enters bank $7F and costs one. On an unmapped page
    // the read returns the latch: for AND a that is $90, the last operand byte, so $FF AND $90 =
    // $90 with N set. In emulation mode $0F XOR $F0 = $FF, and B stays $AB.
    runCases({
        {.name = "16-bit AND a at DBR:$FFFF: high byte from the next bank, 2 x $F000's time",
         .before = {.a = 0xFFFF, .dbr = 0x7E}, .code = {0x2D, 0xFF, 0xFF},
         .memory = {{0x7EFFFF, 0x34}, {0x7F0000, 0x12}}, .times = {{0x7EF000, 512}, {0x7F0000, 1024}},
         .after = {.a = 0x1234, .openBus = 0xFF}, .cycles = a + 2 * a + 2 * 512},
        {.name = "16-bit AND # at $7E:FFFF: high byte from $7F:0000, PC wraps in the bank",
         .before = {.a = 0xFFFF, .pc = 0x7EFFFE}, .code = {0x29, 0x34, 0x92},
         .after = {.a = 0x9234, .pc = 0x7E0001, .p = kFlagN}, .cycles = a + 2 * a},
        {.name = "8-bit AND a on an open-bus page reads the operand's high byte",
         .before = {.a = 0x00FF, .dbr = 0x40, .p = kM8}, .code = {0x2D, 0x00, 0x90}, .unmapped = {0x409000},
         .after = {.a = 0x0090, .p = kM8 | kFlagN, .openBus = 0x90}, .cycles = a + 2 * a + a},
        {.name = "8-bit AND d on an open-bus page reads the operand byte",
         .before = {.a = 0x00FF, .d = 0x6000, .p = kM8}, .code = {0x25, 0x21}, .unmapped = {0x006000},
         .after = {.a = 0x0021, .p = kM8, .openBus = 0x21}, .cycles = a + a + a},
        {.name = "AND a,x with 16-bit X crossing a page in the bank: no internal operation",
         .before = {.a = 0xFFFF, .x = 0x0120, .dbr = 0x7E}, .code = {0x3D, 0xF0, 0x10},
         .memory = {{0x7E1210, 0x01}, {0x7E1211, 0x00}}, .after = {.a = 0x0001, .openBus = 0x10},
         .cycles = a + 2 * a + 2 * a},
        {.name = "AND a,x leaving the bank: one internal operation",
         .before = {.a = 0xFFFF, .x = 0x0020, .dbr = 0x7E}, .code = {0x3D, 0xF0, 0xFF},
         .memory = {{0x7F0010, 0x01}, {0x7F0011, 0x00}}, .after = {.a = 0x0001, .openBus = 0xFF},
         .cycles = a + 2 * a + io + 2 * a},
        {.name = "AND (d,x) with D = $0101: three internal operations",
         .before = {.a = 0x00FF, .x = 0x0002, .d = 0x0101, .dbr = 0x7E, .p = kM8}, .code = {0x21, 0x10},
         .memory = {{0x000113, 0x00}, {0x000114, 0x30}, {0x7E3000, 0x0F}},
         .after = {.a = 0x000F, .openBus = 0x30}, .cycles = a + 3 * io + a + 2 * a + a},
        {.name = "AND (d,x) with D = $0100: one internal operation",
         .before = {.a = 0x00FF, .x = 0x0002, .d = 0x0100, .dbr = 0x7E, .p = kM8}, .code = {0x21, 0x11},
         .memory = {{0x000113, 0x00}, {0x000114, 0x30}, {0x7E3000, 0x0F}},
         .after = {.a = 0x000F, .openBus = 0x30}, .cycles = a + io + a + 2 * a + a},
        {.name = "EOR in emulation mode works on the low byte", .before = {.a = 0xAB0F, .p = kFlagC, .e = 1},
         .code = {0x49, 0xF0}, .after = {.a = 0xABFF, .p = 0x30 | kFlagC | kFlagN}, .cycles = a + a},
    });
}

}  // namespace
}  // namespace KMRD::test
