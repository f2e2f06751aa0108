// The accelerator's AND, ORA and EOR and its read-modify-write instructions through the real opcode
// table: the worked cases of each family as a table, with their charges and the byte left latched; and
// every opcode in every width-mode row against the load of its addressing mode, which must form the same
// address with the same charges (a read-modify-write adds its modify step and writes its result there).

#include <optional>
#include <set>
#include <string>

#include "emulator/accelerator/tests/KX1Harness.h"
#include "emulator/accelerator/tests/Kx1ModeTwins.h"

namespace KMRD::test {
namespace {

// Short names inside each test body (the test files share compile batches).
#define KMRD_KX1_MODIFY_NAMES                                                                    \
    using kx1harness::kIo, kx1harness::kIoTime, kx1harness::kPage, kx1harness::kRegisterPage; \
    [[maybe_unused]] constexpr uint8_t C = kFlagC, Z = kFlagZ, V = kFlagV, N = kFlagN;

using Kx1Logic = Kx1Harness;

// Each case sets a width-mode row, the registers and memory before, and the code bytes, then
// states the registers, P, the latched byte and the charge it expects afterward. In the first case
// AND #$00 in row 2 masks only the low byte of $12FF, so A becomes $1200: B is kept, Z is set and
// the N given before is cleared because bit 7 of the result is 0. The dp,X pair relies on order:
// ORA leaves $10 latched, so AND's later data read returns it.
TEST_F(Kx1Logic, WorkedCases) {
    KMRD_KX1_MODIFY_NAMES
    constexpr int32_t kSlowPage = 100, kOtherPage = 7;
    // clang-format off
    runCases({
        {.name = "AND #$00 in row 2: B kept", .row = 2, .before = {.a = 0x12FF, .p = N}, .code = {0x29, 0x00},
         .after = {.a = 0x1200, .p = Z}, .cycles = 2 * kPage},
        {.name = "AND # in row 1 reads two operand bytes", .row = 1, .before = {.a = 0x12FF},
         .code = {0x29, 0x00, 0x00}, .after = {.a = 0x0000, .p = Z}, .cycles = 3 * kPage},
        {.name = "EOR #$8000 in row 3: C and V kept", .row = 3, .before = {.a = 0x0001, .p = C | V | Z},
         .code = {0x49, 0x00, 0x80}, .after = {.a = 0x8001, .p = C | V | N}, .cycles = 3 * kPage},
        // dp,X onto the unmapped $00:4010: the data read returns the latch ORA set and AND left alone.
        {.name = "ORA $10,X latches $10 before its read", .row = 0, .before = {.a = 0x0001, .x = 0x4000},
         .code = {0x15, 0x10}, .after = {.a = 0x0011, .openBus = 0x10},
         .cycles = 2 * kPage + kIoTime + kRegisterPage},
        {.name = "AND $10,X reads the earlier latch", .row = 0, .before = {.a = 0x00FF, .x = 0x4000},
         .code = {0x35, 0x10}, .after = {.a = 0x00EE, .p = N}, .cycles = 2 * kPage + kIoTime + kRegisterPage},
        {.name = "AND ($10) latches the pointer's high byte", .row = 2, .before = {.a = 0x00FF, .dbr = 0x7E},
         .code = {0x32, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x000F, .openBus = 0x90}, .cycles = 5 * kPage},
        {.name = "EOR ($10) latches the pointer's high byte", .row = 2, .before = {.a = 0x00FF, .dbr = 0x7E},
         .code = {0x52, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x00F0, .p = N, .openBus = 0x90}, .cycles = 5 * kPage},
        {.name = "ORA ($10) latches $10", .row = 2, .before = {.a = 0x0080, .dbr = 0x7E},
         .code = {0x12, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x008F, .p = N, .openBus = 0x10}, .cycles = 5 * kPage},
        {.name = "EOR $FFFF,X leaves the data bank: one io", .row = 2, .before = {.a = 0x00F0, .x = 0x0001, .dbr = 0x7E},
         .code = {0x5D, 0xFF, 0xFF}, .memory = {{0x7F0000, 0x0F}, {0x7E0000, 0xF0}},
         .after = {.a = 0x00FF, .p = N, .openBus = 0xFF}, .cycles = 4 * kPage + kIo},
        {.name = "EOR $12FF,X crosses a page only: no index time", .row = 2,
         .before = {.a = 0x00F0, .x = 0x0001, .dbr = 0x7E}, .code = {0x5D, 0xFF, 0x12},
         .memory = {{0x7E1300, 0xF0}}, .after = {.a = 0x0000, .p = Z, .openBus = 0x12}, .cycles = 4 * kPage},
        {.name = "AND $FF 16-bit with D = $FF00: the high byte from $01:0000", .row = 1,
         .before = {.a = 0xFFFF, .d = 0xFF00}, .code = {0x25, 0xFF}, .memory = {{0x00FFFF, 0x34}, {0x010000, 0x12}},
         .times = {{0x00F000, kSlowPage}, {0x010000, kOtherPage}}, .after = {.a = 0x1234, .openBus = 0xFF},
         .cycles = 2 * kPage + 2 * kSlowPage},
        {.name = "ORA [$10],Y carries into the next bank", .row = 0, .before = {.a = 0x0001, .y = 0x0020},
         .code = {0x17, 0x10}, .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x000012, 0x12}, {0x130010, 0x40}},
         .after = {.a = 0x0041, .openBus = 0x12}, .cycles = 6 * kPage},
        {.name = "ORA ($10),Y stays in the data bank", .row = 0, .before = {.a = 0x0001, .y = 0x0020, .dbr = 0x7E},
         .code = {0x11, 0x10}, .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x7E0010, 0x40}, {0x7F0010, 0x08}},
         .after = {.a = 0x0041, .openBus = 0xFF}, .cycles = 5 * kPage},
        // $2300 is the main CPU's status register (zero here); $2100, on the same page, is open bus.
        {.name = "ORA $2300 reads the register", .row = 2, .code = {0x0D, 0x00, 0x23},
         .after = {.p = Z, .openBus = 0x23}, .cycles = 3 * kPage + kRegisterPage},
        {.name = "ORA $2100 reads open bus", .row = 2, .code = {0x0D, 0x00, 0x21},
         .after = {.a = 0x0021, .openBus = 0x21}, .cycles = 3 * kPage + kRegisterPage},
    });
    // clang-format on
}

using Kx1ReadModifyWrite = Kx1Harness;

// The memory cases expect the result in .expectMemory and leave A alone. Register forms such as
// ROR A and INX are charged kPage + kIo. In the first case INC $10 on $FF gives $00: Z is set, N
// is cleared and the C given before stays, because INC never writes C. The 16-bit forms move a low
// and a high byte, so their charges add a second data access; the I-RAM case shows the high byte
// going to open bus both ways.
TEST_F(Kx1ReadModifyWrite, WorkedCases) {
    KMRD_KX1_MODIFY_NAMES
    constexpr int32_t kSlowPage = 100, kOtherPage = 7;
    // dp with D = 0: the opcode, d, the modify step in the main CPU's time (or io for ROL), the data.
    constexpr int32_t kDirect8 = 3 * kPage + kIoTime, kRotateDirect8 = 3 * kPage + kIo;
    // clang-format off
    runCases({
        {.name = "INC $10 on $FF: Z, C kept", .row = 2, .before = {.p = C | N}, .code = {0xE6, 0x10},
         .memory = {{0x000010, 0xFF}}, .after = {.p = C | Z, .openBus = 0x10}, .expectMemory = {{0x000010, 0x00}},
         .cycles = kDirect8},
        {.name = "DEC $10 on $00: N", .row = 2, .before = {.p = Z}, .code = {0xC6, 0x10},
         .memory = {{0x000010, 0x00}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000010, 0xFF}},
         .cycles = kDirect8},
        {.name = "ASL $FF 16-bit with D = $FF00: the word across $00:FFFF", .row = 1,
         .before = {.d = 0xFF00, .p = N | Z}, .code = {0x06, 0xFF}, .memory = {{0x00FFFF, 0x01}, {0x010000, 0x80}},
         .times = {{0x00F000, kSlowPage}, {0x010000, kOtherPage}}, .after = {.p = C, .openBus = 0xFF},
         .expectMemory = {{0x00FFFF, 0x02}, {0x010000, 0x00}}, .cycles = 2 * kPage + kIoTime + 2 * kSlowPage},
        // Both register reads of $2200/$2201 give open bus ($22 from the operand), so $2223 goes back:
        // $23 holds the accelerator with message 3, $22 enables the conversion IRQ ($20).
        {.name = "INC $2200 16-bit: two register reads, then two register writes", .row = 1,
         .code = {0xEE, 0x00, 0x22}, .after = {.openBus = 0x22}, .cycles = 3 * kPage + kIo + 2 * kRegisterPage,
         .check = [](const KX1& k) -> std::string {
             // The case passes only when held is 1, the low four bits of kx1Status are 3 and
             // cpuIrqEnable is $20; otherwise the text reports the three values it found.
             if (k.held != 1 || (k.kx1Status & 0x0F) != 3 || k.cpuIrqEnable != 0x20)
                 return "held " + std::to_string(k.held) + " message " + std::to_string(k.kx1Status & 0x0F) +
                        " cpuIrqEnable " + std::to_string(k.cpuIrqEnable) + ", expected 1, 3 and 32";
             // An empty string is the result when all three values match.
             return {};
         }},
        {.name = "ASL $FF 16-bit at the last I-RAM byte: the high byte is open bus and dropped", .row = 1,
         .before = {.d = 0x3700}, .code = {0x06, 0xFF}, .memory = {{0x0037FF, 0x81}, {0x003000, 0x11}},
         .kinds = {{0x003000, kPageAcceleratorIram}}, .after = {.p = C | N, .openBus = 0xFF},
         .expectMemory = {{0x0037FF, 0x02}, {0x003000, 0x11}}, .cycles = 2 * kPage + kIoTime + 2 * kRegisterPage},
        {.name = "TSB $10: Z from $F0 AND $0F, N and C kept", .row = 2, .before = {.a = 0x000F, .p = N | C},
         .code = {0x04, 0x10}, .memory = {{0x000010, 0xF0}}, .after = {.p = N | C | Z, .openBus = 0x10},
         .expectMemory = {{0x000010, 0xFF}}, .cycles = kDirect8},
        {.name = "TRB $1234 16-bit", .row = 1, .before = {.a = 0x8000, .dbr = 0x7E, .p = Z},
         .code = {0x1C, 0x34, 0x12}, .memory = {{0x7E1234, 0x01}, {0x7E1235, 0x80}}, .after = {.p = 0, .openBus = 0x12},
         .expectMemory = {{0x7E1234, 0x01}, {0x7E1235, 0x00}}, .cycles = 5 * kPage + kIo},
        {.name = "ROL $10 with C on $80: the modify step in io", .row = 2, .before = {.p = C | N},
         .code = {0x26, 0x10}, .memory = {{0x000010, 0x80}}, .after = {.p = C, .openBus = 0x10},
         .expectMemory = {{0x000010, 0x01}}, .cycles = kRotateDirect8},
        {.name = "ASL $10: the modify step in the main CPU's time", .row = 2, .code = {0x06, 0x10},
         .memory = {{0x000010, 0x40}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000010, 0x80}},
         .cycles = kDirect8},
        {.name = "ROR A 16-bit of $0001", .row = 1, .before = {.a = 0x0001}, .code = {0x6A},
         .after = {.a = 0x0000, .p = C | Z}, .cycles = kPage + kIo},
        {.name = "ROR A 8-bit with C: into bit 7, B kept", .row = 0, .before = {.a = 0x5502, .p = C}, .code = {0x6A},
         .after = {.a = 0x5581, .p = N}, .cycles = kPage + kIo},
        {.name = "LSR A 8-bit clears N", .row = 2, .before = {.a = 0x80FF, .p = N}, .code = {0x4A},
         .after = {.a = 0x807F, .p = C}, .cycles = kPage + kIo},
        {.name = "LSR A 16-bit clears N", .row = 3, .before = {.a = 0xFFFE, .p = N | C}, .code = {0x4A},
         .after = {.a = 0x7FFF, .p = 0}, .cycles = kPage + kIo},
        {.name = "DEC A in row 2 keeps B", .row = 2, .before = {.a = 0x1200}, .code = {0x3A},
         .after = {.a = 0x12FF, .p = N}, .cycles = kPage + kIo},
        {.name = "INC A 16-bit, the latch unchanged", .row = 1, .before = {.a = 0x7FFF}, .code = {0x1A},
         .after = {.a = 0x8000, .p = N}, .cycles = kPage + kIo},
        {.name = "INX in row 2 wraps to 0", .row = 2, .before = {.x = 0x00FF}, .code = {0xE8},
         .after = {.x = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "INX in row 0 carries into the high byte", .row = 0, .before = {.x = 0x00FF, .p = Z}, .code = {0xE8},
         .after = {.x = 0x0100, .p = 0}, .cycles = kPage + kIo},
        {.name = "DEY in row 3", .row = 3, .before = {.y = 0x0000}, .code = {0x88},
         .after = {.y = 0x00FF, .p = N}, .cycles = kPage + kIo},
        {.name = "DEX in row 1", .row = 1, .before = {.x = 0x0001}, .code = {0xCA},
         .after = {.x = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "INY in row 1", .row = 1, .before = {.y = 0xFFFF}, .code = {0xC8},
         .after = {.y = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "ASL $FFFF,X leaves the data bank: io twice", .row = 2, .before = {.x = 0x0001, .dbr = 0x7E},
         .code = {0x1E, 0xFF, 0xFF}, .memory = {{0x7F0000, 0x40}, {0x7E0000, 0x01}}, .after = {.p = N, .openBus = 0xFF},
         .expectMemory = {{0x7F0000, 0x80}, {0x7E0000, 0x01}}, .cycles = 4 * kPage + 2 * kIo},
        {.name = "ASL $12FF,X: io once", .row = 2, .before = {.x = 0x0001, .dbr = 0x7E},
         .code = {0x1E, 0xFF, 0x12}, .memory = {{0x7E1300, 0x81}}, .after = {.p = C, .openBus = 0x12},
         .expectMemory = {{0x7E1300, 0x02}}, .cycles = 4 * kPage + kIo},
        {.name = "INC $1234 latches $12", .row = 2, .before = {.dbr = 0x7E}, .code = {0xEE, 0x34, 0x12},
         .memory = {{0x7E1234, 0x41}}, .after = {.p = 0, .openBus = 0x12}, .expectMemory = {{0x7E1234, 0x42}},
         .cycles = 4 * kPage + kIo},
        {.name = "INC $10,X latches $10", .row = 2, .before = {.x = 0x0002}, .code = {0xF6, 0x10},
         .memory = {{0x000012, 0x7F}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000012, 0x80}},
         .cycles = 3 * kPage + kIoTime + kIo},
        {.name = "DEC $1234,X 16-bit", .row = 1, .before = {.x = 0x0001, .dbr = 0x7E}, .code = {0xDE, 0x34, 0x12},
         .memory = {{0x7E1235, 0x00}, {0x7E1236, 0x00}}, .after = {.p = N, .openBus = 0x12},
         .expectMemory = {{0x7E1235, 0xFF}, {0x7E1236, 0xFF}}, .cycles = 5 * kPage + kIo},
        {.name = "ROR $10,X 16-bit with C", .row = 3, .before = {.x = 0x0001, .p = C}, .code = {0x76, 0x10},
         .memory = {{0x000011, 0x02}, {0x000012, 0x00}}, .after = {.p = N, .openBus = 0x10},
         .expectMemory = {{0x000011, 0x01}, {0x000012, 0x80}}, .cycles = 4 * kPage + kIoTime + kIo},
        {.name = "LSR $1234 16-bit", .row = 1, .before = {.dbr = 0x7E, .p = N}, .code = {0x4E, 0x34, 0x12},
         .memory = {{0x7E1234, 0x01}, {0x7E1235, 0x00}}, .after = {.p = C | Z, .openBus = 0x12},
         .expectMemory = {{0x7E1234, 0x00}, {0x7E1235, 0x00}}, .cycles = 5 * kPage + kIo},
    });
    // clang-format on
}

// ---- every opcode against the load of its addressing mode

using Kx1LogicModes = Kx1ModeTwins;

// The loop runs AND, ORA and EOR in every mode from twinAccumulatorModes, in all four rows, with P
// either clear or holding C, V, N and Z. It runs the LDA of that mode and the operation on the
// same operand bytes. The operation must match the load's charge, PC and latch, and its A and
// flags must follow from combining kA with the value the load fetched. Afterward the set of
// opcodes it reached must equal the fifteen modes of each operation taken from the opcode map.
TEST_F(Kx1LogicModes, EveryOpcodeMatchesTheLoadOfItsMode) {
    KMRD_KX1_MODIFY_NAMES
    // The operation's LDA is the opcode plus this; the result from A and the loaded operand.
    struct Operation {
        // The offset to subtract from a mode's LDA opcode to get this operation's opcode. For
        // example, LDA dp $A5 gives $25 for AND, $05 for ORA and $45 for EOR.
        uint8_t toLoad;
        // This combines A with the loaded operand at full 16 bits; the caller masks the result
        // down to the row's width.
        uint16_t (*apply)(uint16_t a, uint16_t m);
    };
    const Operation operations[] = {
        {0x80, [](uint16_t a, uint16_t m) { return uint16_t(a & m); }},   // AND
        {0xA0, [](uint16_t a, uint16_t m) { return uint16_t(a | m); }},   // ORA
        {0x60, [](uint16_t a, uint16_t m) { return uint16_t(a ^ m); }},   // EOR
    };
    // This counts every comparison made. The later expectation of 45 × 4 × 2 holds only if
    // twinAccumulatorModes yields fifteen modes for each of the three operations.
    int checked = 0;
    // Distinct opcodes reached, compared at the end with the opcode map so that a mode left out or
    // added shows up.
    std::set<uint8_t> opcodesChecked;
    for (const Operation& operation : operations)
        for (const TwinAccumulatorMode& mode : twinAccumulatorModes())
            for (unsigned row = 0; row < 4; ++row)
                for (uint8_t p : {uint8_t(0), uint8_t(C | V | N | Z)}) {
                    // The operation's opcode is derived from the load twin of the same mode. This
                    // is why a mode must list its LDA opcode.
                    const uint8_t opcode = uint8_t(mode.load - operation.toLoad);
                    // The row decides whether A is 16-bit; that sets the operand width for the
                    // operand-less modes, the mask and the sign bit below.
                    const bool wide = rowHasWideA(row);
                    std::vector<uint8_t> operand = mode.operand;
                    // A mode with no operand bytes gets one chosen here: one byte for a narrow A
                    // and two for a wide one, so the instruction length matches the width.
                    if (operand.empty()) operand = wide ? std::vector<uint8_t>{0x81, 0x92} : std::vector<uint8_t>{0x81};
                    std::vector<uint8_t> loadCode = {mode.load}, code = {opcode};
                    loadCode.insert(loadCode.end(), operand.begin(), operand.end());
                    code.insert(code.end(), operand.begin(), operand.end());
                    // The load runs first and gives the value the operation should see, along with
                    // the charge, PC and latch that the operation must match.
                    const TwinOutcome load = run(loadCode, row, p);
                    const TwinOutcome actual = run(code, row, p);

                    // In a narrow row only the low byte takes part; the high byte of A must stay
                    // as kA had it.
                    const uint16_t mask = wide ? 0xFFFF : 0xFF;
                    // The expected result combines the start value kA with what the load fetched.
                    // For example, a narrow A of $0F ANDed with a fetched $F0 gives $00, which
                    // sets Z.
                    const uint16_t result = uint16_t(operation.apply(kA, load.a) & mask);
                    // N comes from bit 15 or bit 7 of the result, and Z is set when the result is
                    // zero. C and V are copied from the P the run began with, because these
                    // operations do not change them.
                    const uint8_t flags = uint8_t((p & ~(N | Z)) | (result >> (wide ? 15 : 7) & 1 ? N : 0) |
                                                  (result == 0 ? Z : 0));
                    // AND dp,X fetches plainly; AND and EOR (dp) latch the pointer's high byte where LDA
                    // and ORA (dp) keep d.
                    std::optional<uint8_t> latch;
                    // For these three opcodes the expected latch is given here instead of the
                    // load's; every other opcode must leave the same byte latched as its LDA twin.
                    if (opcode == 0x35) latch = 0xEE;
                    if (opcode == 0x32 || opcode == 0x52) latch = 0x34;
                    // M and X are taken from the actual run and added back, so the flag check
                    // covers only the bits these operations affect.
                    const uint8_t widthBits = uint8_t(actual.p & (kFlagM | kFlagX));
                    const std::string where = "opcode " + hexText(opcode, 2) + " in row " + std::to_string(row) +
                                              " with P " + hexText(p, 2);
                    // The logic operation may cost no more and no less than a load in the same
                    // mode.
                    EXPECT_EQ(actual.cycles, load.cycles) << where;
                    EXPECT_EQ(actual.pc, load.pc) << where;
                    // Only the opcodes given above may latch a byte other than the one the load
                    // latched.
                    EXPECT_EQ(actual.openBus, latch.value_or(load.openBus)) << where;
                    // In a narrow row the high byte of A comes from kA unchanged and the result
                    // fills the low byte.
                    EXPECT_EQ(actual.a, uint16_t((kA & ~mask) | result)) << where;
                    EXPECT_EQ(actual.p, uint8_t(flags | widthBits)) << where;
                    ++checked;
                    opcodesChecked.insert(opcode);
                }
    // With the opcode set check below, this catches both a shortened list of modes and a run that
    // was skipped.
    EXPECT_EQ(checked, 45 * 4 * 2);
    // The fifteen addressing modes of each operation, from the opcode map: ORA at 0x0_/0x1_, AND at
    // 0x2_/0x3_, EOR at 0x4_/0x5_.
    std::set<uint8_t> everyOpcode;
    // The bases pick ORA, AND and EOR, and the fifteen low values add each mode. For example, $20
    // + $12 gives $32, which is AND (dp).
    for (uint8_t base : {uint8_t(0x00), uint8_t(0x20), uint8_t(0x40)})
        for (uint8_t low : {0x01, 0x03, 0x05, 0x07, 0x09, 0x0D, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x17, 0x19, 0x1D, 0x1F})
            everyOpcode.insert(uint8_t(base + low));
    // Equal sets mean each of the 45 opcodes was reached and no other opcode was.
    EXPECT_EQ(opcodesChecked, everyOpcode);
}

using Kx1ReadModifyWriteModes = Kx1ModeTwins;

// For each of the 28 memory forms, in all four rows and both start values of P, the loop runs the
// LDA of the same mode, then the operation, then that LDA again. The operation must cost the
// load's charge plus its modify step and end at the same PC with the same latch, leaving A at kA.
// The second load reads back what the operation wrote, which must equal the result computed here
// from the first load's value.
TEST_F(Kx1ReadModifyWriteModes, EveryMemoryFormMatchesTheLoadOfItsMode) {
    KMRD_KX1_MODIFY_NAMES
    enum Operation : uint8_t { Asl, Lsr, Rol, Ror, Inc, Dec, Tsb, Trb };
    struct Form {
        // The read-modify-write opcode under test.
        uint8_t opcode;
        // This selects how the expected result and carry are formed from the loaded value.
        Operation operation;
        // The LDA opcode of the same mode: $A5 for dp, $B5 for dp,X, $AD for abs and $BD for
        // abs,X. Its charge is the base the operation must reach.
        uint8_t load;
    };
    // clang-format off
    const Form forms[] = {
        {0x06, Asl, 0xA5}, {0x16, Asl, 0xB5}, {0x0E, Asl, 0xAD}, {0x1E, Asl, 0xBD},
        {0x46, Lsr, 0xA5}, {0x56, Lsr, 0xB5}, {0x4E, Lsr, 0xAD}, {0x5E, Lsr, 0xBD},
        {0x26, Rol, 0xA5}, {0x36, Rol, 0xB5}, {0x2E, Rol, 0xAD}, {0x3E, Rol, 0xBD},
        {0x66, Ror, 0xA5}, {0x76, Ror, 0xB5}, {0x6E, Ror, 0xAD}, {0x7E, Ror, 0xBD},
        {0xE6, Inc, 0xA5}, {0xF6, Inc, 0xB5}, {0xEE, Inc, 0xAD}, {0xFE, Inc, 0xBD},
        {0xC6, Dec, 0xA5}, {0xD6, Dec, 0xB5}, {0xCE, Dec, 0xAD}, {0xDE, Dec, 0xBD},
        {0x04, Tsb, 0xA5}, {0x0C, Tsb, 0xAD}, {0x14, Trb, 0xA5}, {0x1C, Trb, 0xAD},
    };
    // clang-format on
    for (const Form& f : forms)
        for (unsigned row = 0; row < 4; ++row)
            for (uint8_t p : {uint8_t(0), uint8_t(C | V | N | Z)}) {
                const bool wide = rowHasWideA(row);
                const int top = wide ? 15 : 7;
                const uint16_t mask = wide ? 0xFFFF : 0xFF;
                // The direct-page forms take the one byte $20 and the absolute forms take $56,
                // $34, so a form and its load twin address the same location.
                const std::vector<uint8_t> operand =
                    f.load == 0xA5 || f.load == 0xB5 ? std::vector<uint8_t>{0x20} : std::vector<uint8_t>{0x56, 0x34};
                std::vector<uint8_t> loadCode = {f.load}, code = {f.opcode};
                loadCode.insert(loadCode.end(), operand.begin(), operand.end());
                code.insert(code.end(), operand.begin(), operand.end());
                // Each triple starts after restoreData, because the operation below writes to the
                // same address that the next combination's load reads.
                restoreData();
                const TwinOutcome load = run(loadCode, row, p);
                const TwinOutcome actual = run(code, row, p);
                // This read follows the operation without a restore in between, so its A holds the
                // value that was written back.
                const TwinOutcome written = run(loadCode, row, p);  // the same address read again

                // m is the operand as the load saw it, a is the accumulator at this width, and c
                // is the incoming carry as 0 or 1.
                const uint16_t m = load.a & mask, a = kA & mask, c = p & C;
                uint16_t r = 0;
                // INC, DEC, TSB and TRB leave this at the incoming carry; the flag formula below
                // therefore keeps C for INC and DEC.
                uint8_t carry = uint8_t(c);
                switch (f.operation) {
                    // For a narrow m of $81, the result is $102, which the mask below cuts to $02,
                    // and the carry is 1 from bit 7.
                    case Asl: r = uint16_t(m << 1), carry = uint8_t(m >> top & 1); break;
                    case Lsr: r = uint16_t(m >> 1), carry = uint8_t(m & 1); break;
                    case Rol: r = uint16_t(m << 1 | c), carry = uint8_t(m >> top & 1); break;
                    // The incoming carry goes into the top bit. For a wide m of $0002 with C set,
                    // the result is $8001 and the carry is 0.
                    case Ror: r = uint16_t(m >> 1 | c << top), carry = uint8_t(m & 1); break;
                    case Inc: r = uint16_t(m + 1); break;
                    case Dec: r = uint16_t(m - 1); break;
                    case Tsb: r = uint16_t(m | a); break;
                    case Trb: r = uint16_t(m & ~a); break;
                }
                // The mask drops the bit shifted out by ASL and ROL and wraps INC and DEC at the
                // row's width, so $FF + 1 becomes $00 in a narrow row.
                r &= mask;
                uint8_t flags;
                // TSB and TRB change only Z, which they take from m AND a and not from the written
                // result; N, V and C stay as given.
                if (f.operation == Tsb || f.operation == Trb)
                    flags = uint8_t((p & ~Z) | ((m & a) == 0 ? Z : 0));
                else
                    flags = uint8_t((p & ~(N | Z | C)) | (r >> top & 1 ? N : 0) | (r == 0 ? Z : 0) | (carry ? C : 0));
                // Direct page pays its modify step in the main CPU's time, except ROL.
                const bool direct = f.load == 0xA5;
                // An indexed or absolute form is charged kIo for its modify step, as ROL on direct
                // page is.
                const int32_t step = direct && f.operation != Rol ? kx1harness::kIoTime : kx1harness::kIo;
                const uint8_t widthBits = uint8_t(actual.p & (kFlagM | kFlagX));
                const std::string where = "opcode " + hexText(f.opcode, 2) + " in row " + std::to_string(row) +
                                          " with P " + hexText(p, 2);
                // The operation costs its load twin's charge plus exactly one modify step, as the
                // worked cases show for each family.
                EXPECT_EQ(actual.cycles, load.cycles + step) << where;
                EXPECT_EQ(actual.pc, load.pc) << where;
                // Unlike some logic opcodes, every memory form must latch the same byte as its
                // load twin.
                EXPECT_EQ(actual.openBus, load.openBus) << where;
                // Memory forms must leave A untouched, even though TSB and TRB read it.
                EXPECT_EQ(actual.a, kA) << where;
                EXPECT_EQ(actual.p, uint8_t(flags | widthBits)) << where;
                // The read-back is masked because in a narrow row the load twin's A may keep a
                // high byte that memory did not supply.
                EXPECT_EQ(written.a & mask, r) << where << ": the result written back";
            }
}

#undef KMRD_KX1_MODIFY_NAMES

}  // namespace
}  // namespace KMRD::test
