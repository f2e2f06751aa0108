// ADC, SBC, CMP, CPX and CPY: one row per opcode and width on the common layout (result, flags,
// cycles, open-bus byte), then the operand, wrap, latch and open-bus edge cases.

#include "emulator/cpu/tests/AluLayout.h"
#include "emulator/cpu/tests/ArithmeticRows.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

using namespace alu;

// Adds nothing to AluHarness; each test installs its own opcode rows before building cases.
class ArithmeticTable : public AluHarness {};

// CMP d,x and CMP al leave the open-bus byte as it was.
const std::vector<OpcodeRow>& cmpRows() {
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(C9, "CMP #", Immediate, Unchanged),
        ALU_ROW(C5, "CMP d", Direct, Operand),
        ALU_ROW(D5, "CMP d,x", DirectX, Unchanged),
        ALU_ROW(C3, "CMP d,s", StackRelative, Operand),
        ALU_ROW(D2, "CMP (d)", DirectIndirect, PointerHigh),
        ALU_ROW(C1, "CMP (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(D1, "CMP (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(C7, "CMP [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(D7, "CMP [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(D3, "CMP (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(CD, "CMP a", Absolute, OperandHigh),
        ALU_ROW(DD, "CMP a,x", AbsoluteX, OperandHigh),
        ALU_ROW(D9, "CMP a,y", AbsoluteY, OperandHigh),
        ALU_ROW(CF, "CMP al", Long, Unchanged),
        ALU_ROW(DF, "CMP al,x", LongX, OperandBank),
    };
    return rows;
}

// Pushes two cases per row, an 8-bit one built from p8/a8/m8/o8 and a 16-bit one from the others.
// Every opcode of a family is therefore checked against the same arithmetic.
void addRows(std::vector<CpuCase>& cases, const std::vector<OpcodeRow>& rows, uint8_t p8, uint16_t a8, uint16_t m8,
             Outcome o8, uint8_t p16, uint16_t a16, uint16_t m16, Outcome o16) {
    for (const OpcodeRow& row : rows) {
        cases.push_back(buildCase(row, false, p8, a8, m8, o8));
        cases.push_back(buildCase(row, true, p16, a16, m16, o16));
    }
}

void installRows(const std::vector<OpcodeRow>& rows) {
    // Writes the handlers straight into CPU::s_opcodeDispatch, which is why each test installs its
    // rows before it runs any case.
    for (const OpcodeRow& row : rows) CPU::s_opcodeDispatch[row.opcode] = row.handler;
}

TEST_F(ArithmeticTable, AddWithCarry) {
    // Cases built from these rows only exercise the real handlers once they are in the dispatch
    // table.
    installRows(adcRows());
    std::vector<CpuCase> cases;
    // 8 bits: $F0 + $20 + C = $111 -> $11 with C, B kept. 16 bits: $7FF0 + $0020 + C = $8011, V and N.
    addRows(cases, adcRows(), kM8 | kFlagC, 0x12F0, 0x20, {0x1211, kM8 | kFlagC}, kFlagC, 0x7FF0, 0x0020,
            {0x8011, kFlagV | kFlagN});
    runLayoutCases(cases);
}

TEST_F(ArithmeticTable, SubtractWithCarry) {
    installRows(sbcRows());
    std::vector<CpuCase> cases;
    // 8 bits: $10 - $20 = $F0 with a borrow. 16 bits: $8000 - $0001 = $7FFF, no borrow, V.
    addRows(cases, sbcRows(), kM8 | kFlagC, 0x1210, 0x20, {0x12F0, kM8 | kFlagN}, kFlagC, 0x8000, 0x0001,
            {0x7FFF, kFlagC | kFlagV});
    runLayoutCases(cases);
}

TEST_F(ArithmeticTable, CompareAccumulator) {
    installRows(cmpRows());
    std::vector<CpuCase> cases;
    // V must survive; the register is unchanged. 8 bits: $40 vs $41 -> borrow, N. 16 bits: equal.
    addRows(cases, cmpRows(), kM8 | kFlagV | kFlagC, 0x1240, 0x41, {0x1240, kM8 | kFlagV | kFlagN}, kFlagV, 0x8000,
            0x8000, {0x8000, kFlagV | kFlagC | kFlagZ});
    runLayoutCases(cases);
}

TEST_F(ArithmeticTable, CompareIndex) {
    const std::vector<OpcodeRow> cpx = {ALU_ROW(E0, "CPX #", Immediate, Unchanged), ALU_ROW(E4, "CPX d", Direct, Operand),
                                        ALU_ROW(EC, "CPX a", Absolute, OperandHigh)};
    const std::vector<OpcodeRow> cpy = {ALU_ROW(C0, "CPY #", Immediate, Unchanged), ALU_ROW(C4, "CPY d", Direct, Operand),
                                        ALU_ROW(CC, "CPY a", Absolute, OperandHigh)};
    installRows(cpx);
    installRows(cpy);
    std::vector<CpuCase> cases;
    // For CPX the compared value sits in X, and for CPY in Y. The other index register holds an
    // unrelated value ($0106 or $020A), so a handler that reads the wrong register fails.
    for (int which = 0; which < 2; ++which) {
        for (const OpcodeRow& row : which == 0 ? cpx : cpy) {
            // 8-bit index: only the low byte takes part ($1280 vs $80 is equal).
            const uint16_t x8 = which == 0 ? 0x1280 : 0x0106, y8 = which == 0 ? 0x020A : 0x1280;
            // With 8-bit index registers, $80 against $80 is equal, so C and Z are set and V, set
            // before, must survive.
            cases.push_back(buildCase(row, false, kX8 | kFlagV, 0x4444, 0x80, {0x4444, kX8 | kFlagV | kFlagC | kFlagZ}, x8, y8));
            // 16-bit: $8000 vs $0001 gives C = 1 and N = 0.
            const uint16_t x16 = which == 0 ? 0x8000 : 0x0106, y16 = which == 0 ? 0x020A : 0x8000;
            // $8000 minus $0001 is $7FFF, so C is set and N, set beforehand, must be cleared. The
            // sign is taken from the 16-bit difference.
            cases.push_back(buildCase(row, true, kFlagN, 0x4444, 0x0001, {0x4444, kFlagC}, x16, y16));
        }
    }
    runLayoutCases(cases);
}

TEST_F(ArithmeticTable, EdgeCases) {
    // The edge cases mix ADC, SBC and CMP opcodes, so all three tables are installed.
    for (const auto* rows : {&adcRows(), &sbcRows(), &cmpRows()}) installRows(*rows);
    // a is one slow memory access and io one internal operation; each row's cycles field sums them
    // per access.
    constexpr int32_t a = kSlow, io = kInternal;
    // Cycle sums add one a per byte access. For ADC (d,x), the pointer lands at $0113 either way
    // ($10+2+$0101 or $11+2+$0100), but D = $0101 costs three internal operations and D = $0100
    // only one. The straddling 16-bit read is charged 2 x 512, not 512+1536.
    runCases({
        {.name = "16-bit ADC # at $7E:FFFF: high byte from $7F:0000, PC wraps in the bank",
         .before = {.a = 0x0001, .pc = 0x7EFFFE}, .code = {0x69, 0x34, 0x12},
         .after = {.a = 0x1235, .pc = 0x7E0001}, .cycles = a + 2 * a},
        {.name = "ADC a ending at $7E:FFFF continues in bank $7F", .before = {.a = 0x0001, .dbr = 0x7E, .pc = 0x7EFFFD},
         .code = {0x6D, 0x00, 0x20}, .memory = {{0x7E2000, 0x01}, {0x7E2001, 0x00}},
         .after = {.a = 0x0002, .pc = 0x7F0000, .openBus = 0x20}, .cycles = a + 2 * a + 2 * a},
        {.name = "16-bit ADC a at the last byte of a page: 2 x the first page's time",
         .before = {.a = 0x0001, .dbr = 0x7E}, .code = {0x6D, 0xFF, 0x3F},
         .memory = {{0x7E3FFF, 0x10}, {0x7E4000, 0x20}}, .times = {{0x7E3000, 512}, {0x7E4000, 1536}},
         .after = {.a = 0x2011, .openBus = 0x3F}, .cycles = a + 2 * a + 2 * 512},
        {.name = "ADC a,x crossing a page inside the bank: no internal operation",
         .before = {.a = 0x0001, .x = 0x0020, .dbr = 0x7E, .p = kM8}, .code = {0x7D, 0xF0, 0x10},
         .memory = {{0x7E1110, 0x05}}, .after = {.a = 0x0006, .openBus = 0x10}, .cycles = a + 2 * a + a},
        {.name = "ADC a,x leaving the bank: one internal operation, data from the next bank",
         .before = {.a = 0x0001, .x = 0x0020, .dbr = 0x7E, .p = kM8}, .code = {0x7D, 0xF0, 0xFF},
         .memory = {{0x7F0010, 0x05}}, .after = {.a = 0x0006, .openBus = 0xFF}, .cycles = a + 2 * a + io + a},
        {.name = "16-bit ADC a on an unmapped page adds the operand's high byte twice",
         .before = {.a = 0x0001, .dbr = 0x40}, .code = {0x6D, 0x00, 0x90}, .unmapped = {0x409000},
         .after = {.a = 0x9091, .p = kFlagN, .openBus = 0x90}, .cycles = a + 2 * a + 2 * a},
        {.name = "8-bit CMP d on an unmapped page compares with the operand byte",
         .before = {.a = 0x0020, .d = 0x6000, .p = kM8}, .code = {0xC5, 0x20}, .unmapped = {0x006000},
         .after = {.p = kM8 | kFlagC | kFlagZ, .openBus = 0x20}, .cycles = a + a + a},
        {.name = "ADC [d],y with its pointer on an unmapped page reads the latch from before",
         .before = {.a = 0x0001, .y = 0x020A, .d = 0x6000, .p = kM8, .openBus = 0xEE}, .code = {0x77, 0x10},
         .unmapped = {0x006000, 0xEEF000}, .after = {.a = 0x00EF, .p = kM8 | kFlagN, .openBus = 0xEE},
         .cycles = a + a + 3 * a + a},
        {.name = "SBC [d],y with its pointer on an unmapped page reads its operand byte",
         .before = {.a = 0x0005, .y = 0x020A, .d = 0x6000, .p = kM8 | kFlagC, .openBus = 0xEE}, .code = {0xF7, 0x10},
         .memory = {{0x7E121A, 0x01}}, .unmapped = {0x006000},
         .after = {.a = 0x0004, .p = kM8 | kFlagC, .openBus = 0x10}, .cycles = a + a + 3 * a + a},
        {.name = "CMP with D set compares in binary", .before = {.a = 0x0010, .p = kM8 | kFlagD},
         .code = {0xC9, 0x09}, .after = {.p = kM8 | kFlagD | kFlagC}, .cycles = a + a},
        {.name = "8-bit CMP compares only the low byte", .before = {.a = 0x12FF, .p = kM8}, .code = {0xC9, 0xFF},
         .after = {.p = kM8 | kFlagC | kFlagZ}, .cycles = a + a},
        {.name = "ADC (d,x) with D = $0101: three internal operations",
         .before = {.a = 0x0001, .x = 0x0002, .d = 0x0101, .dbr = 0x7E, .p = kM8}, .code = {0x61, 0x10},
         .memory = {{0x000113, 0x00}, {0x000114, 0x30}, {0x7E3000, 0x02}},
         .after = {.a = 0x0003, .openBus = 0x30}, .cycles = a + 3 * io + a + 2 * a + a},
        {.name = "ADC (d,x) with D = $0100: one internal operation",
         .before = {.a = 0x0001, .x = 0x0002, .d = 0x0100, .dbr = 0x7E, .p = kM8}, .code = {0x61, 0x11},
         .memory = {{0x000113, 0x00}, {0x000114, 0x30}, {0x7E3000, 0x02}},
         .after = {.a = 0x0003, .openBus = 0x30}, .cycles = a + io + a + 2 * a + a},
        {.name = "8-bit ADC al in emulation mode keeps B and latches the bank byte",
         .before = {.a = 0x34FF, .dbr = 0x7E, .p = kFlagC, .e = 1}, .code = {0x6F, 0x00, 0x20, 0x7E},
         .memory = {{0x7E2000, 0x00}}, .after = {.a = 0x3400, .p = 0x30 | kFlagC | kFlagZ, .openBus = 0x7E},
         .cycles = a + 3 * a + a},
    });
}

}  // namespace
}  // namespace KMRD::test
