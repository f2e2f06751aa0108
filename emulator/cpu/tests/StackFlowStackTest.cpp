// Stack, transfer, flag and mode instructions: one table row per behaviour that matters, plus the
// cases a single step cannot show (the P cache after REP/SEP, WDM, WAI and STP).

#include "emulator/cpu/tests/CpuHarness.h"

// Table rows name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

// Fixture for the stack, transfer, flag and mode tests: each test starts from the harness setup
// and then routes these opcodes to their handlers; tests that need loads and stores install more
// on top.
class StackTransferFlags : public CpuHarness {
protected:
    void SetUp() override {
        // The base setup runs first, so the install below is the last write to these 47 dispatch
        // entries.
        CpuHarness::SetUp();
        // Each pair sends one opcode to its handler. WDM ($42) and NOP ($EA) are both here because
        // the WDM row and test run the byte after WDM as its own instruction.
        install({
            {0x08, &CPU::do08}, {0x0B, &CPU::do0B}, {0x18, &CPU::do18}, {0x1B, &CPU::do1B}, {0x28, &CPU::do28},
            {0x2B, &CPU::do2B}, {0x38, &CPU::do38}, {0x3B, &CPU::do3B}, {0x42, &CPU::do42}, {0x48, &CPU::do48},
            {0x4B, &CPU::do4B}, {0x58, &CPU::do58}, {0x5A, &CPU::do5A}, {0x5B, &CPU::do5B}, {0x62, &CPU::do62},
            {0x68, &CPU::do68}, {0x78, &CPU::do78}, {0x7A, &CPU::do7A}, {0x7B, &CPU::do7B}, {0x88, &CPU::do88},
            {0x8A, &CPU::do8A}, {0x8B, &CPU::do8B}, {0x98, &CPU::do98}, {0x9A, &CPU::do9A}, {0x9B, &CPU::do9B},
            {0xA8, &CPU::doA8}, {0xAA, &CPU::doAA}, {0xAB, &CPU::doAB}, {0xB8, &CPU::doB8}, {0xBA, &CPU::doBA},
            {0xBB, &CPU::doBB}, {0xC2, &CPU::doC2}, {0xC8, &CPU::doC8}, {0xCA, &CPU::doCA}, {0xCB, &CPU::doCB},
            {0xD4, &CPU::doD4}, {0xD8, &CPU::doD8}, {0xDA, &CPU::doDA}, {0xDB, &CPU::doDB}, {0xE2, &CPU::doE2},
            {0xE8, &CPU::doE8}, {0xEA, &CPU::doEA}, {0xEB, &CPU::doEB}, {0xF4, &CPU::doF4}, {0xF8, &CPU::doF8},
            {0xFA, &CPU::doFA}, {0xFB, &CPU::doFB},
        });
    }
};

// Pushes write the high byte first and then take one IO; pulls take two IO. In emulation mode S is
// put back into page 1 after the move, but the byte is still read at the full 16-bit address: PLA
// at S=$01FF reads $0200 and leaves S=$0100. Pulling P with X set, or any pull in emulation mode,
// clears the index high bytes. In emulation mode the pulled $C3 becomes $F3 because bits 4 and 5
// are forced.
TEST_F(StackTransferFlags, PushesAndPulls) {
    // Registers left out of .after are expected to keep their .before values, as the PLP $00 row
    // shows by naming only S and P.
    runCases({
        // The stack page costs 1536 here, so its charges are told apart from the opcode fetch's.
        {.name = "PHA 16-bit: high byte first, one IO after the writes",
         .before = {.a = 0x1234, .s = 0x1FFF},
         .code = {0x48},
         .times = {{0x001000, 1536}},
         .after = {.s = 0x1FFD},
         .expectMemory = {{0x001FFF, 0x12}, {0x001FFE, 0x34}},
         .cycles = kAcc + 2 * 1536 + kIo},
        {.name = "PHA 8-bit pushes only the low byte",
         .before = {.a = 0x1234, .s = 0x01FF, .p = kM8},
         .code = {0x48},
         .after = {.s = 0x01FE},
         .expectMemory = {{0x0001FF, 0x34}},
         .cycles = kAcc + kAcc + kIo},
        {.name = "PHA emulation at S=$0100 puts S back into page 1",
         .before = {.a = 0x00AB, .s = 0x0100, .e = 1},
         .code = {0x48},
         .after = {.s = 0x01FF},
         .expectMemory = {{0x000100, 0xAB}},
         .cycles = kAcc + kAcc + kIo},
        {.name = "PHX 8-bit index", .before = {.x = 0x0042, .s = 0x01FF, .p = kX8}, .code = {0xDA},
         .after = {.s = 0x01FE}, .expectMemory = {{0x0001FF, 0x42}}, .cycles = kAcc + kAcc + kIo},
        {.name = "PHY 16-bit index", .before = {.y = 0xBEEF, .s = 0x01FF}, .code = {0x5A},
         .after = {.s = 0x01FD}, .expectMemory = {{0x0001FF, 0xBE}, {0x0001FE, 0xEF}}, .cycles = kAcc + 2 * kAcc + kIo},
        {.name = "PHB", .before = {.s = 0x01FF, .dbr = 0x7F}, .code = {0x8B}, .after = {.s = 0x01FE},
         .expectMemory = {{0x0001FF, 0x7F}}, .cycles = kAcc + kAcc + kIo},
        {.name = "PHK pushes the program bank", .before = {.s = 0x01FF, .pc = 0x7E8000}, .code = {0x4B},
         .after = {.s = 0x01FE}, .expectMemory = {{0x0001FF, 0x7E}}, .cycles = kAcc + kAcc + kIo},
        {.name = "PHP in emulation mode has bits 4 and 5 set", .before = {.s = 0x01FF, .p = 0x01, .e = 1},
         .code = {0x08}, .after = {.s = 0x01FE}, .expectMemory = {{0x0001FF, 0x31}}, .cycles = kAcc + kAcc + kIo},
        {.name = "PHD always 16 bits", .before = {.d = 0x2100, .s = 0x01FF, .e = 1}, .code = {0x0B},
         .after = {.s = 0x01FD}, .expectMemory = {{0x0001FF, 0x21}, {0x0001FE, 0x00}}, .cycles = kAcc + 2 * kAcc + kIo},
        {.name = "PLA emulation at S=$01FF reads $0200 and leaves S=$0100",
         .before = {.a = 0x1200, .s = 0x01FF, .p = 0x34, .e = 1},
         .code = {0x68},
         .memory = {{0x000200, 0x80}},
         .after = {.a = 0x1280, .s = 0x0100, .p = 0xB4},
         .cycles = kAcc + kAcc + 2 * kIo},
        {.name = "PLA 16-bit zero sets Z",
         .before = {.a = 0xFFFF, .s = 0x1FFD, .p = kFlagN},
         .code = {0x68},
         .memory = {{0x001FFE, 0x00}, {0x001FFF, 0x00}},
         .after = {.a = 0x0000, .s = 0x1FFF, .p = kFlagZ},
         .cycles = kAcc + 2 * kAcc + 2 * kIo},
        {.name = "PLX 8-bit keeps the high byte", .before = {.x = 0x1234, .s = 0x01FE, .p = kX8}, .code = {0xFA},
         .memory = {{0x0001FF, 0x00}}, .after = {.x = 0x1200, .s = 0x01FF, .p = kX8 | kFlagZ},
         .cycles = kAcc + kAcc + 2 * kIo},
        {.name = "PLY 16-bit", .before = {.s = 0x01FD}, .code = {0x7A},
         .memory = {{0x0001FE, 0x34}, {0x0001FF, 0x92}}, .after = {.y = 0x9234, .s = 0x01FF, .p = kFlagN},
         .cycles = kAcc + 2 * kAcc + 2 * kIo},
        {.name = "PLB", .before = {.s = 0x01FE}, .code = {0xAB}, .memory = {{0x0001FF, 0x7E}},
         .after = {.s = 0x01FF, .dbr = 0x7E}, .cycles = kAcc + kAcc + 2 * kIo},
        {.name = "PLD emulation crossing $01FF", .before = {.s = 0x01FE, .e = 1}, .code = {0x2B},
         .memory = {{0x0001FF, 0x00}, {0x000200, 0x80}}, .after = {.d = 0x8000, .s = 0x0100, .p = 0x30 | kFlagN},
         .cycles = kAcc + 2 * kAcc + 2 * kIo},
        {.name = "PLP native pulling $10 clears the index high bytes",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FE, .p = kFlagN},
         .code = {0x28},
         .memory = {{0x0001FF, 0x10}},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x01FF, .p = 0x10},
         .cycles = kAcc + kAcc + 2 * kIo},
        {.name = "PLP native pulling $00 keeps them",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FE, .p = kAll8},
         .code = {0x28},
         .memory = {{0x0001FF, 0x00}},
         .after = {.s = 0x01FF, .p = 0x00},
         .cycles = kAcc + kAcc + 2 * kIo},
        {.name = "PLP emulation pulling $C3 clears them too",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FE, .e = 1},
         .code = {0x28},
         .memory = {{0x0001FF, 0xC3}},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x01FF, .p = 0xF3},
         .cycles = kAcc + kAcc + 2 * kIo},
    });
}

// PER pushes the address after its three bytes plus the offset, in 16 bits. $8003+$0010 gives
// $8013. $8003+$8000 gives $10003, which keeps $0003. PEI adds an IO only when D's low byte is
// nonzero, which is why the $FF00 row has no kIo.
TEST_F(StackTransferFlags, PushesWithoutRegisterSource) {
    runCases({
        {.name = "PEA", .before = {.s = 0x01FF}, .code = {0xF4, 0x34, 0x12}, .after = {.s = 0x01FD},
         .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0x34}}, .cycles = kAcc + 2 * kAcc + 2 * kAcc},
        {.name = "PER at $00:8000 with $0010 pushes $8013",
         .before = {.s = 0x1FFF, .pc = 0x008000},
         .code = {0x62, 0x10, 0x00},
         .after = {.s = 0x1FFD},
         .expectMemory = {{0x001FFF, 0x80}, {0x001FFE, 0x13}},
         .cycles = kAcc + kIo + 2 * kAcc + 2 * kAcc},
        {.name = "PER backwards wraps in 16 bits",
         .before = {.s = 0x1FFF, .pc = 0x008000},
         .code = {0x62, 0x00, 0x80},
         .after = {.s = 0x1FFD},
         .expectMemory = {{0x001FFF, 0x00}, {0x001FFE, 0x03}},
         .cycles = kAcc + kIo + 2 * kAcc + 2 * kAcc},
        // D = $FFF0 + $20 wraps to $0010 in bank 0; the pointer's page costs 1536, D's low byte
        // adds the direct-page penalty, and d is latched.
        {.name = "PEI D=$FFF0 d=$20 reads the pointer at $00:0010",
         .before = {.d = 0xFFF0, .s = 0x1FFF},
         .code = {0xD4, 0x20},
         .memory = {{0x000010, 0xCD}, {0x000011, 0xAB}},
         .times = {{0x000000, 1536}},
         .after = {.s = 0x1FFD, .openBus = 0x20},
         .expectMemory = {{0x001FFF, 0xAB}, {0x001FFE, 0xCD}},
         .cycles = kAcc + kAcc + 2 * 1536 + 2 * kAcc + kIo},
        // $01:0000 is left unmapped so its byte (the latched d) differs from $00:0000's.
        {.name = "PEI pointer at $00:FFFF takes its high byte from $01:0000",
         .before = {.d = 0xFF00, .s = 0x1FFF},
         .code = {0xD4, 0xFF},
         .memory = {{0x00FFFF, 0x11}, {0x000000, 0x99}},
         .unmapped = {0x010000},
         .after = {.s = 0x1FFD, .openBus = 0xFF},
         .expectMemory = {{0x001FFF, 0xFF}, {0x001FFE, 0x11}},
         .cycles = kAcc + kAcc + 2 * kAcc + 2 * kAcc},
    });
}

// An 8-bit destination keeps its high byte and sets N and Z from the low byte: TAX with X=$3456
// and A=$1200 gives $3400 with Z set. TCS, TSC, TDC and TCD move all 16 bits whatever the width
// flags, and TCS in emulation mode skips the page-1 rule.
TEST_F(StackTransferFlags, Transfers) {
    runCases({
        {.name = "TAX 16-bit", .before = {.a = 0x8001, .x = 0x1111}, .code = {0xAA}, .after = {.x = 0x8001, .p = kFlagN},
         .cycles = kAcc + kIo},
        {.name = "TAX 8-bit index keeps X high", .before = {.a = 0x1200, .x = 0x3456, .p = kX8}, .code = {0xAA},
         .after = {.x = 0x3400, .p = kX8 | kFlagZ}, .cycles = kAcc + kIo},
        {.name = "TAY", .before = {.a = 0x0042}, .code = {0xA8}, .after = {.y = 0x0042}, .cycles = kAcc + kIo},
        {.name = "TXY", .before = {.x = 0x0000, .y = 0x5555}, .code = {0x9B}, .after = {.y = 0x0000, .p = kFlagZ},
         .cycles = kAcc + kIo},
        {.name = "TYX 8-bit", .before = {.x = 0x0000, .y = 0x00F0, .p = kX8}, .code = {0xBB},
         .after = {.x = 0x00F0, .p = kX8 | kFlagN}, .cycles = kAcc + kIo},
        {.name = "TXA 8-bit A keeps B", .before = {.a = 0xAB00, .x = 0x1280, .p = kM8}, .code = {0x8A},
         .after = {.a = 0xAB80, .p = kM8 | kFlagN}, .cycles = kAcc + kIo},
        {.name = "TYA 16-bit", .before = {.a = 0xAB00, .y = 0x1234}, .code = {0x98}, .after = {.a = 0x1234},
         .cycles = kAcc + kIo},
        {.name = "TSX 8-bit", .before = {.x = 0x1200, .s = 0x01F0, .p = kX8}, .code = {0xBA},
         .after = {.x = 0x12F0, .p = kX8 | kFlagN}, .cycles = kAcc + kIo},
        {.name = "TXS native with X set copies only the low byte",
         .before = {.x = 0x0034, .s = 0x1FFF, .p = kX8},
         .code = {0x9A},
         .after = {.s = 0x1F34},
         .cycles = kAcc + kIo},
        {.name = "TXS native 16-bit", .before = {.x = 0x1234, .s = 0x1FFF}, .code = {0x9A}, .after = {.s = 0x1234},
         .cycles = kAcc + kIo},
        {.name = "TCS emulation: S=$1234, no page-1 rule", .before = {.a = 0x1234, .s = 0x01FF, .e = 1},
         .code = {0x1B}, .after = {.s = 0x1234}, .cycles = kAcc + kIo},
        {.name = "TSC 16 bits in emulation mode", .before = {.a = 0x0000, .s = 0x01FF, .e = 1}, .code = {0x3B},
         .after = {.a = 0x01FF}, .cycles = kAcc + kIo},
        {.name = "TDC", .before = {.a = 0x1111, .d = 0x8000, .p = kM8}, .code = {0x7B},
         .after = {.a = 0x8000, .p = kM8 | kFlagN}, .cycles = kAcc + kIo},
        {.name = "TCD", .before = {.a = 0x0000, .d = 0x1234}, .code = {0x5B}, .after = {.d = 0x0000, .p = kFlagZ},
         .cycles = kAcc + kIo},
        {.name = "XBA $00FF gives $FF00 Z=1 N=0", .before = {.a = 0x00FF, .p = kFlagN}, .code = {0xEB},
         .after = {.a = 0xFF00, .p = kFlagZ}, .cycles = kAcc + 2 * kIo},
        {.name = "XBA flags from the new low byte", .before = {.a = 0x8001}, .code = {0xEB},
         .after = {.a = 0x0180, .p = kFlagN}, .cycles = kAcc + 2 * kIo},
        {.name = "DEX 8-bit X=$1200 gives $12FF N=1", .before = {.x = 0x1200, .p = kX8}, .code = {0xCA},
         .after = {.x = 0x12FF, .p = kX8 | kFlagN}, .cycles = kAcc + kIo},
        {.name = "INX 16-bit wraps", .before = {.x = 0xFFFF}, .code = {0xE8}, .after = {.x = 0x0000, .p = kFlagZ},
         .cycles = kAcc + kIo},
        {.name = "INY 8-bit wraps in the low byte", .before = {.y = 0x34FF, .p = kX8}, .code = {0xC8},
         .after = {.y = 0x3400, .p = kX8 | kFlagZ}, .cycles = kAcc + kIo},
        {.name = "DEY 16-bit", .before = {.y = 0x0000}, .code = {0x88}, .after = {.y = 0xFFFF, .p = kFlagN},
         .cycles = kAcc + kIo},
    });
}

// XCE swaps C and E. Going from emulation to native puts the old E=1 into C, giving P=$31, and
// keeps M and X set. Going from native to emulation sets M and X, moves S to $01xx and clears the
// index high bytes: X=$C13F becomes $003F. REP never clears the high bytes, while SEP does so
// whenever X ends up set or E is 1.
TEST_F(StackTransferFlags, FlagsAndModes) {
    runCases({
        {.name = "CLC", .before = {.p = kFlagC}, .code = {0x18}, .after = {.p = 0}, .cycles = kAcc + kIo},
        {.name = "SEC", .code = {0x38}, .after = {.p = kFlagC}, .cycles = kAcc + kIo},
        {.name = "CLI", .before = {.p = kFlagI}, .code = {0x58}, .after = {.p = 0}, .cycles = kAcc + kIo},
        {.name = "SEI", .code = {0x78}, .after = {.p = kFlagI}, .cycles = kAcc + kIo},
        {.name = "CLD", .before = {.p = kFlagD}, .code = {0xD8}, .after = {.p = 0}, .cycles = kAcc + kIo},
        {.name = "SED", .code = {0xF8}, .after = {.p = kFlagD}, .cycles = kAcc + kIo},
        {.name = "clear overflow", .before = {.p = kFlagV | kFlagN}, .code = {0xB8}, .after = {.p = kFlagN},
         .cycles = kAcc + kIo},
        {.name = "REP #$20 makes A 16-bit without touching B", .before = {.a = 0x1234, .p = kM8},
         .code = {0xC2, 0x20}, .after = {.p = 0}, .cycles = kAcc + kAcc + kIo},
        {.name = "REP #$01 slow path", .before = {.p = kFlagC | kM8}, .code = {0xC2, 0x01}, .after = {.p = kM8},
         .cycles = kAcc + kAcc + kIo},
        {.name = "REP #$30 never clears the index high bytes", .before = {.x = 0x0012, .p = kAll8},
         .code = {0xC2, 0x30}, .after = {.p = 0}, .cycles = kAcc + kAcc + kIo},
        {.name = "SEP #$10 clears the index high bytes", .before = {.x = 0x1234, .y = 0x5678}, .code = {0xE2, 0x10},
         .after = {.x = 0x0034, .y = 0x0078, .p = kX8}, .cycles = kAcc + kAcc + kIo},
        {.name = "SEP #$20 with X set clears them too", .before = {.x = 0x1234, .y = 0x5678, .p = kX8},
         .code = {0xE2, 0x20}, .after = {.x = 0x0034, .y = 0x0078, .p = kAll8}, .cycles = kAcc + kAcc + kIo},
        {.name = "SEP #$00 in emulation mode clears them", .before = {.x = 0x1234, .y = 0x5678, .e = 1},
         .code = {0xE2, 0x00}, .after = {.x = 0x0034, .y = 0x0078}, .cycles = kAcc + kAcc + kIo},
        {.name = "SEP #$C3 slow path", .before = {.x = 0x1234}, .code = {0xE2, 0xC3},
         .after = {.p = 0xC3}, .cycles = kAcc + kAcc + kIo},
        {.name = "XCE emulation to native with X still set clears the index high bytes",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01F0, .p = 0x30, .e = 1},
         .code = {0xFB},
         .after = {.x = 0x0034, .y = 0x0078, .p = 0x31, .e = 0},
         .cycles = kAcc + kIo},
        {.name = "XCE native to emulation sets M and X, S=$01xx and clears the index high bytes",
         .before = {.x = 0xC13F, .y = 0x8001, .s = 0x1F80, .p = kFlagC},
         .code = {0xFB},
         .after = {.x = 0x003F, .y = 0x0001, .s = 0x0180, .p = 0x30, .e = 1},
         .cycles = kAcc + kIo},
        {.name = "XCE native to native", .before = {.x = 0x1234, .s = 0x1F80}, .code = {0xFB},
         .cycles = kAcc + kIo},
        {.name = "NOP", .code = {0xEA}, .cycles = kAcc + kIo},
        {.name = "WDM is one byte", .code = {0x42, 0xEA}, .after = {.pc = 0x7E8001}, .cycles = kAcc + kIo},
    });
}

// The fast path leaves P to be packed later; the slow path stores a fresh P cache.
TEST_F(StackTransferFlags, RepSepFastAndSlowPathsAndTheEmulationModeFlagBytes) {
    // From native P=$21, REP #$01 takes the slow path. It clears only C and stores the packed
    // result $20 at once, so pStale reads 0.
    sys->programCounter = 0x7E8000;
    poke(0x7E8000, 0xC2);
    poke(0x7E8001, 0x01);
    sys->flagE = 0;
    // setP writes the flag fields and the cache together, so the step starts from a consistent P.
    sys->setP(0x21);
    sys->step();
    EXPECT_EQ(sys->pStale, 0);
    EXPECT_EQ(sys->pCache, 0x20);
    EXPECT_EQ(sys->flagC, 0);

    // SEP #$30 takes the fast path. It marks P stale instead of packing it, and getP then packs
    // $20|$30 = $30.
    poke(0x7E8002, 0xE2);
    poke(0x7E8003, 0x30);
    sys->step();
    EXPECT_EQ(sys->pStale, 1);
    EXPECT_EQ(sys->getP(), 0x30);

    // REP #$30 in emulation mode clears the M and X bytes; the widths stay 8-bit until XCE.
    poke(0x7E8004, 0xC2);
    // At this point C is clear: REP #$01 cleared it and SEP #$30 left it alone. So the XCE below
    // leaves emulation mode.
    poke(0x7E8005, 0x30);
    poke(0x7E8006, 0xFB);  // XCE with C clear: back to native
    // E is set by hand rather than through XCE, so the index registers are left as they are and
    // only the mode changes before REP runs.
    sys->flagE = 1;
    // In emulation mode REP #$30 clears the flagM and flagX bytes, yet accumulatorIs8 and indexIs8
    // still report 8 bits because E forces them.
    sys->step();
    EXPECT_EQ(sys->flagM, 0);
    EXPECT_EQ(sys->flagX, 0);
    EXPECT_TRUE(sys->accumulatorIs8());
    EXPECT_TRUE(sys->indexIs8());
    // XCE with C clear gives E=0. With M and X already clear, both widths become 16-bit at that
    // moment.
    sys->step();
    EXPECT_EQ(sys->flagE, 0);
    EXPECT_FALSE(sys->accumulatorIs8());
    EXPECT_FALSE(sys->indexIs8());
}

// With the accelerator fitted, widthMode follows every change of E, M and X. The test expects 2 in
// emulation mode and 1 once native with M and X clear.
TEST_F(StackTransferFlags, WidthModeBytesFollowWithTheAccelerator) {
    System::s_load.acceleratorFitted = 1;
    sys->programCounter = 0x7E8000;
    const uint8_t program[] = {0xFB, 0xC2, 0x31, 0xFB};  // XCE (to emulation), REP #$31, XCE (to native)
    for (uint32_t i = 0; i < sizeof program; ++i) poke(0x7E8000 + i, program[i]);
    sys->flagE = 0;
    sys->setP(0x01);
    // flagE and P were written directly, so widthMode is brought in line with them before the
    // first step.
    sys->updateWidthMode();
    // XCE with C=1 enters emulation mode and leaves C=0.
    sys->step();
    EXPECT_EQ(sys->flagE, 1);
    EXPECT_EQ(sys->accumulator16, 0);
    EXPECT_EQ(sys->widthMode, 2);
    sys->step();  // slow path: setP recomputes, E still set
    EXPECT_EQ(sys->widthMode, 2);
    sys->step();  // C was cleared, so back to native with 16-bit registers
    EXPECT_EQ(sys->flagE, 0);
    EXPECT_EQ(sys->widthMode, 1);
}

// After XCE into emulation mode the indexed modes see only the 8-bit index; the way back to
// native mode keeps the high bytes zero.
TEST_F(StackTransferFlags, IndexedModesAfterXceUseTheEightBitIndex) {
    // The load and store handlers supply STA $0200, and the install on the next line adds the two
    // indexed loads.
    installLoadStoreHandlers();
    install({{0xB1, &CPU::doB1}, {0xBD, &CPU::doBD}});
    const uint8_t program[] = {
        0x38, 0xFB,        // SEC, XCE: into emulation mode
        0xBD, 0x00, 0x10,  // LDA $1000,X
        0x8D, 0x00, 0x02,  // STA $0200
        0xB1, 0x10,        // LDA ($10),Y
        0x18, 0xFB,        // CLC, XCE: back to native mode
    };
    for (uint32_t i = 0; i < sizeof program; ++i) poke(0x7E8000 + i, program[i]);
    // The decoy bytes sit where a 16-bit index would land. $1000+$C13F gives $D13F, so reading $A5
    // instead of $5A means X kept its high byte.
    poke(0x00103F, 0x5A);
    poke(0x00D13F, 0xA5);
    // The pointer at $00:0010 is $0300. With Y=$01 it reaches $0301 ($77); with Y=$8001 it would
    // reach $8301 ($88).
    poke(0x000010, 0x00);
    poke(0x000011, 0x03);
    poke(0x000301, 0x77);
    poke(0x008301, 0x88);
    CpuRegisters r;
    // These are the same X, Y and S as the XCE row in FlagsAndModes. After SEC and XCE they become
    // X=$003F, Y=$0001 and S=$0180.
    r.x = 0xC13F;
    r.y = 0x8001;
    r.s = 0x1F80;
    setRegisters(*sys, r);
    // The four steps are SEC, XCE, LDA $1000,X and STA $0200. The stored byte shows which address
    // the load used.
    for (int i = 0; i < 4; ++i) sys->step();
    EXPECT_EQ(peek(0x000200), 0x5A) << "LDA $1000,X must read $00:103F";
    sys->step();
    EXPECT_EQ(sys->a & 0xFF, 0x77) << "LDA ($10),Y must index by $01";
    sys->step();
    // CLC then XCE returns to native mode. flagX stays set and nothing restores the high bytes, so
    // X and Y keep the values they had in emulation mode.
    sys->step();
    EXPECT_EQ(sys->flagE, 0);
    EXPECT_EQ(sys->flagX, 1);
    EXPECT_EQ(sys->x, 0x003F);
    EXPECT_EQ(sys->y, 0x0001);
}

// WDM uses only its own byte, so the NOP after it is fetched and run by the next step. Each of the
// two steps costs one opcode fetch plus one IO.
TEST_F(StackTransferFlags, WdmRunsTheNextByteAsAnOpcode) {
    sys->programCounter = 0x7E8000;
    poke(0x7E8000, 0x42);
    poke(0x7E8001, 0xEA);
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x7E8001u);
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x7E8002u);
    EXPECT_EQ(sys->cycles, 2 * (kAcc + kIo));
}

// WAI and STP stay on their opcode; each later step pays only the opcode fetch.
TEST_F(StackTransferFlags, WaiAndStpKeepTheProgramAddressOnThemselves) {
    // Each opcode runs on a freshly set up System, so the cycles and halt flags left by WAI cannot
    // leak into the STP pass.
    for (const uint8_t opcode : {uint8_t(0xCB), uint8_t(0xDB)}) {
        SCOPED_TRACE(opcode == 0xCB ? "WAI" : "STP");
        SetUp();
        poke(0x7E8000, opcode);
        // The code page costs 1536, so a cycle total of i*1536 shows that each step paid only the
        // opcode fetch, with no IO and no operand read.
        sys->pages.accessTime[pageIndex(0x7E8000)] = 1536;
        sys->programCounter = 0x7E8000;
        for (int i = 1; i <= 5; ++i) {
            sys->step();
            EXPECT_EQ(sys->programCounter, 0x7E8000u) << "step " << i;
            EXPECT_EQ(sys->cycles, i * 1536) << "step " << i;
        }
        // Only WAI sets waitHalted, and halted stays 0 for both opcodes. Repeated steps keep the
        // program address on the opcode.
        EXPECT_EQ(sys->waitHalted, opcode == 0xCB ? 1 : 0);
        EXPECT_EQ(sys->halted, 0);
    }
}

}  // namespace
}  // namespace KMRD::test
