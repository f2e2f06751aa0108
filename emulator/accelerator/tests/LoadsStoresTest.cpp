// The accelerator's loads and stores through the real opcode table: every opcode in every width-mode
// row from a common layout, then the edge cases of operand fetching, address forming, charges, the
// open-bus latch and the special pages.
//
// Layout of the opcode rows: code at $00:8000 (page time 100), D = $0104 (low byte non-zero, so
// the direct-page penalty is the main CPU's internal operation), X = $0106, Y = $020A, S = $01F0,
// DBR = $7E. Bank-0 page 0 (direct page, pointers, direct data) costs 30 and the data page
// $7E:3000 costs 7, so each charge shows which page paid. Pointers: $00:0114 -> $7E:3456 (24-bit),
// $00:021A -> $3456 for (dp,X), $00:0200 -> $3456 for (sr,S),Y. Every data address holds its own
// bytes. The index registers keep their high bytes in the 8-bit index rows: the whole 16-bit index
// is added in every row.

#include <optional>

#include "emulator/accelerator/tests/KX1Harness.h"

namespace KMRD::test {
namespace {

constexpr int32_t kPageTime = kx1harness::kPage, kKx1Io = kx1harness::kIo, kCpuIoTime = kx1harness::kIoTime;
// The layout's page times: code page, bank-0 page 0 and data page $7E:3000. Their differing values
// let a cycle total show which page paid.
constexpr int32_t kCode = 100, kDirectPage = 30, kDataPage = 7;
// The layout's D $0104 has a nonzero low byte, so a direct-page access pays 0x800 and an indexed
// one 0x1000, the values setRegisters forms.
constexpr int32_t kPenalty = kCpuIoTime, kIndexPenalty = kPenalty + kCpuIoTime;

// What a row does with its data: which register it loads or stores, or a zero store.
enum class LoadStoreAccess : uint8_t { LoadA, LoadX, LoadY, StoreA, StoreX, StoreY, StoreZero };

using enum LoadStoreAccess;

// Chooses the branch of layoutCase that expects registers and flags rather than memory bytes.
bool isLoadAccess(LoadStoreAccess a) { return a == LoadA || a == LoadX || a == LoadY; }
bool onIndex(LoadStoreAccess a) { return a == LoadX || a == LoadY || a == StoreX || a == StoreY; }

// One opcode of a table with what layoutCase needs to derive its case: the bytes after the opcode,
// the address they reach in the layout and the charges on the way.
struct OpcodeRow {
    uint8_t opcode;
    const char* name;
    LoadStoreAccess access;
    std::vector<uint8_t> operand;  // empty for immediates (the builder adds the value bytes)
    uint32_t address;              // effective address (unused for immediates)
    int32_t operandCycles;         // everything charged before the data access, opcode fetch excluded
    int32_t dataTime;              // access time of the data page
    std::optional<uint8_t> latch;  // empty: open-bus latch unchanged
};

// Gives each layout address its own byte value, so a load from a neighbouring address yields
// different data and shows as a mismatch.
uint8_t layoutByte(uint32_t address) { return uint8_t((address * 0x9D) >> 3 ^ address ^ 0xA5); }

// Effective addresses derived from the layout: $00:0124 = D $0104 + $20; $00:022A adds X $0106;
// $00:032E adds Y $020A to $0124; $00:0210 = S $01F0 + $20; $7E:3456 is the absolute operand in
// DBR $7E, and $7E:355C and $7E:3660 add X and Y.
constexpr uint32_t kLayoutData[] = {0x000124, 0x00022A, 0x00032E, 0x000210, 0x7E3456, 0x7E355C, 0x7E3660};
// A is non-zero in both bytes, so an 8-bit load that touched the high byte, or a store of the
// wrong width, shows.
constexpr uint16_t kLayoutA = 0xA5C3, kLayoutX = 0x0106, kLayoutY = 0x020A;
// These flags are set before every case and expected unchanged after, so a load that cleared one
// of them shows.
constexpr uint8_t kKeptFlags = kFlagV | kFlagI | kFlagC;  // a load changes only N and Z

// Builds one table row's Kx1Case for one width-mode row: the shared layout, the opcode and operand
// bytes, the cycle total and the expected registers, flags or memory.
Kx1Case layoutCase(const OpcodeRow& r, unsigned row) {
    // LDX, LDY, STX and STY take their width from the row's index flag; A's loads and stores and
    // STZ take A's width.
    const bool wide = onIndex(r.access) ? !rowHasNarrowIndex(row) : rowHasWideA(row);
    Kx1Case c;
    c.name = r.name;
    c.row = row;
    // The same registers for every row; PBR 0 with PC $8000 puts the code on the page that costs
    // kCode.
    c.before = {.a = kLayoutA, .x = kLayoutX, .y = kLayoutY, .d = 0x0104, .s = 0x01F0, .dbr = 0x7E,
                .pc = 0x8000, .p = kKeptFlags};
    // Pointers: $00:0114-$0116 (D + $10) hold the 24-bit $7E:3456, and $00:021A (D + $10 + X) and
    // $00:0200 (S + $10) hold the 16-bit $3456, which the rows reach in bank $7E.
    c.memory = {{0x000114, 0x56}, {0x000115, 0x34}, {0x000116, 0x7E}, {0x00021A, 0x56},
                {0x00021B, 0x34}, {0x000200, 0x56}, {0x000201, 0x34}};
    // Three bytes per data address, so the byte after a 16-bit access can be checked as untouched.
    for (uint32_t a : kLayoutData)
        for (uint32_t i = 0; i < 3; ++i) c.memory.push_back({a + i, layoutByte(a + i)});
    c.times = {{0x008000, kCode}, {0x000000, kDirectPage}, {0x7E3000, kDataPage}};
    c.code = {r.opcode};
    const bool immediate = r.operand.empty();
    if (immediate) {
        // The builder adds the immediate's value bytes: one in narrow rows and a second in wide
        // ones. The default program-address check then expects PC past them.
        c.code.push_back(0x81);
        if (wide) c.code.push_back(0x92);
    } else {
        c.code.insert(c.code.end(), r.operand.begin(), r.operand.end());
    }
    const int width = wide ? 2 : 1;
    // Opcode fetch plus the row's operand charges, plus one code-page charge per immediate byte.
    // LDA # in a wide row costs 100 + 0 + 2 * 100 = 300; LDA dp costs 100 + (100 + 0x800) before
    // its data bytes.
    c.cycles = kCode + r.operandCycles + (immediate ? width * kCode : 0);
    // Rows without a latch leave after.openBus empty, so runCase expects the default $EE of the
    // registers unchanged.
    if (r.latch) c.after.openBus = *r.latch;

    if (isLoadAccess(r.access)) {
        const uint16_t data = uint16_t(layoutByte(r.address) | (wide ? layoutByte(r.address + 1) << 8 : 0));
        // Immediates load the builder's bytes $81 or $9281 instead of layout data.
        const uint16_t value = immediate ? uint16_t(wide ? 0x9281 : 0x81) : data;
        // Each data byte of a load is charged at the row's data-page time, e.g. 2 * 30 for a wide
        // LDA dp. Stores add nothing here, matching their dataTime of 0.
        if (!immediate) c.cycles += width * r.dataTime;
        const uint16_t before = r.access == LoadA ? kLayoutA : r.access == LoadX ? kLayoutX : kLayoutY;
        // A narrow load keeps the register's high byte: LDX # in an 8-bit index row turns X $0106
        // into $0181.
        const uint16_t result = wide ? value : uint16_t((before & 0xFF00) | value);
        const bool negative = wide ? (value & 0x8000) : (value & 0x80);
        // N comes from the top bit of the loaded width, and Z is set when the loaded value, not
        // the whole register, is zero.
        c.after.p = uint8_t(kKeptFlags | (negative ? kFlagN : 0) | (value == 0 ? kFlagZ : 0));
        if (r.access == LoadA) c.after.a = result;
        if (r.access == LoadX) c.after.x = result;
        if (r.access == LoadY) c.after.y = result;
    } else {
        const uint16_t value = r.access == StoreA ? kLayoutA
                               : r.access == StoreX ? kLayoutX
                               : r.access == StoreY ? kLayoutY
                                                    : 0;
        // Expected bytes are the value's low byte and its high byte in wide rows only, otherwise
        // the layout byte must survive. The third byte stays untouched, so a store that writes too
        // much or too little shows.
        c.expectMemory = {{r.address, uint8_t(value)},
                          {r.address + 1, wide ? uint8_t(value >> 8) : layoutByte(r.address + 1)},
                          {r.address + 2, layoutByte(r.address + 2)}};
    }
    return c;
}

// Operand charges in the layout: operand bytes at 100, pointer bytes at 30.
constexpr int32_t op1 = kCode, op2 = 2 * kCode, op3 = 3 * kCode;
// Pointer fetches from bank-0 page 0 cost 30 a byte: two for a 16-bit pointer, three for a 24-bit
// one.
constexpr int32_t ptr2 = 2 * kDirectPage, ptr3 = 3 * kDirectPage;

// clang-format off
const std::vector<OpcodeRow> kLoadRows = {
    {0xA9, "LDA #", LoadA, {}, 0, 0, 0, {}},
    {0xA2, "LDX #", LoadX, {}, 0, 0, 0, {}},
    {0xA0, "LDY #", LoadY, {}, 0, 0, 0, {}},
    {0xA5, "LDA dp", LoadA, {0x20}, 0x000124, op1 + kPenalty, kDirectPage, 0x20},
    {0xA6, "LDX dp", LoadX, {0x20}, 0x000124, op1 + kPenalty, kDirectPage, 0x20},
    {0xA4, "LDY dp", LoadY, {0x20}, 0x000124, op1 + kPenalty, kDirectPage, 0x20},
    {0xB5, "LDA dp,X", LoadA, {0x20}, 0x00022A, op1 + kIndexPenalty, kDirectPage, 0x20},
    {0xB4, "LDY dp,X", LoadY, {0x20}, 0x00022A, op1 + kIndexPenalty, kDirectPage, 0x20},
    {0xB6, "LDX dp,Y", LoadX, {0x20}, 0x00032E, op1 + kIndexPenalty, kDirectPage, 0x20},
    {0xAD, "LDA abs", LoadA, {0x56, 0x34}, 0x7E3456, op2, kDataPage, 0x34},
    {0xAE, "LDX abs", LoadX, {0x56, 0x34}, 0x7E3456, op2, kDataPage, 0x34},
    {0xAC, "LDY abs", LoadY, {0x56, 0x34}, 0x7E3456, op2, kDataPage, 0x34},
    {0xBD, "LDA abs,X", LoadA, {0x56, 0x34}, 0x7E355C, op2, kDataPage, 0x34},
    {0xB9, "LDA abs,Y", LoadA, {0x56, 0x34}, 0x7E3660, op2, kDataPage, 0x34},
    {0xBE, "LDX abs,Y", LoadX, {0x56, 0x34}, 0x7E3660, op2, kDataPage, 0x34},
    {0xBC, "LDY abs,X", LoadY, {0x56, 0x34}, 0x7E355C, op2, kDataPage, 0x34},
    {0xAF, "LDA long", LoadA, {0x56, 0x34, 0x7E}, 0x7E3456, op3, kDataPage, 0x7E},
    {0xBF, "LDA long,X", LoadA, {0x56, 0x34, 0x7E}, 0x7E355C, op3, kDataPage, 0x7E},
    {0xB2, "LDA (dp) keeps d", LoadA, {0x10}, 0x7E3456, op1 + ptr2 + kPenalty, kDataPage, 0x10},
    {0xB1, "LDA (dp),Y", LoadA, {0x10}, 0x7E3660, op1 + ptr2 + kPenalty, kDataPage, 0x34},
    {0xA1, "LDA (dp,X)", LoadA, {0x10}, 0x7E3456, op1 + ptr2 + kPenalty + kIndexPenalty, kDataPage, 0x34},
    {0xA7, "LDA [dp]", LoadA, {0x10}, 0x7E3456, op1 + ptr3 + kPenalty, kDataPage, 0x7E},
    {0xB7, "LDA [dp],Y", LoadA, {0x10}, 0x7E3660, op1 + ptr3 + kPenalty, kDataPage, 0x7E},
    {0xA3, "LDA sr,S", LoadA, {0x20}, 0x000210, op1 + kKx1Io, kDirectPage, 0x20},
    {0xB3, "LDA (sr,S),Y", LoadA, {0x10}, 0x7E3660, op1 + ptr2 + 2 * kKx1Io, kDataPage, 0x34},
};

// Store rows carry dataTime 0 because layoutCase charges data time for loads only; their latch
// column is checked exactly as the loads' is.
const std::vector<OpcodeRow> kStoreRows = {
    {0x85, "STA dp", StoreA, {0x20}, 0x000124, op1 + kPenalty, 0, {}},
    {0x86, "STX dp", StoreX, {0x20}, 0x000124, op1 + kPenalty, 0, {}},
    {0x84, "STY dp", StoreY, {0x20}, 0x000124, op1 + kPenalty, 0, {}},
    {0x64, "STZ dp", StoreZero, {0x20}, 0x000124, op1 + kPenalty, 0, {}},
    {0x95, "STA dp,X", StoreA, {0x20}, 0x00022A, op1 + kIndexPenalty, 0, {}},
    {0x96, "STX dp,Y", StoreX, {0x20}, 0x00032E, op1 + kIndexPenalty, 0, {}},
    {0x94, "STY dp,X", StoreY, {0x20}, 0x00022A, op1 + kIndexPenalty, 0, {}},
    {0x74, "STZ dp,X", StoreZero, {0x20}, 0x00022A, op1 + kIndexPenalty, 0, {}},
    {0x8D, "STA abs", StoreA, {0x56, 0x34}, 0x7E3456, op2, 0, 0x34},
    {0x8E, "STX abs", StoreX, {0x56, 0x34}, 0x7E3456, op2, 0, 0x34},
    {0x8C, "STY abs", StoreY, {0x56, 0x34}, 0x7E3456, op2, 0, 0x34},
    {0x9C, "STZ abs", StoreZero, {0x56, 0x34}, 0x7E3456, op2, 0, {}},
    {0x9D, "STA abs,X", StoreA, {0x56, 0x34}, 0x7E355C, op2, 0, {}},
    {0x99, "STA abs,Y", StoreA, {0x56, 0x34}, 0x7E3660, op2, 0, {}},
    {0x9E, "STZ abs,X", StoreZero, {0x56, 0x34}, 0x7E355C, op2, 0, {}},
    {0x8F, "STA long", StoreA, {0x56, 0x34, 0x7E}, 0x7E3456, op3, 0, {}},
    {0x9F, "STA long,X", StoreA, {0x56, 0x34, 0x7E}, 0x7E355C, op3, 0, {}},
    {0x92, "STA (dp)", StoreA, {0x10}, 0x7E3456, op1 + ptr2 + kPenalty, 0, 0x10},
    {0x81, "STA (dp,X)", StoreA, {0x10}, 0x7E3456, op1 + ptr2 + kPenalty + kIndexPenalty, 0, 0x10},
    {0x91, "STA (dp),Y", StoreA, {0x10}, 0x7E3660, op1 + ptr2 + kPenalty, 0, 0x10},
    {0x87, "STA [dp]", StoreA, {0x10}, 0x7E3456, op1 + ptr3 + kPenalty, 0, 0x10},
    {0x97, "STA [dp],Y", StoreA, {0x10}, 0x7E3660, op1 + ptr3 + kPenalty, 0, 0x7E},
    {0x83, "STA sr,S", StoreA, {0x20}, 0x000210, op1 + kKx1Io, 0, {}},
    {0x93, "STA (sr,S),Y", StoreA, {0x10}, 0x7E3660, op1 + ptr2 + 2 * kKx1Io, 0, 0x10},
};
// clang-format on

class Kx1LoadsStores : public Kx1Harness {};

// The size checks make a row dropped from or added to either table fail; every row runs in rows 0
// to 3, so 49 opcodes give 196 cases.
TEST_F(Kx1LoadsStores, EveryLoadAndStoreInEveryRow) {
    ASSERT_EQ(kLoadRows.size(), 25u);
    ASSERT_EQ(kStoreRows.size(), 24u);
    for (const std::vector<OpcodeRow>* rows : {&kLoadRows, &kStoreRows})
        for (const OpcodeRow& r : *rows)
            for (unsigned row = 0; row < 4; ++row) runCase(layoutCase(r, row));
}

// The same cases with E set, in row 2, the only row runCase accepts with emulation mode.
TEST_F(Kx1LoadsStores, EmulationModeRunsRowTwo) {
    for (const std::vector<OpcodeRow>* rows : {&kLoadRows, &kStoreRows})
        for (const OpcodeRow& r : *rows) {
            Kx1Case c = layoutCase(r, 2);
            // Set after layoutCase, so every expectation stays the native row-2 one.
            c.before.e = 1;
            runCase(c);
        }
}

// The program address: operand fetches advance the whole word, immediates PC alone; a long operand
// stays in its bank while the word moves on; page lookups take pbr's low byte.
TEST_F(Kx1LoadsStores, OperandFetchesAndTheProgramAddress) {
    // The end of bank $12 costs 100, $13:0000 costs 7 and $7E:3000 costs 30, so the pages on both
    // sides of the bank edge and the data page have distinct times.
    const std::vector<PageTime> bankEdge = {
        {0x12F000, kCode}, {0x130000, kDataPage}, {0x7E3000, kDirectPage}};
    // Where PBR or PC are left out, runCase expects the word advanced by the code length. The
    // immediate across the bank names PBR $12 because only PC moves, and the carry-byte immediate
    // reads its code from bank $12 because prepareCase places code by PBR's low byte.
    runCases({
        {.name = "LDA abs with its operand across the bank: high byte from the next bank",
         .row = 0,
         .before = {.dbr = 0x7E, .pbr = 0x12, .pc = 0xFFFE},
         .code = {0xAD, 0x00, 0x30},
         .memory = {{0x7E3000, 0x5A}},
         .times = bankEdge,
         .after = {.a = 0x005A, .pbr = 0x13, .pc = 0x0001, .openBus = 0x30},
         .cycles = kCode + 2 * kCode + kDirectPage},
        {.name = "LDA # 16-bit across the bank: PBR stays",
         .row = 1,
         .before = {.pbr = 0x12, .pc = 0xFFFE},
         .code = {0xA9, 0x34, 0x12},
         .times = bankEdge,
         .after = {.a = 0x1234, .pbr = 0x12, .pc = 0x0001},
         .cycles = kCode + 2 * kCode},
        {.name = "LDA long at $FFFE: the bank byte from $0000 of the same bank",
         .row = 2,
         .before = {.pbr = 0x12, .pc = 0xFFFD},
         .code = {0xAF, 0x00, 0x30},
         .memory = {{0x120000, 0x7E}, {0x130000, 0x55}, {0x7E3000, 0xA5}},
         .times = bankEdge,
         .after = {.a = 0x00A5, .pbr = 0x13, .pc = 0x0001, .p = kFlagN, .openBus = 0x7E},
         .cycles = kCode + 3 * kCode + kDirectPage},
        {.name = "LDA abs from bank $FF with a carry byte: the operand's high byte from $00:0000",
         .row = 2,
         .before = {.dbr = 0x7E, .pbr = 0x01FF, .pc = 0xFFFE},
         .code = {0xAD, 0x00, 0x30},
         .memory = {{0x7E3000, 0x42}},
         .times = {{0xFFF000, kCode}, {0x000000, kDataPage}, {0x7E3000, kDirectPage}},
         .after = {.a = 0x0042, .pbr = 0x0200, .pc = 0x0001, .openBus = 0x30},
         .cycles = kCode + 2 * kCode + kDirectPage},
        {.name = "LDA # with a carry byte in PBR reads bank $12",
         .row = 1,
         .before = {.pbr = 0x0112, .pc = 0x8000},
         .code = {0xA9, 0x34, 0x12},
         .times = {{0x128000, kCode}},
         .after = {.a = 0x1234},
         .cycles = 3 * kCode},
        {.name = "LDA #$00 8-bit keeps B, sets Z, clears N",
         .row = 0,
         .before = {.a = 0x1280, .p = kFlagN},
         .code = {0xA9, 0x00},
         .after = {.a = 0x1200, .p = kFlagZ},
         .cycles = 2 * kPageTime},
        {.name = "LDA #$8000 16-bit",
         .row = 1,
         .before = {.a = 0x1234, .p = kFlagZ},
         .code = {0xA9, 0x00, 0x80},
         .after = {.a = 0x8000, .p = kFlagN},
         .cycles = 3 * kPageTime},
        {.name = "LDX #$FF with 8-bit index",
         .row = 2,
         .code = {0xA2, 0xFF},
         .after = {.x = 0x00FF, .p = kFlagN},
         .cycles = 2 * kPageTime},
        {.name = "LDX # with 16-bit index reads two bytes",
         .row = 0,
         .code = {0xA2, 0xFF, 0x7F},
         .after = {.x = 0x7FFF},
         .cycles = 3 * kPageTime},
    });
}

// These expectations charge both bytes of a 16-bit access at the first address's page. LDA $FFFF
// with DBR $12 costs 3 * 2048 for the opcode and operands at the default page time, plus 2 * 100
// at $12:F000, not 7 at $13:0000.
TEST_F(Kx1LoadsStores, AddressWrapsAndCharges) {
    // The penalty cases trace setRegisters. For LDA (dp,X), D $0001 gives 0x800 twice plus the
    // 0x800 index charge, and D $0100 leaves only 0x800. LDA dp,X with D $FFF0 pays the whole
    // 0x1000. Crossing a page with abs,X costs nothing extra, and crossing a bank costs one kIo.
    runCases({
        {.name = "LDA $FFFF 16-bit: the high byte from the next bank",
         .row = 1,
         .before = {.dbr = 0x12},
         .code = {0xAD, 0xFF, 0xFF},
         .memory = {{0x12FFFF, 0x34}, {0x130000, 0x12}},
         .times = {{0x12F000, kCode}, {0x130000, kDataPage}},
         .after = {.a = 0x1234, .openBus = 0xFF},
         .cycles = 3 * kPageTime + 2 * kCode},
        {.name = "LDA dp 16-bit at $00:FFFF: the high byte from $01:0000, charged at $00:FFFF",
         .row = 1,
         .before = {.d = 0xFF00},
         .code = {0xA5, 0xFF},
         .memory = {{0x00FFFF, 0x78}, {0x010000, 0xF6}},
         .times = {{0x00F000, kCode}, {0x010000, kDataPage}},
         .after = {.a = 0xF678, .p = kFlagN, .openBus = 0xFF},
         .cycles = 2 * kPageTime + 2 * kCode},
        {.name = "LDA abs,X across a page only: no index time",
         .row = 0,
         .before = {.x = 0x0001, .dbr = 0x7E},
         .code = {0xBD, 0xFF, 0x12},
         .memory = {{0x7E1300, 0x42}},
         .times = {{0x7E1000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x12},
         .cycles = 3 * kPageTime + kDataPage},
        {.name = "LDA abs,Y into the next bank: one io",
         .row = 0,
         .before = {.y = 0x0001, .dbr = 0x7E},
         .code = {0xB9, 0xFF, 0xFF},
         .memory = {{0x7F0000, 0x42}, {0x7EFFFF, 0x99}},
         .times = {{0x7F0000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 3 * kPageTime + kKx1Io + kDataPage},
        {.name = "LDA abs,X from bank $FF wraps to bank $00 with one io",
         .row = 2,
         .before = {.x = 0x0001, .dbr = 0xFF},
         .code = {0xBD, 0xFF, 0xFF},
         .memory = {{0x000000, 0x42}},
         .times = {{0x000000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 3 * kPageTime + kKx1Io + kDataPage},
        {.name = "LDA long,X past $FF:FFFF continues at $00, no index time",
         .row = 0,
         .before = {.x = 0x0020},
         .code = {0xBF, 0xF0, 0xFF, 0xFF},
         .memory = {{0x000010, 0x42}},
         .times = {{0x000000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 4 * kPageTime + kDataPage},
        {.name = "LDA (dp),Y wraps inside the data bank",
         .row = 0,
         .before = {.y = 0x0020, .dbr = 0x7E},
         .code = {0xB1, 0x10},
         .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x7E0010, 0x42}, {0x7F0010, 0x99}},
         .times = {{0x000000, kDirectPage}, {0x7E0000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 2 * kPageTime + 2 * kDirectPage + kDataPage},
        {.name = "LDA [dp],Y carries into the next bank",
         .row = 0,
         .before = {.y = 0x0020},
         .code = {0xB7, 0x10},
         .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x000012, 0x12}, {0x130010, 0x42}, {0x120010, 0x99}},
         .times = {{0x000000, kDirectPage}, {0x130000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x12},
         .cycles = 2 * kPageTime + 3 * kDirectPage + kDataPage},
        {.name = "STA [dp],Y carries from bank $7F into $80",
         .row = 0,
         .before = {.a = 0x0042, .y = 0x0020},
         .code = {0x97, 0x10},
         .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x000012, 0x7F}},
         .times = {{0x000000, kDirectPage}},
         .after = {.openBus = 0x7F},
         .expectMemory = {{0x800010, 0x42}, {0x7F0010, 0x00}},
         .cycles = 2 * kPageTime + 3 * kDirectPage},
        {.name = "LDA (sr,S),Y wraps inside the data bank",
         .row = 0,
         .before = {.y = 0x0020, .s = 0x01F0, .dbr = 0x7E},
         .code = {0xB3, 0x10},
         .memory = {{0x000200, 0xF0}, {0x000201, 0xFF}, {0x7E0010, 0x42}, {0x7F0010, 0x99}},
         .times = {{0x000000, kDirectPage}, {0x7E0000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 2 * kPageTime + 2 * kDirectPage + 2 * kKx1Io + kDataPage},
        {.name = "LDA (dp,X) with D $0001: dpPenalty twice and ioTime",
         .row = 0,
         .before = {.x = 0x0002, .d = 0x0001, .dbr = 0x7E},
         .code = {0xA1, 0x10},
         .memory = {{0x000013, 0x00}, {0x000014, 0x30}, {0x7E3000, 0x42}},
         .times = {{0x000000, kDirectPage}, {0x7E3000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x30},
         .cycles = 2 * kPageTime + 2 * kCpuIoTime + kCpuIoTime + 2 * kDirectPage + kDataPage},
        {.name = "LDA (dp,X) with D $0100: ioTime only",
         .row = 0,
         .before = {.x = 0x0002, .d = 0x0100, .dbr = 0x7E},
         .code = {0xA1, 0x10},
         .memory = {{0x000112, 0x00}, {0x000113, 0x30}, {0x7E3000, 0x42}},
         .times = {{0x000000, kDirectPage}, {0x7E3000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x30},
         .cycles = 2 * kPageTime + kCpuIoTime + 2 * kDirectPage + kDataPage},
        {.name = "LDA dp,X in emulation mode leaves page 0",
         .row = 2,
         .before = {.x = 0x0020, .e = 1},
         .code = {0xB5, 0xF0},
         .memory = {{0x000110, 0x42}, {0x000010, 0x99}},
         .times = {{0x000000, kDirectPage}},
         .after = {.a = 0x0042, .openBus = 0xF0},
         .cycles = 2 * kPageTime + kCpuIoTime + kDirectPage},
        {.name = "LDA dp,X wraps at $FFFF in bank 0",
         .row = 2,
         .before = {.x = 0x0010, .d = 0xFFF0},
         .code = {0xB5, 0x08},
         .memory = {{0x000008, 0x42}, {0x010008, 0x99}},
         .times = {{0x000000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x08},
         .cycles = 2 * kPageTime + 2 * kCpuIoTime + kDataPage},
        {.name = "LDA (dp) with the pointer at $00:FFFF: its high byte from $01:0000",
         .row = 0,
         .before = {.d = 0xFF00, .dbr = 0x7E},
         .code = {0xB2, 0xFF},
         .memory = {{0x00FFFF, 0x00}, {0x010000, 0x30}, {0x000000, 0x99}, {0x7E3000, 0x42}},
         .times = {{0x00F000, kDirectPage}, {0x7E3000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0xFF},
         .cycles = 2 * kPageTime + 2 * kDirectPage + kDataPage},
        {.name = "LDA [dp] with the pointer at $00:FFFF: wraps inside bank 0",
         .row = 0,
         .before = {.d = 0xFF00},
         .code = {0xA7, 0xFF},
         .memory = {{0x00FFFF, 0x00}, {0x000000, 0x30}, {0x000001, 0x7E}, {0x010000, 0x99}, {0x010001, 0x99},
                    {0x7E3000, 0x42}},
         .times = {{0x00F000, kDirectPage}, {0x7E3000, kDataPage}},
         .after = {.a = 0x0042, .openBus = 0x7E},
         .cycles = 2 * kPageTime + 3 * kDirectPage + kDataPage},
    });
}

// The latch after loads of unmapped pages and after stores; writes through the register page and
// into the last byte of I-RAM.
TEST_F(Kx1LoadsStores, OpenBusAndSpecialPages) {
    // A load from an unmapped page returns the latch, which holds the last operand byte by then:
    // LDA abs 16-bit reads $56 twice for $5656 and costs 3 code and 2 data accesses at 2048. The
    // stores add no data charge, so their totals are 3 * 2048.
    runCases({
        {.name = "LDA dp on an unmapped page loads the latched operand byte",
         .row = 2,
         .code = {0xA5, 0x34},
         .unmapped = {0x000000},
         .after = {.a = 0x0034, .openBus = 0x34},
         .cycles = 3 * kPageTime},
        {.name = "LDA abs on an unmapped page loads the operand's high byte",
         .row = 2,
         .before = {.dbr = 0x7E},
         .code = {0xAD, 0x78, 0x56},
         .unmapped = {0x7E5000},
         .after = {.a = 0x0056, .openBus = 0x56},
         .cycles = 4 * kPageTime},
        {.name = "LDA abs 16-bit on an unmapped page: the latch in both bytes",
         .row = 1,
         .before = {.dbr = 0x7E},
         .code = {0xAD, 0x78, 0x56},
         .unmapped = {0x7E5000},
         .after = {.a = 0x5656, .openBus = 0x56},
         .cycles = 5 * kPageTime},
        {.name = "STA abs,X leaves the latch",
         .row = 0,
         .before = {.a = 0x0042, .x = 0x0001, .dbr = 0x7E},
         .code = {0x9D, 0x34, 0x12},
         .expectMemory = {{0x7E1235, 0x42}},
         .cycles = 3 * kPageTime},
        {.name = "STA abs latches the operand's high byte",
         .row = 0,
         .before = {.a = 0x0042, .dbr = 0x7E},
         .code = {0x8D, 0x34, 0x12},
         .after = {.openBus = 0x12},
         .expectMemory = {{0x7E1234, 0x42}},
         .cycles = 3 * kPageTime},
        {.name = "STA (dp),Y latches the operand byte",
         .row = 0,
         .before = {.a = 0x0042, .y = 0x0001, .dbr = 0x7E},
         .code = {0x91, 0x40},
         .memory = {{0x000040, 0x00}, {0x000041, 0x30}},
         .times = {{0x000000, kDirectPage}},
         .after = {.openBus = 0x40},
         .expectMemory = {{0x7E3001, 0x42}},
         .cycles = 2 * kPageTime + 2 * kDirectPage},
        {.name = "STA $2200 16-bit: registers $2200 and $2201, the write free",
         .row = 1,
         .before = {.a = 0xA020},
         .code = {0x8D, 0x00, 0x22},
         .after = {.openBus = 0x22},
         .cycles = 3 * kPageTime,
         .check = [](const KX1& k) -> std::string {
             // A = $A020 in a 16-bit row sends $20 to $2200 and $A0 to $2201; the check expects
             // held 1 and cpuIrqEnable $A0.
             if (k.held != 1 || k.cpuIrqEnable != 0xA0)
                 return "held " + std::to_string(k.held) + " cpuIrqEnable " + std::to_string(k.cpuIrqEnable) +
                        ", expected 1 and 160";
             // An empty string means no mismatch, since runCase appends only non-empty results.
             return {};
         }},
        {.name = "STA $21FF below the registers writes nothing",
         .row = 0,
         .before = {.a = 0x0020},
         .code = {0x8D, 0xFF, 0x21},
         .after = {.openBus = 0x21},
         .cycles = 3 * kPageTime,
         .check = [](const KX1& k) -> std::string { return k.held ? "the write reached $2200" : ""; }},
        {.name = "STA $21FF 16-bit: the page decides on the first address and drops both bytes",
         .row = 1,
         .before = {.a = 0x2020},
         .code = {0x8D, 0xFF, 0x21},
         .after = {.openBus = 0x21},
         .cycles = 3 * kPageTime,
         .check = [](const KX1& k) -> std::string { return k.held ? "the high byte reached $2200" : ""; }},
        {.name = "STA 16-bit at the last I-RAM byte stores the low byte only",
         .row = 1,
         .before = {.a = 0xBBAA},
         .code = {0x8D, 0xFF, 0x37},
         .memory = {{0x003000, 0x11}},
         .kinds = {{0x003000, kPageAcceleratorIram}},
         .after = {.openBus = 0x37},
         .expectMemory = {{0x0037FF, 0xAA}, {0x003000, 0x11}},
         .cycles = 3 * kPageTime},
        {.name = "STA long 16-bit into BW-RAM at $40:FFFF: the high byte at $41:0000",
         .row = 3,
         .before = {.a = 0xBBAA},
         .code = {0x8F, 0xFF, 0xFF, 0x40},
         .kinds = {{0x40F000, kPageCartRam256KWindow}, {0x410000, kPageCartRam256KWindow}},
         .expectMemory = {{0x40FFFF, 0xAA}, {0x410000, 0xBB}},
         .cycles = 4 * kPageTime},
    });
}

}  // namespace
}  // namespace KMRD::test
