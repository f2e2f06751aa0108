// The accelerator's pushes and pulls, register transfers and flag operations through the real opcode
// table: one table of stack cases and one of transfer and flag cases.
//
// Page times: the code at $00:8000 costs 100 a byte, bank 0's stack pages $0000-$0FFF 30,
// $1000-$1FFF 70 and $F000-$FFFF 50, so every charge shows which page paid; `io` is 512 and the main
// CPU's internal operation (the direct-page penalties' unit) 2048.

#include "emulator/accelerator/tests/KX1Harness.h"

namespace KMRD::test {
namespace {

// The accelerator's internal-operation charge and the main CPU's internal-operation time, taken
// from the harness so the expected totals below follow any change there. kStackIoTime is also the
// unit the direct-page penalties are measured in, and it is charged directly by PEI when D's low
// byte is non-zero.
constexpr int32_t kStackIo = kx1harness::kIo, kStackIoTime = kx1harness::kIoTime;
// Each page kind gets a distinct time so a total tells which page paid. For example, PLY across
// $0FFF/$1000 costs 100 + 30 + 70 + 2 * 512 = 1224. kIramStack appears only in the I-RAM cases:
// there PLA pays it for the read, while PHA's total still shows no charge for its writes.
constexpr int32_t kStackCode = 100, kLowStack = 30, kHighStack = 70, kTopStack = 50, kIramStack = 4000;

// Page-start addresses with their per-byte times: the code page at $00:8000, then bank 0's low,
// $1000 and $F000 stack pages. runTimed prepends these to every case, so a case only lists the
// extra pages it needs, such as $003000 for I-RAM.
const std::vector<PageTime> kStackTimes = {
    {0x008000, kStackCode}, {0x000000, kLowStack}, {0x001000, kHighStack}, {0x00F000, kTopStack}};

// dpPenalty and dpIndexPenalty after the instruction, for D with a zero or non-zero low byte.
std::string penaltiesOfZeroLowByte(const KX1& k) {
    // Success is an empty string and any other result is the mismatch message. With D's low byte
    // zero, dpPenalty is 0 and dpIndexPenalty is one kStackIoTime (2048). The cases use it after
    // PLD of $0100 or $8000 and after TCD of $0100.
    if (k.dpPenalty == 0 && k.dpIndexPenalty == uint32_t(kStackIoTime)) return {};
    return "direct-page penalties: expected 0 and " + std::to_string(kStackIoTime) + ", actual " +
           std::to_string(k.dpPenalty) + " and " + std::to_string(k.dpIndexPenalty);
}
// The non-zero low byte rule: dpPenalty is one kStackIoTime (2048) and dpIndexPenalty is twice
// that (4096). The cases use it after PLD of $0001 and TCD of $0001.
std::string penaltiesOfNonZeroLowByte(const KX1& k) {
    // Both fields are compared as uint32_t, so the int32_t constants are cast before comparing.
    if (k.dpPenalty == uint32_t(kStackIoTime) && k.dpIndexPenalty == uint32_t(2 * kStackIoTime)) return {};
    return "direct-page penalties: expected " + std::to_string(kStackIoTime) + " and " +
           std::to_string(2 * kStackIoTime) + ", actual " + std::to_string(k.dpPenalty) + " and " +
           std::to_string(k.dpIndexPenalty);
}
// REP in emulation mode clears the M and X bytes though P still shows them set.
std::string widthBytesCleared(const KX1& k) {
    // The cases pair this check with REP #$30 and PLP of $00 in emulation mode, where row 2 is
    // kept. The cleared bytes are what a later XCE to native mode reads to choose the row: REP
    // #$30, CLC, XCE ends in row 1.
    if (k.flagM == 0 && k.flagX == 0) return {};
    return "flag bytes: expected M 0 and X 0, actual M " + std::to_string(k.flagM) + " and X " +
           std::to_string(k.flagX);
}

// Fixture for both tables. It adds only the shared page times, and the harness runs and checks
// each case.
class Kx1StackTransfers : public Kx1Harness {
protected:
    // Every case on the page times above.
    void runTimed(std::vector<Kx1Case> cases) {
        // The cases are taken by value so each one's times can be extended in place. The shared
        // pages go first, ahead of the case's own entries such as $003000.
        for (Kx1Case& c : cases) c.times.insert(c.times.begin(), kStackTimes.begin(), kStackTimes.end());
        // Each case gives a row (0: 8-bit A with 16-bit index, 1: both 16-bit, 2: both 8-bit, 3:
        // 16-bit A with 8-bit index), the registers before and after, memory to seed and to
        // expect, and the total cycles.
        runCases(cases);
    }
};

// The timing rule these cases hold: a push costs kStackCode per instruction byte plus one
// kStackIo, since its writes are free on any page. A pull adds each read byte's page time and two
// kStackIo. In emulation mode each byte goes to the full 16-bit S and only the final S is forced
// back into page 1. For example, PHD at $0100 writes $0100 and $00FF and leaves $01FE, and PLA at
// $01FF reads $0200 and leaves $0100.
TEST_F(Kx1StackTransfers, PushesAndPulls) {
    // Cases with code in bank $12 or $05 fall outside the shared pages and pay kx1harness::kPage
    // per byte. PER computes from the PC after its operand: $8003 + $0010 = $8013. At $05:FFF0,
    // $FFF3 + $0020 wraps to $0013 and the bank is not pushed. PEI ($10) with D $FFF8 reads $0008
    // because D + d wraps in bank 0. It charges kStackIoTime instead of kStackIo because D's low
    // byte is non-zero. PEA has no io at all.
    runTimed({
        // Emulation mode: every byte at the full S, then S back into page 1.
        {.name = "PHA in emulation mode at S $0100 writes $0100 and leaves $01FF", .row = 2,
         .before = {.a = 0x1234, .s = 0x0100, .e = 1}, .code = {0x48}, .after = {.s = 0x01FF},
         .expectMemory = {{0x000100, 0x34}}, .cycles = kStackCode + kStackIo},
        {.name = "PHD in emulation mode at S $0100 writes $0100 and $00FF and leaves $01FE", .row = 2,
         .before = {.d = 0x1234, .s = 0x0100, .e = 1}, .code = {0x0B}, .after = {.s = 0x01FE},
         .expectMemory = {{0x000100, 0x12}, {0x0000FF, 0x34}}, .cycles = kStackCode + kStackIo},
        {.name = "PLA in emulation mode at S $01FF reads $0200 and leaves $0100", .row = 2,
         .before = {.a = 0x1200, .s = 0x01FF, .e = 1}, .code = {0x68}, .memory = {{0x000200, 0x80}},
         .after = {.a = 0x1280, .s = 0x0100, .p = kFlagN}, .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PLB in emulation mode at S $01FF: the page-1 rule after the pull", .row = 2,
         .before = {.s = 0x01FF, .dbr = 0x7E, .e = 1}, .code = {0xAB}, .memory = {{0x000200, 0x00}},
         .after = {.s = 0x0100, .dbr = 0x00, .p = kFlagZ}, .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PLD in emulation mode at S $01FF reads $0200 and $0201, leaves $0101; $0001 sets the penalty",
         .row = 2, .before = {.d = 0x0000, .s = 0x01FF, .e = 1}, .code = {0x2B},
         .memory = {{0x000200, 0x01}, {0x000201, 0x00}}, .after = {.d = 0x0001, .s = 0x0101},
         .cycles = kStackCode + 2 * kLowStack + 2 * kStackIo, .check = penaltiesOfNonZeroLowByte},
        {.name = "PLD in emulation mode at S $01FE reads $01FF and $0200, leaves $0100; $0100 clears the penalty",
         .row = 2, .before = {.d = 0x0011, .s = 0x01FE, .p = kFlagZ, .e = 1}, .code = {0x2B},
         .memory = {{0x0001FF, 0x00}, {0x000200, 0x01}}, .after = {.d = 0x0100, .s = 0x0100, .p = 0},
         .cycles = kStackCode + 2 * kLowStack + 2 * kStackIo, .check = penaltiesOfZeroLowByte},
        {.name = "PHP in emulation mode pushes bits 4 and 5 set", .row = 2,
         .before = {.s = 0x01FF, .p = kFlagN | kFlagC, .e = 1}, .code = {0x08}, .after = {.s = 0x01FE},
         .expectMemory = {{0x0001FF, 0xB1}}, .cycles = kStackCode + kStackIo},

        // Native mode: S moves through the whole of bank 0.
        {.name = "PHA at S $0000 writes $00:0000 and leaves $FFFF", .row = 0, .before = {.a = 0x12AB, .s = 0x0000},
         .code = {0x48}, .after = {.s = 0xFFFF}, .expectMemory = {{0x000000, 0xAB}},
         .cycles = kStackCode + kStackIo},
        {.name = "PLA at S $FFFF reads $00:0000", .row = 0, .before = {.a = 0x1255, .s = 0xFFFF}, .code = {0x68},
         .memory = {{0x000000, 0x00}}, .after = {.a = 0x1200, .s = 0x0000, .p = kFlagZ},
         .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PHA of 16-bit $1234 at S $1FFF writes $12 at $1FFF and $34 at $1FFE", .row = 1,
         .before = {.a = 0x1234, .s = 0x1FFF}, .code = {0x48}, .after = {.s = 0x1FFD},
         .expectMemory = {{0x001FFF, 0x12}, {0x001FFE, 0x34}}, .cycles = kStackCode + kStackIo},
        {.name = "PLA of 16 bits returns $1234", .row = 1, .before = {.s = 0x1FFD}, .code = {0x68},
         .memory = {{0x001FFE, 0x34}, {0x001FFF, 0x12}}, .after = {.a = 0x1234, .s = 0x1FFF},
         .cycles = kStackCode + 2 * kHighStack + 2 * kStackIo},
        {.name = "PLX with 8-bit index and X $1200 pulling $80 gives $1280", .row = 2,
         .before = {.x = 0x1200, .s = 0x01F0}, .code = {0xFA}, .memory = {{0x0001F1, 0x80}},
         .after = {.x = 0x1280, .s = 0x01F1, .p = kFlagN}, .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PLY of 16 bits across pages: each byte its own page's time", .row = 0,
         .before = {.y = 0x1234, .s = 0x0FFE}, .code = {0x7A}, .memory = {{0x000FFF, 0x00}, {0x001000, 0x80}},
         .after = {.y = 0x8000, .s = 0x1000, .p = kFlagN}, .cycles = kStackCode + kLowStack + kHighStack + 2 * kStackIo},
        {.name = "PLY with 8-bit index keeps YH", .row = 3, .before = {.y = 0x5601, .s = 0x01F0, .p = kFlagN},
         .code = {0x7A}, .memory = {{0x0001F1, 0x7F}}, .after = {.y = 0x567F, .s = 0x01F1, .p = 0},
         .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PLB pulling $80 sets N", .row = 1, .before = {.s = 0x1FF0}, .code = {0xAB},
         .memory = {{0x001FF1, 0x80}}, .after = {.s = 0x1FF1, .dbr = 0x80, .p = kFlagN},
         .cycles = kStackCode + kHighStack + 2 * kStackIo},
        {.name = "PLD of $8000 at the top of bank 0", .row = 3, .before = {.d = 0x0001, .s = 0xFFFD}, .code = {0x2B},
         .memory = {{0x00FFFE, 0x00}, {0x00FFFF, 0x80}}, .after = {.d = 0x8000, .s = 0xFFFF, .p = kFlagN},
         .cycles = kStackCode + 2 * kTopStack + 2 * kStackIo, .check = penaltiesOfZeroLowByte},
        {.name = "PHX with 8-bit index pushes the low byte", .row = 3, .before = {.x = 0x12FE, .s = 0x01F0},
         .code = {0xDA}, .after = {.s = 0x01EF}, .expectMemory = {{0x0001F0, 0xFE}, {0x0001EF, 0x00}},
         .cycles = kStackCode + kStackIo},
        {.name = "PHY of 16 bits across pages", .row = 0, .before = {.y = 0xBEEF, .s = 0x1000}, .code = {0x5A},
         .after = {.s = 0x0FFE}, .expectMemory = {{0x001000, 0xBE}, {0x000FFF, 0xEF}},
         .cycles = kStackCode + kStackIo},
        {.name = "PHB pushes DBR", .row = 1, .before = {.s = 0x01FF, .dbr = 0x7E}, .code = {0x8B},
         .after = {.s = 0x01FE}, .expectMemory = {{0x0001FF, 0x7E}}, .cycles = kStackCode + kStackIo},
        {.name = "PHK pushes PBR, not the program word's carry byte", .row = 0,
         .before = {.s = 0x01FF, .pbr = 0x0112, .pc = 0x8000}, .code = {0x4B}, .after = {.s = 0x01FE},
         .expectMemory = {{0x0001FF, 0x12}}, .cycles = kx1harness::kPage + kStackIo},
        {.name = "PHP in native mode pushes M and X as the row has them", .row = 0,
         .before = {.s = 0x01FF, .p = kFlagV | kFlagC}, .code = {0x08}, .after = {.s = 0x01FE},
         .expectMemory = {{0x0001FF, 0x61}}, .cycles = kStackCode + kStackIo},

        // A push costs io on any page kind; a pull costs its page's time and two io.
        {.name = "PHA onto I-RAM: the write is free", .row = 1, .before = {.a = 0xA55A, .s = 0x3101},
         .code = {0x48}, .times = {{0x003000, kIramStack}}, .kinds = {{0x003000, kPageAcceleratorIram}},
         .after = {.s = 0x30FF}, .expectMemory = {{0x003101, 0xA5}, {0x003100, 0x5A}},
         .cycles = kStackCode + kStackIo},
        {.name = "PLA from I-RAM: its page's time and two io", .row = 2, .before = {.a = 0x1111, .s = 0x3100},
         .code = {0x68}, .memory = {{0x003101, 0x42}}, .times = {{0x003000, kIramStack}},
         .kinds = {{0x003000, kPageAcceleratorIram}}, .after = {.a = 0x1142, .s = 0x3101},
         .cycles = kStackCode + kIramStack + 2 * kStackIo},

        // The push-effective-address instructions.
        {.name = "PEA $1234: two operand bytes, no internal operation", .row = 3, .before = {.s = 0x01FF},
         .code = {0xF4, 0x34, 0x12}, .after = {.s = 0x01FD}, .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0x34}},
         .cycles = 3 * kStackCode},
        {.name = "PEI ($10) with D $FFF8 reads $00:0008 and $0009, latches d and charges dpPenalty", .row = 1,
         .before = {.d = 0xFFF8, .s = 0x01FF}, .code = {0xD4, 0x10}, .memory = {{0x000008, 0xCD}, {0x000009, 0xAB}},
         .after = {.s = 0x01FD, .openBus = 0x10}, .expectMemory = {{0x0001FF, 0xAB}, {0x0001FE, 0xCD}},
         .cycles = 2 * kStackCode + 2 * kLowStack + kStackIoTime},
        {.name = "PEI of a pointer at $00:FFFF takes its high byte from $01:0000", .row = 2,
         .before = {.d = 0xFF00, .s = 0x01FF, .e = 1}, .code = {0xD4, 0xFF},
         .memory = {{0x00FFFF, 0x34}, {0x000000, 0x99}, {0x010000, 0x12}}, .after = {.s = 0x01FD, .openBus = 0xFF},
         .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0x34}}, .cycles = 2 * kStackCode + 2 * kTopStack},
        {.name = "PER $0010 at $00:8000 pushes $8013", .row = 0, .before = {.s = 0x01FF}, .code = {0x62, 0x10, 0x00},
         .after = {.s = 0x01FD}, .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x13}},
         .cycles = 3 * kStackCode + kStackIo},
        {.name = "PER wraps inside the program bank", .row = 2, .before = {.s = 0x01FF, .pbr = 0x05, .pc = 0xFFF0},
         .code = {0x62, 0x20, 0x00}, .after = {.s = 0x01FD},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x13}}, .cycles = 3 * kx1harness::kPage + kStackIo},
    });
}

// Transfers copy at the destination's width and leave an 8-bit destination's high byte as it was.
// N and Z come from the result at that width, except that TXS and TCS leave P alone. REP, SEP, XCE
// and PLP pick the next row from M, X and E. Entering 8-bit index clears XH and YH, and entering
// emulation mode moves S into page 1.
TEST_F(Kx1StackTransfers, TransfersAndFlagOperations) {
    // 100 + 512 = 612 per one-byte instruction. XBA is the exception: it takes a second io, 100 +
    // 2 * 512 = 1124.
    constexpr int32_t kOne = kStackCode + kStackIo;           // a transfer or a flag operation
    // An opcode byte and an immediate byte plus one io: 2 * 100 + 512 = 712.
    constexpr int32_t kImmediate = 2 * kStackCode + kStackIo;  // REP and SEP
    // The multi-instruction case sets .steps = 3 and adds kImmediate + 2 * kOne = 1936, one charge
    // per instruction. In that case REP #$30 leaves row 2 while E is set, and the row changes only
    // when XCE clears E.
    runTimed({
        // Transfers at the row's widths: an 8-bit destination keeps its high byte.
        {.name = "TAX with 8-bit A and 16-bit index copies all of A", .row = 0, .before = {.a = 0x12FF, .x = 0x5555},
         .code = {0xAA}, .after = {.x = 0x12FF}, .cycles = kOne},
        {.name = "TAY with 8-bit index keeps YH", .row = 3, .before = {.a = 0x1234, .y = 0x5680}, .code = {0xA8},
         .after = {.y = 0x5634}, .cycles = kOne},
        {.name = "TXA with 16-bit A and 8-bit index copies all of X", .row = 3,
         .before = {.a = 0xFFFF, .x = 0x0080, .p = kFlagN}, .code = {0x8A}, .after = {.a = 0x0080, .p = 0},
         .cycles = kOne},
        {.name = "TXA with 8-bit A keeps B", .row = 2, .before = {.a = 0x1200, .x = 0x0080}, .code = {0x8A},
         .after = {.a = 0x1280, .p = kFlagN}, .cycles = kOne},
        {.name = "TYA of 16 bits", .row = 1, .before = {.a = 0x1111, .y = 0x0000}, .code = {0x98},
         .after = {.a = 0x0000, .p = kFlagZ}, .cycles = kOne},
        {.name = "TXY of 16 bits", .row = 0, .before = {.x = 0x8001, .y = 0x0001}, .code = {0x9B},
         .after = {.y = 0x8001, .p = kFlagN}, .cycles = kOne},
        {.name = "TYX with 8-bit index keeps XH", .row = 2, .before = {.x = 0x1200, .y = 0x00FF, .e = 1},
         .code = {0xBB}, .after = {.x = 0x12FF, .p = kFlagN}, .cycles = kOne},
        {.name = "TSX with 8-bit index", .row = 2, .before = {.x = 0x0000, .s = 0x0100, .e = 1}, .code = {0xBA},
         .after = {.x = 0x0000, .p = kFlagZ}, .cycles = kOne},
        {.name = "TSX of 16 bits", .row = 1, .before = {.x = 0x0000, .s = 0x1FF0}, .code = {0xBA},
         .after = {.x = 0x1FF0}, .cycles = kOne},
        {.name = "TXS in emulation mode with S $01FF and X $40 gives $0140, flags kept", .row = 2,
         .before = {.x = 0x0040, .s = 0x01FF, .p = kFlagZ | kFlagN, .e = 1}, .code = {0x9A},
         .after = {.s = 0x0140}, .cycles = kOne},
        {.name = "TXS with 8-bit index in native mode keeps the high byte of S", .row = 3,
         .before = {.x = 0x0040, .s = 0x1FFF}, .code = {0x9A}, .after = {.s = 0x1F40}, .cycles = kOne},
        {.name = "TXS of 16 bits", .row = 0, .before = {.x = 0x0000, .s = 0x01FF}, .code = {0x9A},
         .after = {.s = 0x0000}, .cycles = kOne},
        {.name = "TCS in emulation mode leaves S outside page 1", .row = 2, .before = {.a = 0x1234, .s = 0x01FF, .e = 1},
         .code = {0x1B}, .after = {.s = 0x1234}, .cycles = kOne},
        {.name = "TSC of 16 bits with 8-bit A", .row = 0, .before = {.a = 0x0000, .s = 0x8001}, .code = {0x3B},
         .after = {.a = 0x8001, .p = kFlagN}, .cycles = kOne},
        {.name = "TCD of $0001: dpPenalty ioTime, dpIndexPenalty twice that", .row = 2, .before = {.a = 0x0001},
         .code = {0x5B}, .after = {.d = 0x0001}, .cycles = kOne, .check = penaltiesOfNonZeroLowByte},
        {.name = "TCD of $0100: no dpPenalty", .row = 0, .before = {.a = 0x0100, .d = 0x00FF}, .code = {0x5B},
         .after = {.d = 0x0100}, .cycles = kOne, .check = penaltiesOfZeroLowByte},
        {.name = "TDC of 16 bits with 8-bit A", .row = 2, .before = {.a = 0x1234, .d = 0x0000, .e = 1},
         .code = {0x7B}, .after = {.a = 0x0000, .p = kFlagZ}, .cycles = kOne},
        {.name = "XBA of $8000 gives $0080, N from the new low byte, two io", .row = 1, .before = {.a = 0x8000},
         .code = {0xEB}, .after = {.a = 0x0080, .p = kFlagN}, .cycles = kStackCode + 2 * kStackIo},
        {.name = "XBA of $00FF: Z from the new low byte only", .row = 2, .before = {.a = 0x00FF}, .code = {0xEB},
         .after = {.a = 0xFF00, .p = kFlagZ}, .cycles = kStackCode + 2 * kStackIo},

        // The single flags.
        {.name = "CLC", .row = 0, .before = {.p = kFlagC | kFlagN}, .code = {0x18}, .after = {.p = kFlagN},
         .cycles = kOne},
        {.name = "SEC", .row = 1, .before = {.p = 0}, .code = {0x38}, .after = {.p = kFlagC}, .cycles = kOne},
        {.name = "CLD", .row = 2, .before = {.p = kFlagD, .e = 1}, .code = {0xD8}, .after = {.p = 0}, .cycles = kOne},
        {.name = "SED", .row = 3, .before = {.p = kFlagV}, .code = {0xF8}, .after = {.p = kFlagV | kFlagD},
         .cycles = kOne},
        {.name = "CLI", .row = 0, .before = {.p = kFlagI}, .code = {0x58}, .after = {.p = 0}, .cycles = kOne},
        {.name = "SEI", .row = 1, .before = {.p = kFlagZ}, .code = {0x78}, .after = {.p = kFlagZ | kFlagI},
         .cycles = kOne},
        {.name = "clear overflow", .row = 2, .before = {.p = kFlagV | kFlagC}, .code = {0xB8},
         .after = {.p = kFlagC}, .cycles = kOne},

        // REP and SEP: the width mode of the next instruction.
        {.name = "REP #$30 from 8-bit native widths gives row 1", .row = 2, .code = {0xC2, 0x30},
         .after = {.row = 1}, .cycles = kImmediate},
        {.name = "REP #$20 in row 2 with E clear gives row 3", .row = 2, .code = {0xC2, 0x20}, .after = {.row = 3},
         .cycles = kImmediate},
        {.name = "REP #$C3 unpacks P again and keeps the row", .row = 1,
         .before = {.p = kFlagN | kFlagV | kFlagZ | kFlagC | kFlagI}, .code = {0xC2, 0xC3},
         .after = {.p = kFlagI}, .cycles = kImmediate},
        {.name = "REP #$30 in emulation mode keeps row 2 and clears the M and X bytes", .row = 2,
         .before = {.x = 0x0012, .e = 1}, .code = {0xC2, 0x30}, .cycles = kImmediate, .check = widthBytesCleared},
        {.name = "REP #$30 in emulation mode, then CLC and XCE give row 1", .row = 2,
         .before = {.p = kFlagC, .e = 1}, .code = {0xC2, 0x30, 0x18, 0xFB},
         .after = {.p = kFlagC, .row = 1, .e = 0}, .cycles = kImmediate + 2 * kOne, .steps = 3},
        {.name = "SEP #$10 with 16-bit A gives row 3 and clears XH and YH", .row = 1,
         .before = {.x = 0x1234, .y = 0x5678}, .code = {0xE2, 0x10}, .after = {.x = 0x0034, .y = 0x0078, .row = 3},
         .cycles = kImmediate},
        {.name = "SEP #$10 with 8-bit A gives row 2", .row = 0, .before = {.x = 0x1234, .y = 0x5678},
         .code = {0xE2, 0x10}, .after = {.x = 0x0034, .y = 0x0078, .row = 2}, .cycles = kImmediate},
        {.name = "SEP #$20 with 16-bit index keeps XH and YH", .row = 1, .before = {.x = 0x1234, .y = 0x5678},
         .code = {0xE2, 0x20}, .after = {.row = 0}, .cycles = kImmediate},
        {.name = "SEP #$00 in emulation mode clears XH and YH", .row = 2, .before = {.x = 0x1234, .y = 0x5678, .e = 1},
         .code = {0xE2, 0x00}, .after = {.x = 0x0034, .y = 0x0078}, .cycles = kImmediate},
        {.name = "SEP #$C0 sets N and V and keeps the row", .row = 1, .before = {.x = 0x1234, .p = kFlagC},
         .code = {0xE2, 0xC0}, .after = {.p = kFlagN | kFlagV | kFlagC}, .cycles = kImmediate},

        // XCE both ways.
        {.name = "XCE with C 1 from row 1: emulation, S in page 1, XH and YH cleared", .row = 1,
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x1FF0, .p = kFlagC}, .code = {0xFB},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x01F0, .p = 0, .row = 2, .e = 1}, .cycles = kOne},
        {.name = "XCE with C 0 from emulation mode: the row of the M and X bytes", .row = 2,
         .before = {.x = 0x0034, .s = 0x01F0, .p = 0, .e = 1}, .code = {0xFB}, .after = {.p = kFlagC, .e = 0},
         .cycles = kOne},
        {.name = "XCE staying native with X set clears XH and YH", .row = 3,
         .before = {.x = 0x1234, .y = 0x5678, .p = kFlagN}, .code = {0xFB}, .after = {.x = 0x0034, .y = 0x0078},
         .cycles = kOne},
        {.name = "XCE staying native with 16-bit index keeps XH", .row = 0, .before = {.x = 0x1234}, .code = {0xFB},
         .cycles = kOne},

        // PLP: the pulled byte's M and X, then the high bytes of 8-bit index registers.
        {.name = "PLP of $00 in native mode gives row 1", .row = 2, .before = {.x = 0x0034, .s = 0x01F0, .p = kFlagC},
         .code = {0x28}, .memory = {{0x0001F1, 0x00}}, .after = {.s = 0x01F1, .p = 0, .row = 1},
         .cycles = kStackCode + kLowStack + 2 * kStackIo},
        {.name = "PLP of $00 in emulation mode keeps row 2, clears XH and YH and the M and X bytes", .row = 2,
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FF, .p = kFlagN, .e = 1}, .code = {0x28},
         .memory = {{0x000200, 0x00}}, .after = {.x = 0x0034, .y = 0x0078, .s = 0x0100, .p = 0},
         .cycles = kStackCode + kLowStack + 2 * kStackIo, .check = widthBytesCleared},
        {.name = "PLP of $10 from row 1 gives row 3 and clears XH and YH", .row = 1,
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x0FFF}, .code = {0x28}, .memory = {{0x001000, 0x10}},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x1000, .row = 3}, .cycles = kStackCode + kHighStack + 2 * kStackIo},
        {.name = "PLP of $FF in native mode: every flag, row 2", .row = 1, .before = {.s = 0x01F0}, .code = {0x28},
         .memory = {{0x0001F1, 0xFF}}, .after = {.s = 0x01F1, .p = 0xCF, .row = 2},
         .cycles = kStackCode + kLowStack + 2 * kStackIo},
    });
}

}  // namespace
}  // namespace KMRD::test
