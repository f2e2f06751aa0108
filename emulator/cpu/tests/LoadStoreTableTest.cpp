// Load and store opcodes: one row per opcode and width from a common layout, then the addressing
// edge cases, the worked timing examples and the special pages.
//
// Layout of the opcode rows: code at $7E:8000 (page time 2048), D = $0104 (low byte non-zero, so
// the direct-page penalty is one internal operation), X = $0106, Y = $020A, S = $01F0, DBR = $7E.
// Bank-0 page 0 (direct page, pointers, direct data) costs 1536 and the data page $7E:3000 costs
// 512, so each charge shows which page paid. Pointers: $00:0114 -> $7E:3456 (24-bit), $00:021A
// -> $3456 for (d,x), $00:0200 -> $3456 for (d,s),y. Every data address holds its own bytes.

#include <array>

#include "emulator/cpu/tests/CpuHarness.h"
#include "emulator/stubs/ScriptedController.h"

namespace KMRD::test {
namespace {

// Table-driven tests for the emulated CPU's load and store opcodes. Each LoadStoreRow gives an
// opcode, its operand bytes, its effective address and what it charges before the data access, and
// buildRow turns a row into a CpuCase with the expected registers, flags, memory, open-bus byte
// and cycle total, which runCase checks. Every row depends on the shared layout from
// layoutRegisters, layoutMemory and layoutTimes, so changing any of those values shifts the
// addresses and charges of the whole table. Hand-written cases then cover bank and page wraps,
// penalties, unmapped reads, operand fetches at a bank end, flags, DMA, I/O ports and the
// cartridge RAM write record. kSlow, kDirectPage and kDataPage are the per-byte times of the code
// page, bank-0 page 0 and the $7E:3000 page.
constexpr int32_t kSlow = 2048, kDirectPage = 1536, kDataPage = 512, kInternal = 1536;
// The direct-page penalty is one internal operation, charged in the layout because D's low byte
// ($04) is non-zero. Indexed direct modes add a second internal for the index, so d,x costs two.
// The d,s rows use kInternal directly because their address comes from S, not D.
constexpr int32_t kPenalty = kInternal, kIndexedPenalty = 2 * kInternal;

// StoreZero has no source register: it stores zero at the accumulator width.
enum class Kind : uint8_t { LoadA, LoadX, LoadY, StoreA, StoreX, StoreY, StoreZero };

// Load rows check a register and flags. Every other kind checks memory instead.
bool isLoad(Kind k) { return k == Kind::LoadA || k == Kind::LoadX || k == Kind::LoadY; }
// Picks the width flag buildRow sets for a narrow case. X and Y loads and stores follow the index
// flag, while LoadA, StoreA and StoreZero follow the accumulator flag.
bool usesIndexWidth(Kind k) { return k == Kind::LoadX || k == Kind::LoadY || k == Kind::StoreX || k == Kind::StoreY; }

// One table entry. buildRow adds the opcode fetch, the immediate bytes and the data accesses
// around handlerCycles, so a row lists only what its addressing mode charges between them.
struct LoadStoreRow {
    uint8_t opcode;
    const char* name;
    Kind kind;
    std::vector<uint8_t> operand;  // empty for immediates (the builder adds the value bytes)
    uint32_t address;              // effective address (unused for immediates)
    int32_t handlerCycles;         // everything the handler charges before the data access
    int32_t dataTime;              // access time of the data page
    std::optional<uint8_t> latch;  // empty: open-bus byte unchanged
};

// The effective address of every row: direct, d,x, d,y and d,s in bank 0, then absolute, the
// X-indexed targets and the Y-indexed targets in bank $7E. An address missing here gets no seeded
// bytes from layoutMemory.
constexpr uint32_t kDataAddresses[] = {0x000124, 0x00022A, 0x00032E, 0x000210, 0x7E3456, 0x7E355C, 0x7E3660};

// Computes ((address * $9D) >> 3) ^ address ^ $A5, truncated to eight bits, since >> binds tighter
// than ^. Because the byte depends only on the address, buildRow can recompute what layoutMemory
// stored, and a read from a neighbouring address normally gives a different value.
uint8_t dataByte(uint32_t address) { return uint8_t((address * 0x9D) >> 3 ^ address ^ 0xA5); }

// kA has different high and low bytes, so an 8-bit load that keeps the high byte is visible in the
// result. kX and kY also produce the indexed addresses in kDataAddresses.
constexpr uint16_t kA = 0xA5C3, kX = 0x0106, kY = 0x020A;

// openBus starts at $EE, a byte that no operand, pointer or immediate in the tables uses. A row
// that expects no latch change is therefore told apart from one that latched an operand.
CpuRegisters layoutRegisters(uint8_t p) {
    return {.a = kA, .x = kX, .y = kY, .d = 0x0104, .s = 0x01F0, .dbr = 0x7E, .pc = 0x7E8000, .p = p, .openBus = 0xEE};
}

// After the pointers, each data address gets three seeded bytes: two for 16-bit reads, plus a
// third that no store may change.
std::vector<MemoryByte> layoutMemory() {
    std::vector<MemoryByte> m = {{0x000114, 0x56}, {0x000115, 0x34}, {0x000116, 0x7E}, {0x00021A, 0x56},
                                 {0x00021B, 0x34}, {0x000200, 0x56}, {0x000201, 0x34}};
    for (uint32_t a : kDataAddresses) {
        m.push_back({a, dataByte(a)});
        m.push_back({a + 1, dataByte(a + 1)});
        m.push_back({a + 2, dataByte(a + 2)});
    }
    return m;
}

// Only these two pages get explicit times. Every other page, the code page included, is charged
// whatever the harness uses, which kSlow assumes is 2048.
std::vector<PageTime> layoutTimes() { return {{0x000000, kDirectPage}, {0x7E3000, kDataPage}}; }

// N copies bit 7 (bit 15 in nz16), and Z is set only for a zero value. For example, nz16($9281)
// gives $80 and nz8($00) gives kFlagZ.
uint8_t nz8(uint8_t v) { return uint8_t((v & 0x80) | (v == 0 ? kFlagZ : 0)); }
uint8_t nz16(uint16_t v) { return uint8_t((v >> 8 & 0x80) | (v == 0 ? kFlagZ : 0)); }

// Builds one case from a row at 8 bits (wide false) or 16 bits. The code starts at the layout PC.
// The expected cycles are the opcode fetch at kSlow, plus the row's handlerCycles, plus either the
// immediate bytes at kSlow or width data accesses at the row's dataTime.
CpuCase buildRow(const LoadStoreRow& row, bool wide) {
    const bool indexWidth = usesIndexWidth(row.kind);
    // A narrow case sets only the flag that governs this kind (kX8 for index registers, kM8
    // otherwise), so the other register stays 16-bit. A wide case uses kAll16.
    const uint8_t p = wide ? kAll16 : (indexWidth ? kX8 : kM8);
    CpuCase c;
    c.name = row.name;
    c.before = layoutRegisters(p);
    c.memory = layoutMemory();
    c.times = layoutTimes();
    c.code = {row.opcode};
    // An empty operand marks an immediate row. The value bytes $81 and, when wide, $92 are
    // appended, so the loaded value has N set at either width.
    const bool immediate = row.operand.empty();
    if (immediate) {
        c.code.push_back(0x81);
        if (wide) c.code.push_back(0x92);
    } else {
        c.code.insert(c.code.end(), row.operand.begin(), row.operand.end());
    }
    const int width = wide ? 2 : 1;
    // Worked example: narrow LDA # is 2048 + 0 + 2048 = 4096, and narrow LDA d starts at 2048 +
    // (2048 + 1536), with its data byte added below.
    c.cycles = kSlow + row.handlerCycles + (immediate ? width * kSlow : 0);
    // Only rows with a latch expect a new open-bus byte; the others leave after.openBus unset.
    if (row.latch) c.after.openBus = *row.latch;

    if (isLoad(row.kind)) {
        // Immediate loads take the appended bytes. Other loads read dataByte at the address, and
        // the high byte from address + 1 only when wide.
        uint16_t value = immediate ? uint16_t(wide ? 0x9281 : 0x81)
                                   : uint16_t(dataByte(row.address) | (wide ? dataByte(row.address + 1) << 8 : 0));
        // Immediate rows already paid for their value bytes at kSlow, so only memory loads add the
        // data-page time. For example, 16-bit LDA a is 2048 + 4096 + 2 * 512 = 7168.
        if (!immediate) c.cycles += width * row.dataTime;
        const uint16_t before = row.kind == Kind::LoadA ? kA : row.kind == Kind::LoadX ? kX : kY;
        // An 8-bit load replaces only the low byte: narrow LDA # turns kA $A5C3 into $A581, and
        // narrow LDX # turns $0106 into $0181.
        const uint16_t result = wide ? value : uint16_t((before & 0xFF00) | value);
        // The expected P is the starting width flags plus N and Z computed from the value at the
        // load's width.
        c.after.p = uint8_t(p | (wide ? nz16(value) : nz8(uint8_t(value))));
        if (row.kind == Kind::LoadA) c.after.a = result;
        if (row.kind == Kind::LoadX) c.after.x = result;
        if (row.kind == Kind::LoadY) c.after.y = result;
    } else {
        // A store always writes width bytes at dataTime. For example, 8-bit STA a is 2048 + 4096 +
        // 512 = 6656.
        c.cycles += width * row.dataTime;
        // StoreZero's value is 0, so STZ expects zero bytes at the store width.
        const uint16_t value = row.kind == Kind::StoreA ? kA
                               : row.kind == Kind::StoreX ? kX
                               : row.kind == Kind::StoreY ? kY
                                                          : 0;
        // Three bytes are checked. The first is the low byte. The second is the high byte when
        // wide, or else the untouched seeded byte. The third is address + 2, which a store of
        // either width must leave seeded.
        c.expectMemory = {{row.address, uint8_t(value)},
                          {row.address + 1, wide ? uint8_t(value >> 8) : dataByte(row.address + 1)},
                          {row.address + 2, dataByte(row.address + 2)}};
    }
    return c;
}

// Charges before the data access, in the layout above.
constexpr int32_t a1 = kSlow, a2 = 2 * kSlow, a3 = 3 * kSlow;
// Pointer bytes are read from bank-0 page 0: two for 16-bit pointers, three for 24-bit ones. The
// a1..a3 constants above count one to three operand bytes from the code page.
constexpr int32_t p2 = 2 * kDirectPage, p3 = 3 * kDirectPage;

// Built once, on the first call. handlerCycles adds up operand bytes, pointer bytes and internals
// in any order. For example, (d,x) is 1536 + 3072 + 2048 + 3072 = 9728 before its data access. The
// latch column is the byte the load must leave on the bus: the operand for direct modes and (d),
// the high address byte for the other absolute and 16-bit pointer modes, and the bank byte for
// long ones.
const std::vector<LoadStoreRow>& loadRows() {
    static const std::vector<LoadStoreRow> rows = {
        {0xA9, "LDA #", Kind::LoadA, {}, 0, 0, 0, {}},
        {0xA2, "LDX #", Kind::LoadX, {}, 0, 0, 0, {}},
        {0xA0, "LDY #", Kind::LoadY, {}, 0, 0, 0, {}},
        {0xA5, "LDA d", Kind::LoadA, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, 0x20},
        {0xA6, "LDX d", Kind::LoadX, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, 0x20},
        {0xA4, "LDY d", Kind::LoadY, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, 0x20},
        {0xB5, "LDA d,x", Kind::LoadA, {0x20}, 0x00022A, a1 + kIndexedPenalty, kDirectPage, 0x20},
        {0xB4, "LDY d,x", Kind::LoadY, {0x20}, 0x00022A, a1 + kIndexedPenalty, kDirectPage, 0x20},
        {0xB6, "LDX d,y", Kind::LoadX, {0x20}, 0x00032E, a1 + kIndexedPenalty, kDirectPage, 0x20},
        {0xAD, "LDA a", Kind::LoadA, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0xAE, "LDX a", Kind::LoadX, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0xAC, "LDY a", Kind::LoadY, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0xBD, "LDA a,x", Kind::LoadA, {0x56, 0x34}, 0x7E355C, a2, kDataPage, 0x34},
        {0xB9, "LDA a,y", Kind::LoadA, {0x56, 0x34}, 0x7E3660, a2, kDataPage, 0x34},
        {0xBE, "LDX a,y", Kind::LoadX, {0x56, 0x34}, 0x7E3660, a2, kDataPage, 0x34},
        {0xBC, "LDY a,x", Kind::LoadY, {0x56, 0x34}, 0x7E355C, a2, kDataPage, 0x34},
        {0xAF, "LDA al", Kind::LoadA, {0x56, 0x34, 0x7E}, 0x7E3456, a3, kDataPage, 0x7E},
        {0xBF, "LDA al,x", Kind::LoadA, {0x56, 0x34, 0x7E}, 0x7E355C, a3, kDataPage, 0x7E},
        {0xB2, "LDA (d) keeps d", Kind::LoadA, {0x10}, 0x7E3456, kPenalty + a1 + p2, kDataPage, 0x10},
        {0xB1, "LDA (d),y", Kind::LoadA, {0x10}, 0x7E3660, a1 + p2 + kPenalty, kDataPage, 0x34},
        {0xA1, "LDA (d,x)", Kind::LoadA, {0x10}, 0x7E3456, kPenalty + kIndexedPenalty + a1 + p2, kDataPage, 0x34},
        {0xA7, "LDA [d]", Kind::LoadA, {0x10}, 0x7E3456, kPenalty + a1 + p3, kDataPage, 0x7E},
        {0xB7, "LDA [d],y", Kind::LoadA, {0x10}, 0x7E3660, a1 + p3 + kPenalty, kDataPage, 0x7E},
        {0xA3, "LDA d,s", Kind::LoadA, {0x20}, 0x000210, a1 + kInternal, kDirectPage, 0x20},
        {0xB3, "LDA (d,s),y", Kind::LoadA, {0x10}, 0x7E3660, a1 + p2 + 2 * kInternal, kDataPage, 0x34},
    };
    return rows;
}

// Store rows are costed like the loads. d,s charges one internal and no D penalty, because its
// address is S plus the operand: $01F0 + $20 = $0210.
const std::vector<LoadStoreRow>& storeRows() {
    static const std::vector<LoadStoreRow> rows = {
        {0x85, "STA d", Kind::StoreA, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, {}},
        {0x86, "STX d", Kind::StoreX, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, {}},
        {0x84, "STY d", Kind::StoreY, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, {}},
        {0x64, "STZ d", Kind::StoreZero, {0x20}, 0x000124, a1 + kPenalty, kDirectPage, {}},
        {0x95, "STA d,x", Kind::StoreA, {0x20}, 0x00022A, a1 + kIndexedPenalty, kDirectPage, {}},
        {0x96, "STX d,y", Kind::StoreX, {0x20}, 0x00032E, a1 + kIndexedPenalty, kDirectPage, {}},
        {0x94, "STY d,x", Kind::StoreY, {0x20}, 0x00022A, a1 + kIndexedPenalty, kDirectPage, {}},
        {0x74, "STZ d,x", Kind::StoreZero, {0x20}, 0x00022A, a1 + kIndexedPenalty, kDirectPage, {}},
        {0x8D, "STA a", Kind::StoreA, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0x8E, "STX a", Kind::StoreX, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0x8C, "STY a", Kind::StoreY, {0x56, 0x34}, 0x7E3456, a2, kDataPage, 0x34},
        {0x9C, "STZ a", Kind::StoreZero, {0x56, 0x34}, 0x7E3456, a2, kDataPage, {}},
        {0x9D, "STA a,x", Kind::StoreA, {0x56, 0x34}, 0x7E355C, a2, kDataPage, {}},
        {0x99, "STA a,y", Kind::StoreA, {0x56, 0x34}, 0x7E3660, a2, kDataPage, {}},
        {0x9E, "STZ a,x", Kind::StoreZero, {0x56, 0x34}, 0x7E355C, a2, kDataPage, {}},
        {0x8F, "STA al", Kind::StoreA, {0x56, 0x34, 0x7E}, 0x7E3456, a3, kDataPage, {}},
        {0x9F, "STA al,x", Kind::StoreA, {0x56, 0x34, 0x7E}, 0x7E355C, a3, kDataPage, {}},
        {0x92, "STA (d)", Kind::StoreA, {0x10}, 0x7E3456, a1 + p2 + kPenalty, kDataPage, 0x10},
        {0x81, "STA (d,x)", Kind::StoreA, {0x10}, 0x7E3456, kPenalty + kIndexedPenalty + a1 + p2, kDataPage, 0x10},
        {0x91, "STA (d),y", Kind::StoreA, {0x10}, 0x7E3660, a1 + p2 + kPenalty, kDataPage, 0x10},
        {0x87, "STA [d]", Kind::StoreA, {0x10}, 0x7E3456, a1 + p3 + kPenalty, kDataPage, 0x10},
        {0x97, "STA [d],y", Kind::StoreA, {0x10}, 0x7E3660, a1 + p3 + kPenalty, kDataPage, 0x7E},
        {0x83, "STA d,s", Kind::StoreA, {0x20}, 0x000210, a1 + kInternal, kDirectPage, {}},
        {0x93, "STA (d,s),y", Kind::StoreA, {0x10}, 0x7E3660, a1 + p2 + 2 * kInternal, kDataPage, 0x10},
    };
    return rows;
}

}  // namespace

namespace {

// Installs the load and store handlers after the harness's own set-up, for every test below.
class LoadStoreTable : public CpuHarness {
protected:
    void SetUp() override {
        CpuHarness::SetUp();
        installLoadStoreHandlers();
    }
};

// Runs each row at 8 and 16 bits. The size check makes adding or removing a row fail here instead
// of silently changing coverage.
TEST_F(LoadStoreTable, EveryLoadAtBothWidths) {
    ASSERT_EQ(loadRows().size(), 25u);
    for (const LoadStoreRow& row : loadRows()) {
        runCase(buildRow(row, false));
        runCase(buildRow(row, true));
    }
}

// Runs each of the 24 store rows at both widths.
TEST_F(LoadStoreTable, EveryStoreAtBothWidths) {
    ASSERT_EQ(storeRows().size(), 24u);
    for (const LoadStoreRow& row : storeRows()) {
        runCase(buildRow(row, false));
        runCase(buildRow(row, true));
    }
}

// Reuses the narrow store cases with E set and P $30, so both width flags are set. The expected
// memory is then the narrow one: only the low byte is written, and address + 1 keeps its seeded
// byte. S stays $01F0, so the d,s rows still write $0210, and the narrow cycle totals stand
// unchanged.
TEST_F(LoadStoreTable, EmulationModeStoresOneByte) {
    for (const LoadStoreRow& row : storeRows()) {
        CpuCase c = buildRow(row, false);
        c.before.e = 1;
        c.before.p = 0x30;
        c.before.s = 0x01F0;
        runCase(c);
    }
}

// ---- addressing edge cases

TEST_F(LoadStoreTable, AddressingEdgeCases) {
    // Each sum reads as opcode, operand bytes, internals, pointer bytes and data bytes, at 2048
    // per byte here. Absolute indexed pays kInternal only on a bank change: $7E:FFFF + 1 reaches
    // $7F:0000 and $FF:FFFF + 1 wraps to $00:0000, but $80FF + 1 does not pay it. Long and
    // pointer-indexed modes never pay it. Direct-page addresses wrap at $FFFF, not at the page:
    // emulation D $0000 + $F0 + $20 is $0110. Unmapped reads return the latch, so [d],y through
    // unmapped $00:6010 builds pointer $7E7E7E.
    runCases({
        // Absolute indexed: only a change of bank costs an internal operation.
        {.name = "LDA a,x into the next bank",
         .before = {.a = 0, .x = 0x0001, .dbr = 0x7E, .p = kM8},
         .code = {0xBD, 0xFF, 0xFF},
         .memory = {{0x7F0000, 0x42}},
         .after = {.a = 0x0042, .p = kM8, .openBus = 0xFF},
         .cycles = 2048 + 4096 + kInternal + 2048},
        {.name = "LDA a,x across a page only",
         .before = {.x = 0x0001, .dbr = 0x7E, .p = kM8},
         .code = {0xBD, 0xFF, 0x80},
         .memory = {{0x7E8100, 0x42}},
         .after = {.a = 0x0042, .p = kM8, .openBus = 0x80},
         .cycles = 2048 + 4096 + 2048},
        {.name = "LDA a,x op $10F0 X $20 stays in the bank",
         .before = {.x = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0xBD, 0xF0, 0x10},
         .memory = {{0x7E1110, 0x01}},
         .after = {.a = 0x0001, .p = kM8, .openBus = 0x10},
         .cycles = 2048 + 4096 + 2048},
        {.name = "LDA a,y bank $FF wraps to $00",
         .before = {.y = 0x0001, .dbr = 0xFF, .p = kM8},
         .code = {0xB9, 0xFF, 0xFF},
         .memory = {{0x000000, 0x80}},
         .after = {.a = 0x0080, .p = kM8 | kFlagN, .openBus = 0xFF},
         .cycles = 2048 + 4096 + kInternal + 2048},
        // No index penalty for the long and indirect indexed modes.
        {.name = "LDA al,x wraps past bank $FF without a charge",
         .before = {.x = 0x0020, .p = kM8},
         .code = {0xBF, 0xF0, 0xFF, 0xFF},
         .memory = {{0x000010, 0x05}},
         .after = {.a = 0x0005, .p = kM8, .openBus = 0xFF},
         .cycles = 2048 + 6144 + 2048},
        {.name = "LDA (d),y adds Y inside the data bank",
         .before = {.y = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0xB1, 0x40},
         .memory = {{0x000040, 0xF0}, {0x000041, 0xFF}, {0x7E0010, 0x07}, {0x7F0010, 0x99}},
         .after = {.a = 0x0007, .p = kM8, .openBus = 0xFF},
         .cycles = 2048 + 2048 + 4096 + 2048},
        {.name = "LDA [d],y carries into the next bank",
         .before = {.y = 0x0020, .p = kM8},
         .code = {0xB7, 0x40},
         .memory = {{0x000040, 0xF0}, {0x000041, 0xFF}, {0x000042, 0x7E}, {0x7F0010, 0x09}, {0x7E0010, 0x99}},
         .after = {.a = 0x0009, .p = kM8, .openBus = 0x7E},
         .cycles = 2048 + 2048 + 6144 + 2048},
        {.name = "LDA (d,s),y adds Y inside the data bank",
         .before = {.y = 0x0020, .s = 0x01F0, .dbr = 0x7E, .p = kM8},
         .code = {0xB3, 0x04},
         .memory = {{0x0001F4, 0xF0}, {0x0001F5, 0xFF}, {0x7E0010, 0x0B}},
         .after = {.a = 0x000B, .p = kM8, .openBus = 0xFF},
         .cycles = 2048 + 2048 + 4096 + 2 * kInternal + 2048},
        // (d,x): the direct-page penalty counts twice.
        {.name = "LDA (d,x) D low byte zero: one internal",
         .before = {.x = 0x0002, .d = 0x0100, .dbr = 0x7E, .p = kM8},
         .code = {0xA1, 0x10},
         .memory = {{0x000112, 0x00}, {0x000113, 0x30}, {0x7E3000, 0x11}},
         .after = {.a = 0x0011, .p = kM8, .openBus = 0x30},
         .cycles = 2048 + kInternal + 2048 + 4096 + 2048},
        {.name = "LDA (d,x) D low byte non-zero: three internal",
         .before = {.x = 0x0002, .d = 0x0101, .dbr = 0x7E, .p = kM8},
         .code = {0xA1, 0x10},
         .memory = {{0x000113, 0x00}, {0x000114, 0x30}, {0x7E3000, 0x11}},
         .after = {.a = 0x0011, .p = kM8, .openBus = 0x30},
         .cycles = 2048 + 3 * kInternal + 2048 + 4096 + 2048},
        {.name = "LDA d with D $0100 has no penalty",
         .before = {.d = 0x0100, .p = kM8},
         .code = {0xA5, 0x10},
         .memory = {{0x000110, 0x11}},
         .after = {.a = 0x0011, .p = kM8, .openBus = 0x10},
         .cycles = 2048 + 2048 + 2048},
        // Direct page wraps only at $FFFF, in emulation mode too.
        {.name = "LDA d,x emulation D $0000 d $F0 X $20 reads $0110",
         .before = {.x = 0x0020, .pc = 0x7E8000, .p = 0x30, .e = 1},
         .code = {0xB5, 0xF0},
         .memory = {{0x000110, 0x22}, {0x000010, 0x99}},
         .after = {.a = 0x0022, .openBus = 0xF0},
         .cycles = 2048 + 2048 + kInternal + 2048},
        {.name = "STA d,x emulation D $0000 d $F0 X $20 writes $0110",
         .before = {.a = 0x0033, .x = 0x0020, .p = 0x30, .e = 1},
         .code = {0x95, 0xF0},
         .memory = {{0x000010, 0x99}},
         .after = {},
         .expectMemory = {{0x000110, 0x33}, {0x000010, 0x99}},
         .cycles = 2048 + 2048 + kInternal + 2048},
        {.name = "LDA d,x emulation wraps at $FFFF",
         .before = {.x = 0x0001, .d = 0xFFF0, .p = 0x30, .e = 1},
         .code = {0xB5, 0x0F},
         .memory = {{0x000000, 0x44}},
         .fresh = {0x00F000},
         .after = {.a = 0x0044, .openBus = 0x0F},
         .cycles = 2048 + 2048 + 2 * kInternal + 2048},
        {.name = "16-bit LDA d at $FFFF takes its high byte from $01:0000",
         .before = {.d = 0xFF00, .p = kAll16},
         .code = {0xA5, 0xFF},
         .memory = {{0x00FFFF, 0x34}, {0x010000, 0x12}, {0x000000, 0x99}},
         .fresh = {0x00F000, 0x010000},
         .after = {.a = 0x1234, .openBus = 0xFF},
         .cycles = 2048 + 2048 + 2 * 2048},
        {.name = "16-bit STA d at $FFFF writes its high byte to $01:0000",
         .before = {.a = 0x1234, .d = 0xFF00, .p = kAll16},
         .code = {0x85, 0xFF},
         .fresh = {0x00F000, 0x010000},
         .after = {},
         .expectMemory = {{0x00FFFF, 0x34}, {0x010000, 0x12}, {0x000000, 0x00}},
         .cycles = 2048 + 2048 + 2 * 2048},
        // Pointers at $00:FFFF: 16-bit ones carry into bank 1, 24-bit ones wrap inside bank 0.
        {.name = "LDA (d) pointer at $00:FFFF",
         .before = {.d = 0xFF00, .dbr = 0x7E, .p = kM8},
         .code = {0xB2, 0xFF},
         .memory = {{0x00FFFF, 0x00}, {0x010000, 0x30}, {0x000000, 0x40}, {0x7E3000, 0x55}, {0x7E4000, 0x99}},
         .fresh = {0x00F000, 0x010000},
         .after = {.a = 0x0055, .p = kM8, .openBus = 0xFF},
         .cycles = 2048 + 2048 + 4096 + 2048},
        {.name = "LDA [d] pointer at $00:FFFF wraps in bank 0",
         .before = {.d = 0xFF00, .p = kM8},
         .code = {0xA7, 0xFF},
         .memory = {{0x00FFFF, 0x00}, {0x000000, 0x30}, {0x000001, 0x7E}, {0x010000, 0x40}, {0x010001, 0x7F},
                    {0x7E3000, 0x66}},
         .fresh = {0x00F000, 0x010000},
         .after = {.a = 0x0066, .p = kM8, .openBus = 0x7E},
         .cycles = 2048 + 2048 + 6144 + 2048},
        // Unmapped reads give the latch.
        {.name = "LDA a from an unmapped page gives the operand high byte",
         .before = {.dbr = 0x00, .p = kAll16},
         .code = {0xAD, 0x00, 0x60},
         .after = {.a = 0x6060, .openBus = 0x60},
         .cycles = 2048 + 4096 + 4096},
        {.name = "LDA al from an unmapped page gives the bank byte",
         .before = {.p = kM8},
         .code = {0xAF, 0x00, 0x60, 0x00},
         .after = {.a = 0x0000, .p = kM8 | kFlagZ, .openBus = 0x00},
         .cycles = 2048 + 6144 + 2048},
        {.name = "LDA al from unmapped $40:6000 gives $40",
         .before = {.p = kM8},
         .code = {0xAF, 0x00, 0x60, 0x40},
         .unmapped = {0x406000},
         .after = {.a = 0x0040, .p = kM8, .openBus = 0x40},
         .cycles = 2048 + 6144 + 2048},
        {.name = "LDA (d),y from an unmapped page gives the pointer high byte",
         .before = {.y = 0x0002, .dbr = 0x00, .p = kAll16},
         .code = {0xB1, 0x40},
         .memory = {{0x000040, 0x00}, {0x000041, 0x61}},
         .after = {.a = 0x6161, .openBus = 0x61},
         .cycles = 2048 + 2048 + 4096 + 4096},
        {.name = "LDA (d) from an unmapped page gives d in both bytes",
         .before = {.dbr = 0x00, .p = kAll16},
         .code = {0xB2, 0x40},
         .memory = {{0x000040, 0x00}, {0x000041, 0x61}},
         .after = {.a = 0x4040, .openBus = 0x40},
         .cycles = 2048 + 2048 + 4096 + 4096},
        {.name = "LDA [d],y does not latch d: an unmapped pointer gives the old latch",
         .before = {.d = 0x6000, .p = kM8, .openBus = 0x7E},
         .code = {0xB7, 0x10},
         .memory = {{0x7E7E7E, 0x5A}},
         .after = {.a = 0x005A, .p = kM8, .openBus = 0x7E},
         .cycles = 2048 + 2048 + 6144 + 2048},
        // Operand fetches at the end of a bank.
        {.name = "16-bit LDA # at $05:FFFF leaves PC $05:0001",
         .before = {.pc = 0x05FFFE, .p = kAll16},
         .code = {0xA9, 0x34, 0x12},
         .fresh = {0x05F000},
         .after = {.a = 0x1234, .pc = 0x050001},
         .cycles = 2048 + 4096},
        {.name = "LDA a ending at $05:FFFF leaves PC $06:0000",
         .before = {.dbr = 0x7E, .pc = 0x05FFFD, .p = kM8},
         .code = {0xAD, 0x00, 0x30},
         .memory = {{0x7E3000, 0x01}},
         .fresh = {0x05F000},
         .after = {.a = 0x0001, .pc = 0x060000, .p = kM8, .openBus = 0x30},
         .cycles = 2048 + 4096 + 2048},
        {.name = "LDA a operand from $05:FFFF takes its high byte from $06:0000",
         .before = {.dbr = 0x7E, .pc = 0x05FFFE, .p = kM8},
         .code = {0xAD, 0x00, 0x30},
         .memory = {{0x7E3000, 0x01}, {0x050000, 0x99}},
         .fresh = {0x05F000, 0x060000},
         .after = {.a = 0x0001, .pc = 0x060001, .p = kM8, .openBus = 0x30},
         .cycles = 2048 + 4096 + 2048},
        {.name = "LDA al operand bytes stay in the program bank",
         .before = {.pc = 0x05FFFD, .p = kM8},
         .code = {0xAF, 0x00, 0x30},  // the bank byte is read at $05:0000
         .memory = {{0x050000, 0x7E}, {0x060000, 0x7F}, {0x7E3000, 0x0C}},
         .fresh = {0x05F000, 0x050000, 0x060000},
         .after = {.a = 0x000C, .pc = 0x060001, .p = kM8, .openBus = 0x7E},
         .cycles = 2048 + 6144 + 2048},
        // Flags.
        {.name = "8-bit LDA of $00 sets Z with a non-zero B",
         .before = {.a = 0x12FF, .p = kM8 | kFlagN},
         .code = {0xA9, 0x00},
         .after = {.a = 0x1200, .p = kM8 | kFlagZ},
         .cycles = 4096},
        {.name = "16-bit LDA #$8000 sets N",
         .before = {.p = kFlagZ},
         .code = {0xA9, 0x00, 0x80},
         .after = {.a = 0x8000, .p = kFlagN},
         .cycles = 6144},
        {.name = "16-bit LDX #$0000 sets Z",
         .before = {.x = 0x1234, .p = kM8},
         .code = {0xA2, 0x00, 0x00},
         .after = {.x = 0x0000, .p = kM8 | kFlagZ},
         .cycles = 6144},
        {.name = "8-bit LDY changes only the low byte",
         .before = {.y = 0x1234, .p = kX8},
         .code = {0xA0, 0xFE},
         .after = {.y = 0x12FE, .p = kX8 | kFlagN},
         .cycles = 4096},
    });
}

TEST_F(LoadStoreTable, StoreEdgeCases) {
    // A 16-bit store pays each byte's own page: $7E:5FFF at 1536, then $7E:6000 at 512. Absolute
    // addresses carry into the next bank and wrap from $FF:FFFF to $00:0000. X and Y stores follow
    // the X flag, not M. (d),y and (d,s),y add Y within DBR, so $FFF0 + $20 lands at $7E:0010 and
    // $7F:0010 stays zero, while [d],y carries into the next bank. An unmapped store still costs
    // two byte times, and with DMA active STA d,s is charged its internal but no data time.
    runCases({
        {.name = "16-bit STA a at $7E:5FFF pays each page",
         .before = {.a = 0x1234, .dbr = 0x7E, .p = kAll16},
         .code = {0x8D, 0xFF, 0x5F},
         .times = {{0x7E5000, 1536}, {0x7E6000, 512}},
         .after = {.openBus = 0x5F},
         .expectMemory = {{0x7E5FFF, 0x34}, {0x7E6000, 0x12}},
         .cycles = 2048 + 4096 + 1536 + 512},
        {.name = "16-bit STA a at $7E:FFFF carries into $7F:0000",
         .before = {.a = 0x1234, .dbr = 0x7E, .p = kAll16},
         .code = {0x8D, 0xFF, 0xFF},
         .after = {.openBus = 0xFF},
         .expectMemory = {{0x7EFFFF, 0x34}, {0x7F0000, 0x12}},
         .cycles = 2048 + 4096 + 4096},
        {.name = "16-bit STA a at $FF:FFFF wraps to $00:0000",
         .before = {.a = 0x1234, .dbr = 0xFF, .p = kAll16},
         .code = {0x8D, 0xFF, 0xFF},
         .fresh = {0xFFF000},
         .after = {.openBus = 0xFF},
         .expectMemory = {{0xFFFFFF, 0x34}, {0x000000, 0x12}},
         .cycles = 2048 + 4096 + 4096},
        {.name = "STX a follows X, not M: 16-bit with M set",
         .before = {.x = 0xBEEF, .dbr = 0x7E, .p = kM8},
         .code = {0x8E, 0x00, 0x30},
         .after = {.openBus = 0x30},
         .expectMemory = {{0x7E3000, 0xEF}, {0x7E3001, 0xBE}},
         .cycles = 2048 + 4096 + 4096},
        {.name = "STY a with X set stores one byte",
         .before = {.y = 0xBEEF, .dbr = 0x7E, .p = kX8},
         .code = {0x8C, 0x00, 0x30},
         .memory = {{0x7E3001, 0x77}},
         .after = {.openBus = 0x30},
         .expectMemory = {{0x7E3000, 0xEF}, {0x7E3001, 0x77}},
         .cycles = 2048 + 4096 + 2048},
        {.name = "STA (d),y adds Y inside the data bank",
         .before = {.a = 0x00AB, .y = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x91, 0x40},
         .memory = {{0x000040, 0xF0}, {0x000041, 0xFF}},
         .after = {.openBus = 0x40},
         .expectMemory = {{0x7E0010, 0xAB}, {0x7F0010, 0x00}},
         .cycles = 2048 + 2048 + 4096 + 2048},
        {.name = "STA (d,s),y adds Y inside the data bank",
         .before = {.a = 0x00AB, .y = 0x0020, .s = 0x01F0, .dbr = 0x7E, .p = kM8},
         .code = {0x93, 0x04},
         .memory = {{0x0001F4, 0xF0}, {0x0001F5, 0xFF}},
         .after = {.openBus = 0x04},
         .expectMemory = {{0x7E0010, 0xAB}, {0x7F0010, 0x00}},
         .cycles = 2048 + 2048 + 4096 + 2 * kInternal + 2048},
        {.name = "STA [d],y pointer $7E:FFF0 Y $20 writes $7F:0010",
         .before = {.a = 0x00CD, .y = 0x0020, .p = kM8},
         .code = {0x97, 0x40},
         .memory = {{0x000040, 0xF0}, {0x000041, 0xFF}, {0x000042, 0x7E}},
         .after = {.openBus = 0x7E},
         .expectMemory = {{0x7F0010, 0xCD}, {0x7E0010, 0x00}},
         .cycles = 2048 + 2048 + 6144 + 2048},
        {.name = "STA [d],y pointer $FF:FFF0 Y $20 writes $00:0010",
         .before = {.a = 0x00CD, .y = 0x0020, .p = kM8},
         .code = {0x97, 0x40},
         .memory = {{0x000040, 0xF0}, {0x000041, 0xFF}, {0x000042, 0xFF}},
         .after = {.openBus = 0xFF},
         .expectMemory = {{0x000010, 0xCD}},
         .cycles = 2048 + 2048 + 6144 + 2048},
        {.name = "STA al,x L $FF:FFF0 X $20 writes $00:0010, no internal",
         .before = {.a = 0x00CD, .x = 0x0020, .p = kM8},
         .code = {0x9F, 0xF0, 0xFF, 0xFF},
         .after = {},
         .expectMemory = {{0x000010, 0xCD}},
         .cycles = 2048 + 6144 + 2048},
        {.name = "STA a,x into the next bank charges one internal",
         .before = {.a = 0x00CD, .x = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x9D, 0xF0, 0xFF},
         .after = {},
         .expectMemory = {{0x7F0010, 0xCD}},
         .cycles = 2048 + 4096 + kInternal + 2048},
        {.name = "STZ a,x into the next bank charges one internal",
         .before = {.x = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x9E, 0xF0, 0xFF},
         .memory = {{0x7F0010, 0x55}},
         .after = {},
         .expectMemory = {{0x7F0010, 0x00}},
         .cycles = 2048 + 4096 + kInternal + 2048},
        {.name = "STA a,y op $10F0 Y $20 stays in the bank",
         .before = {.a = 0x00CD, .y = 0x0020, .dbr = 0x7E, .p = kM8},
         .code = {0x99, 0xF0, 0x10},
         .after = {},
         .expectMemory = {{0x7E1110, 0xCD}},
         .cycles = 2048 + 4096 + 2048},
        {.name = "STA (d,x) D low byte zero: one internal",
         .before = {.a = 0x00CD, .x = 0x0002, .d = 0x0100, .dbr = 0x7E, .p = kM8},
         .code = {0x81, 0x10},
         .memory = {{0x000112, 0x00}, {0x000113, 0x30}},
         .after = {.openBus = 0x10},
         .expectMemory = {{0x7E3000, 0xCD}},
         .cycles = 2048 + kInternal + 2048 + 4096 + 2048},
        {.name = "STA to an unmapped page costs W and changes nothing",
         .before = {.a = 0x1234, .dbr = 0x00, .p = kAll16},
         .code = {0x8D, 0x00, 0x60},
         .after = {.openBus = 0x60},
         .cycles = 2048 + 4096 + 4096},
        {.name = "STA d,s with DMA active still charges the internal operation",
         .before = {.a = 0x00CD, .s = 0x01F0, .p = kM8},
         .code = {0x83, 0x04},
         .dmaActive = 1,
         .after = {},
         .expectMemory = {{0x0001F4, 0xCD}},
         .cycles = 2048 + 2048 + kInternal},
    });
}

// The worked examples, every page at 2048 and the internal operation at 1536.
TEST_F(LoadStoreTable, WorkedExamples) {
    // Traced for 16-bit STA (d,s),y: 2048 opcode + 2048 operand + 2 * 1536 internals + 4096 for
    // the pointer at $01F4 + 4096 for the two data bytes at $7E:3002 = 15360. With DMA active, the
    // 8-bit STA a total drops from 8192 to 6144, losing the data write's 2048.
    runCases({
        {.name = "8-bit LDA a",
         .before = {.dbr = 0x7E, .p = kM8},
         .code = {0xAD, 0x56, 0x34},
         .memory = {{0x7E3456, 0x01}},
         .after = {.a = 0x0001, .p = kM8, .openBus = 0x34},
         .cycles = 8192},
        {.name = "16-bit LDA a",
         .before = {.dbr = 0x7E, .p = kAll16},
         .code = {0xAD, 0x56, 0x34},
         .memory = {{0x7E3456, 0x01}, {0x7E3457, 0x02}},
         .after = {.a = 0x0201, .openBus = 0x34},
         .cycles = 10240},
        {.name = "8-bit STA a",
         .before = {.a = 0x0001, .dbr = 0x7E, .p = kM8},
         .code = {0x8D, 0x56, 0x34},
         .after = {.openBus = 0x34},
         .expectMemory = {{0x7E3456, 0x01}},
         .cycles = 8192},
        {.name = "16-bit STA (d,s),y",
         .before = {.a = 0x0201, .y = 0x0002, .s = 0x01F0, .dbr = 0x7E, .p = kAll16},
         .code = {0x93, 0x04},
         .memory = {{0x0001F4, 0x00}, {0x0001F5, 0x30}},
         .after = {.openBus = 0x04},
         .expectMemory = {{0x7E3002, 0x01}, {0x7E3003, 0x02}},
         .cycles = 15360},
        {.name = "8-bit STA a with DMA active",
         .before = {.a = 0x0001, .dbr = 0x7E, .p = kM8},
         .code = {0x8D, 0x56, 0x34},
         .dmaActive = 1,
         .after = {.openBus = 0x34},
         .expectMemory = {{0x7E3456, 0x01}},
         .cycles = 6144},
    });
}

// ---- special pages

TEST_F(LoadStoreTable, SixteenBitLoadOfCpuIoReadsLowThenHigh) {
    // The $4218 read runs with a local core installed as s_instance, whose controller is the
    // scripted pad. The pad word $2143 must come back in A, and each I/O byte costs 1536, so the
    // total is 2048 + 4096 + 3072.
    fakes::ScriptedController pad;
    pad.padWords[0] = 0x2143;
    KMRDEmuCore emu{};
    emu.controller = &pad;
    KMRDEmuCore::s_instance = &emu;
    runCase({.name = "16-bit LDA $4218",
             .before = {.dbr = 0x00, .p = kAll16},
             .code = {0xAD, 0x18, 0x42},
             .after = {.a = 0x2143, .openBus = 0x42},
             .cycles = 2048 + 4096 + 2 * 1536});
    // Cleared while the local core is still in scope, so no later code is left holding a pointer
    // to it.
    KMRDEmuCore::s_instance = nullptr;
    // The low half of the auto port must be read before the high half.
    EXPECT_EQ(pad.calls, (std::vector<std::string>{"readAutoPortLow(0)", "readAutoPortHigh(0)"}));

    // D $4200 + $14 reaches $4214, whose value is the low byte of the quotient set in setup. That
    // byte is $F4, so N is set. D's low byte is zero, so there is no penalty: 2048 + 2048 + 1536.
    runCase({.name = "8-bit LDA d of $4214 through D = $4200",
             .before = {.d = 0x4200, .p = kM8},
             .code = {0xA5, 0x14},
             .setup = [](System& s) { s.quotient = 0x12F4; },
             .after = {.a = 0x00F4, .p = kM8 | kFlagN, .openBus = 0x14},
             .cycles = 2048 + 2048 + 1536});
}

TEST_F(LoadStoreTable, SixteenBitStoresToIoPortsWriteLowThenHigh) {
    using fakes::Access;
    using fakes::Unit;
    // The 16-bit store must become two picture-unit writes in address order, $2118 then $2119,
    // both zero.
    runCase({.name = "16-bit STZ $2118",
             .before = {.dbr = 0x00, .p = kAll16},
             .code = {0x9C, 0x18, 0x21},
             .after = {},
             .cycles = 2048 + 4096 + 2 * 1536,
             .accesses = std::vector<Access>{{Unit::PictureUnit, true, 0x2118, 0}, {Unit::PictureUnit, true, 0x2119, 0}}});
    // $4202 first (the multiplicand), then $4203, which multiplies.
    runCase({.name = "16-bit STA $4202",
             .before = {.a = 0x0807, .dbr = 0x00, .p = kAll16},
             .code = {0x8D, 0x02, 0x42},
             .after = {.openBus = 0x42},
             .cycles = 2048 + 4096 + 2 * 1536});
    // A $0807 splits into the low byte 7 at $4202 and the high byte 8 at $4203, and the product 7
    // * 8 = 56 is $38.
    EXPECT_EQ(sys->multiplicand, 0x07);
    EXPECT_EQ(sys->multiplier, 0x08);
    EXPECT_EQ(sys->productOrRemainder, 0x38);
}

// Maps pages $700..$707, which are $70:0000..$70:7FFF at 4 KiB per page, as 32 KiB of cartridge
// RAM, and resets the write record. The lowest address starts at $FFFF and the highest at 0, so
// the first recorded write sets both.
void mapCartridgeRam(System& sys) {
    for (uint32_t page = 0x700; page < 0x708; ++page) sys.pages.read[page] = sys.pages.write[page] = kPageCartRam32K;
    sys.cartridgeRamSize = 0x8000;
    sys.cartridgeRamMask = 0x7FFF;
    sys.sramWritten = 0;
    sys.sramLowest = 0xFFFF;
    sys.sramHighest = 0;
    sys.sramWriteCount = 0;
}

// Both bytes land in one page, so the record counts two byte writes but reports only the starting
// address: lowest and highest are both $0010.
TEST_F(LoadStoreTable, CartridgeRamWriteRecord) {
    runCase({.name = "16-bit STA $70:0010 within a page",
             .before = {.a = 0x1234, .dbr = 0x70, .p = kAll16},
             .code = {0x8D, 0x10, 0x00},
             .setup = mapCartridgeRam,
             .after = {.openBus = 0x00},
             .cycles = 2048 + 4096 + 4096});
    EXPECT_EQ(cartridgeRam[0x0010], 0x34);
    EXPECT_EQ(cartridgeRam[0x0011], 0x12);
    EXPECT_EQ(sys->sramWritten, 1);
    EXPECT_EQ(sys->sramWriteCount, 2);
    EXPECT_EQ(sys->sramLowest, 0x0010);
    EXPECT_EQ(sys->sramHighest, 0x0010);  // one report, at the first address

    // $70:0FFF and $70:1000 lie in different pages, so each byte is reported on its own, widening
    // the range to $0FFF..$1000.
    runCase({.name = "16-bit STA $70:0FFF split at the page end",
             .before = {.a = 0x1234, .dbr = 0x70, .p = kAll16},
             .code = {0x8D, 0xFF, 0x0F},
             .setup = mapCartridgeRam,
             .after = {.openBus = 0x0F},
             .cycles = 2048 + 4096 + 4096});
    EXPECT_EQ(cartridgeRam[0x0FFF], 0x34);
    EXPECT_EQ(cartridgeRam[0x1000], 0x12);
    EXPECT_EQ(sys->sramWriteCount, 2);
    EXPECT_EQ(sys->sramLowest, 0x0FFF);
    EXPECT_EQ(sys->sramHighest, 0x1000);  // two reports, one per byte

    // Cartridge RAM is mapped with a mask of 0. The store still costs its two byte times, but no
    // byte reaches the RAM and sramWritten stays 0.
    runCase({.name = "STA to cartridge RAM of a cartridge without RAM",
             .before = {.a = 0x1234, .dbr = 0x70, .p = kAll16},
             .code = {0x8D, 0x10, 0x00},
             .setup = [](System& s) {
                 mapCartridgeRam(s);
                 // Set after mapCartridgeRam so that it overrides the $7FFF mask set there.
                 s.cartridgeRamMask = 0;
             },
             .after = {.openBus = 0x00},
             .cycles = 2048 + 4096 + 4096});
    EXPECT_EQ(cartridgeRam[0x0010], 0x00);
    EXPECT_EQ(sys->sramWritten, 0);
}

}  // namespace
}  // namespace KMRD::test
