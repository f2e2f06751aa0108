// Control-flow instructions and block moves: table rows for single steps, and multi-step checks
// for the branch-skip flag, subroutine round trips and whole block moves.

#include "emulator/cpu/ControlFlowBranches.h"
#include "emulator/cpu/tests/CpuHarness.h"

// Table rows name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace KMRD::test {
namespace {

// A CpuHarness whose setup also installs the handlers for the opcodes these tests run: the
// conditional branches, BRA and BRL, the JMP, JML, JSR and JSL forms, RTS, RTL, RTI, BRK, COP,
// MVN, MVP and NOP.
class ControlFlow : public CpuHarness {
protected:
    // Base setup runs first, then the handler table. Several tests call SetUp again for each row,
    // so every row repeats both steps.
    void SetUp() override {
        CpuHarness::SetUp();
        // Opcode and handler pairs. The step dispatches through whichever of these is installed
        // for the opcode it fetches.
        install({
            {0x10, &CPU::do10}, {0x30, &CPU::do30}, {0x50, &CPU::do50}, {0x70, &CPU::do70}, {0x90, &CPU::do90},
            {0xB0, &CPU::doB0}, {0xD0, &CPU::doD0}, {0xF0, &CPU::doF0}, {0x80, &CPU::do80}, {0x82, &CPU::do82},
            {0x4C, &CPU::do4C}, {0x6C, &CPU::do6C}, {0x7C, &CPU::do7C}, {0x5C, &CPU::do5C}, {0xDC, &CPU::doDC},
            {0x20, &CPU::do20}, {0xFC, &CPU::doFC}, {0x22, &CPU::do22}, {0x60, &CPU::do60}, {0x6B, &CPU::do6B},
            {0x40, &CPU::do40}, {0x00, &CPU::do00}, {0x02, &CPU::do02}, {0x54, &CPU::do54}, {0x44, &CPU::do44},
            {0xEA, &CPU::doEA},
        });
    }
};

// Branch timing in these rows: kAcc for the opcode, kAcc for the displacement, and one kIo only
// when the branch is taken. BRL charges kAcc, kIo and two operand kAcc whether or not it goes
// anywhere, since it always branches.
TEST_F(ControlFlow, Branches) {
    // The target is the address past the displacement plus the signed byte. For example, $00:8002
    // - 2 = $00:8000 and $00:8002 - 5 = $00:7FFD. At $12:FFFE the address past the displacement is
    // $13:0000, so +$10 lands at $13:0010. At $7E:0000, $7E:0002 - 128 wraps to $7E:FF82 inside
    // the bank. BRL adds its word in 16 bits: $05:FFF3 + $0020 wraps to $05:0013.
    runCases({
        {.name = "BNE to itself, Z clear: taken, a + i", .before = {.pc = 0x008000}, .code = {0xD0, 0xFE},
         .after = {.pc = 0x008000}, .cycles = kAcc + kAcc + kIo},
        {.name = "BNE to itself, Z set: not taken, a", .before = {.pc = 0x008000, .p = kFlagZ}, .code = {0xD0, 0xFE},
         .after = {.pc = 0x008002}, .cycles = kAcc + kAcc},
        {.name = "branch at $12:FFFE +$10 lands in bank $13", .before = {.pc = 0x12FFFE}, .code = {0x10, 0x10},
         .after = {.pc = 0x130010}, .cycles = kAcc + kAcc + kIo},
        {.name = "backward branch wraps inside the bank", .before = {.pc = 0x7E0000}, .code = {0x80, 0x80},
         .after = {.pc = 0x7EFF82}, .cycles = kAcc + kAcc + kIo},
        {.name = "page crossing costs nothing in emulation mode", .before = {.pc = 0x0080F0, .e = 1},
         .code = {0x80, 0x20}, .after = {.pc = 0x008112}, .cycles = kAcc + kAcc + kIo},
        {.name = "BPL taken", .before = {.pc = 0x008000}, .code = {0x10, 0x05}, .after = {.pc = 0x008007},
         .cycles = kAcc + kAcc + kIo},
        {.name = "BPL not taken", .before = {.pc = 0x008000, .p = kFlagN}, .code = {0x10, 0x05},
         .cycles = kAcc + kAcc},
        {.name = "BMI taken", .before = {.pc = 0x008000, .p = kFlagN}, .code = {0x30, 0x05},
         .after = {.pc = 0x008007}, .cycles = kAcc + kAcc + kIo},
        {.name = "BVC not taken", .before = {.pc = 0x008000, .p = kFlagV}, .code = {0x50, 0x05}, .cycles = kAcc + kAcc},
        {.name = "BVS taken", .before = {.pc = 0x008000, .p = kFlagV}, .code = {0x70, 0x05},
         .after = {.pc = 0x008007}, .cycles = kAcc + kAcc + kIo},
        {.name = "BCC taken", .before = {.pc = 0x008000}, .code = {0x90, 0xFB}, .after = {.pc = 0x007FFD},
         .cycles = kAcc + kAcc + kIo},
        {.name = "BCS not taken", .before = {.pc = 0x008000}, .code = {0xB0, 0x05}, .cycles = kAcc + kAcc},
        {.name = "BEQ taken", .before = {.pc = 0x008000, .p = kFlagZ}, .code = {0xF0, 0x05},
         .after = {.pc = 0x008007}, .cycles = kAcc + kAcc + kIo},
        {.name = "BRL wraps in the bank", .before = {.pc = 0x05FFF0}, .code = {0x82, 0x20, 0x00},
         .after = {.pc = 0x050013}, .cycles = kAcc + kIo + 2 * kAcc},
        {.name = "BRL backwards", .before = {.pc = 0x058000}, .code = {0x82, 0xFD, 0xFF},
         .after = {.pc = 0x058000}, .cycles = kAcc + kIo + 2 * kAcc},
    });
}

// Branches whose displacement byte is the last of a bank: the target lies in the bank of the word
// advanced past it, as BRA and the general path place it. Each row runs through the step (the in-line
// path for BNE) and again through the general path.
TEST_F(ControlFlow, BranchesAtABankEnd) {
    // One branch placed at pc, with its opcode (BNE or BRA), displacement byte and the P value
    // loaded before it, and the PC expected afterwards.
    struct Row {
        const char* name;
        uint32_t pc;
        uint8_t opcode, displacement, p;
        uint32_t expectedPc;
    };
    // Traces: at $12:FFFE the word past the displacement is $13:0000, and $FE (-2) wraps its low
    // 16 bits to $13:FFFE. At $FF:FFFE that word wraps to $00:0000, so targets land in bank $00.
    // At $12:FFF0, $12:FFF2 - 128 = $12:FF72 stays in the bank. Not taken at $12:FFFE leaves
    // $13:0000.
    const Row rows[] = {
        {"BNE back at $12:FFFE, taken", 0x12FFFE, 0xD0, 0xFE, 0, 0x13FFFE},
        {"BNE back at $12:FFFE, not taken", 0x12FFFE, 0xD0, 0xFE, kFlagZ, 0x130000},
        {"BNE on at $12:FFFE, taken", 0x12FFFE, 0xD0, 0x10, 0, 0x130010},
        {"BNE back at $FF:FFFE, taken", 0xFFFFFE, 0xD0, 0xFE, 0, 0x00FFFE},
        {"BNE on at $FF:FFFE, taken", 0xFFFFFE, 0xD0, 0x10, 0, 0x000010},
        {"BNE back at $12:FFF0 wraps in the bank", 0x12FFF0, 0xD0, 0x80, 0, 0x12FF72},
        {"BRA back at $12:FFFE", 0x12FFFE, 0x80, 0xFE, kFlagZ, 0x13FFFE},
        {"BRA on at $FF:FFFE", 0xFFFFFE, 0x80, 0x10, 0, 0x000010},
    };
    // Each row runs twice, first through the step and then through the general branch function.
    for (const Row& row : rows) {
        for (const bool general : {false, true}) {
            // Tags any failure below with the row and the path it took.
            SCOPED_TRACE(::testing::Message() << row.name << (general ? ", general path" : ", step"));
            // Repeats the fixture setup so that each pass starts from that setup rather than from
            // what the previous pass left behind.
            SetUp();
            poke(row.pc, row.opcode);
            poke(row.pc + 1, row.displacement);
            // Only PC and P are given. Every other register takes the default of the register
            // structure.
            setCpuRegisters(*sys, {.pc = row.pc, .p = row.p});
            sys->cycles = 0;
            // Only BNE rows take the general function. BRA rows go through the step on both
            // passes.
            if (general && row.opcode == 0xD0) {
                // The general function is entered with the opcode already fetched, so PC sits on
                // the displacement and the opcode's kAcc has already been charged.
                sys->programCounter = row.pc + 1;  // as the step leaves it after the opcode fetch
                sys->cycles = kAcc;
                // The taken condition is passed in, and for BNE that is Z clear.
                branches::conditionalBranchGeneral(*sys, sys->flagZ == 0);
            } else {
                sys->step();
            }
            EXPECT_EQ(sys->programCounter, row.expectedPc);
            // A branch counts as taken when the PC differs from the fall-through address pc + 2.
            // For $12:FFFE not taken, pc + 2 = $13:0000 matches, so no kIo is expected.
            EXPECT_EQ(sys->cycles, 2 * kAcc + (row.expectedPc == row.pc + 2 ? 0 : kIo));
        }
    }
}

// JMP and JML forms. Each row's cycles count the opcode, one kAcc per operand byte, and one charge
// per pointer read at the pointer page's time.
TEST_F(ControlFlow, Jumps) {
    // JMP absolute takes its bank from the PC after the operand. At $05:FFFE that is bank $06,
    // giving $06:1234. JMP ($FFFF) reads $01:0000 unmapped, so its high byte is the latched
    // operand byte $FF, giving $FF78 in the unchanged bank $7E. The indexed form reads $7F:1004 in
    // the program bank, not $00:1004. JML operands wrap inside bank $40 instead of reaching
    // $41:0000. JML [$FFFF] reads $00:FFFF, $00:0000 and $00:0001.
    runCases({
        {.name = "JMP $1234 from $05:8000 stays in bank $05", .before = {.pc = 0x058000}, .code = {0x4C, 0x34, 0x12},
         .after = {.pc = 0x051234}, .cycles = kAcc + 2 * kAcc},
        {.name = "JMP whose operand ends at $05:FFFF keeps bank $05", .before = {.pc = 0x05FFFD},
         .code = {0x4C, 0x34, 0x12}, .after = {.pc = 0x051234}, .cycles = kAcc + 2 * kAcc},
        {.name = "JMP whose operand crosses into bank $06 is not put back", .before = {.pc = 0x05FFFE},
         .code = {0x4C, 0x34, 0x12}, .after = {.pc = 0x061234}, .cycles = kAcc + 2 * kAcc},
        // The pointer's page costs 1536 so its two charges show.
        {.name = "JMP ($FFFF) reads $00:FFFF and $01:0000",
         .code = {0x6C, 0xFF, 0xFF},
         .memory = {{0x00FFFF, 0x78}, {0x000000, 0x99}},
         .times = {{0x00F000, 1536}},
         .unmapped = {0x010000},
         .after = {.pc = 0x7EFF78, .openBus = 0xFF},
         .cycles = kAcc + 2 * kAcc + 2 * 1536},
        {.name = "JMP ($1234) latches the operand high byte, not the pointer",
         .code = {0x6C, 0x34, 0x12},
         .memory = {{0x001234, 0xCD}, {0x001235, 0xAB}},
         .after = {.pc = 0x7EABCD, .openBus = 0x12},
         .cycles = kAcc + 2 * kAcc + 2 * kAcc},
        {.name = "JMP ($1000,x) reads the pointer in the program bank",
         .before = {.x = 0x0004, .pc = 0x7F8000},
         .code = {0x7C, 0x00, 0x10},
         .memory = {{0x7F1004, 0x21}, {0x7F1005, 0x43}, {0x001004, 0x99}},
         .times = {{0x7F1000, 1536}},
         .after = {.pc = 0x7F4321, .openBus = 0x43},
         .cycles = kAcc + 2 * kAcc + 2 * 1536 + kIo},
        {.name = "JML $123456", .code = {0x5C, 0x56, 0x34, 0x12}, .after = {.pc = 0x123456}, .cycles = kAcc + 3 * kAcc},
        {.name = "JML operand bytes wrap inside the program bank",
         .before = {.pc = 0x40FFFE},
         .code = {0x5C},
         .memory = {{0x40FFFF, 0x56}, {0x400000, 0x34}, {0x400001, 0x12}, {0x410000, 0x99}},
         .after = {.pc = 0x123456},
         .cycles = kAcc + 3 * kAcc},
        {.name = "JML [$0200]",
         .code = {0xDC, 0x00, 0x02},
         .memory = {{0x000200, 0x56}, {0x000201, 0x34}, {0x000202, 0x12}},
         .times = {{0x000000, 1536}},
         .after = {.pc = 0x123456, .openBus = 0x02},
         .cycles = kAcc + 2 * kAcc + 3 * 1536},
        {.name = "JML [$FFFF] wraps inside bank 0",
         .code = {0xDC, 0xFF, 0xFF},
         .memory = {{0x00FFFF, 0x56}, {0x000000, 0x34}, {0x000001, 0x12}},
         .after = {.pc = 0x123456, .openBus = 0xFF},
         .cycles = kAcc + 2 * kAcc + 3 * kAcc},
    });
}

// Calls and returns: where the return address is pushed or pulled, how S moves, and how a page
// boundary, DMA or emulation mode changes that.
TEST_F(ControlFlow, CallsAndReturns) {
    // JSR pushes the address of its last operand byte, high byte first. From $00:8000 that is
    // $8002: $80 goes to $01FF and $02 to $01FE. RTS pulls that address and adds 1 to give $8003.
    // When the stack pushes straddle pages $0000 and $1000, one push costs 1536 and the other
    // kAcc. In emulation the second push still goes to $00FF, while S ends at $01FE. JSL pushes
    // the bank and then $8003, and RTL returns to $8004. In emulation, RTS, RTL and RTI reads past
    // $01FF go on to $0200.
    runCases({
        {.name = "JSR $2000 at $00:8000 with S=$01FF",
         .before = {.s = 0x01FF, .pc = 0x008000},
         .code = {0x20, 0x00, 0x20},
         .after = {.s = 0x01FD, .pc = 0x002000},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}},
         .cycles = kAcc + 2 * kAcc + 2 * kAcc + kIo},
        {.name = "JSR whose operand crosses a bank keeps the new bank",
         .before = {.s = 0x01FF, .pc = 0x05FFFE},
         .code = {0x20, 0x00, 0x20},
         .after = {.s = 0x01FD, .pc = 0x062000},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x00}},
         .cycles = kAcc + 2 * kAcc + 2 * kAcc + kIo},
        {.name = "JSR with S at a page start takes the bus path",
         .before = {.s = 0x1000, .pc = 0x008000},
         .code = {0x20, 0x00, 0x20},
         .times = {{0x000000, 1536}},
         .after = {.s = 0x0FFE, .pc = 0x002000},
         .expectMemory = {{0x001000, 0x80}, {0x000FFF, 0x02}},
         .cycles = kAcc + 2 * kAcc + kAcc + 1536 + kIo},
        {.name = "JSR with the DMA-active flag: the pushes are free",
         .before = {.s = 0x01FF, .pc = 0x008000},
         .code = {0x20, 0x00, 0x20},
         .dmaActive = 1,
         .after = {.s = 0x01FD, .pc = 0x002000},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}},
         .cycles = kAcc + 2 * kAcc + kIo},
        {.name = "JSR in emulation mode at S=$0100",
         .before = {.s = 0x0100, .pc = 0x008000, .e = 1},
         .code = {0x20, 0x00, 0x20},
         .after = {.s = 0x01FE, .pc = 0x002000},
         .expectMemory = {{0x000100, 0x80}, {0x0000FF, 0x02}},
         .cycles = kAcc + 2 * kAcc + 2 * kAcc + kIo},
        {.name = "RTS returns to $00:8003",
         .before = {.s = 0x01FD, .pc = 0x009000},
         .code = {0x60},
         .memory = {{0x0001FE, 0x02}, {0x0001FF, 0x80}},
         .after = {.s = 0x01FF, .pc = 0x008003},
         .cycles = kAcc + 2 * kAcc + 3 * kIo},
        {.name = "RTS with the return address split over two pages",
         .before = {.s = 0x0FFE, .pc = 0x009000},
         .code = {0x60},
         .memory = {{0x000FFF, 0x02}, {0x001000, 0x80}},
         .times = {{0x000000, 1536}},
         .after = {.s = 0x1000, .pc = 0x008003},
         .cycles = kAcc + 1536 + kAcc + 3 * kIo},
        {.name = "RTS at $05:FFFF returns in bank $05",
         .before = {.s = 0x01FD, .pc = 0x05FFFF},
         .code = {0x60},
         .memory = {{0x0001FE, 0x33}, {0x0001FF, 0x12}},
         .after = {.s = 0x01FF, .pc = 0x051234},
         .cycles = kAcc + 2 * kAcc + 3 * kIo},
        {.name = "RTS emulation at S=$01FE reads $01FF and $0200",
         .before = {.s = 0x01FE, .pc = 0x009000, .e = 1},
         .code = {0x60},
         .memory = {{0x0001FF, 0x02}, {0x000200, 0x80}},
         .after = {.s = 0x0100, .pc = 0x008003},
         .cycles = kAcc + 2 * kAcc + 3 * kIo},
        {.name = "JSR ($1000,x) reads the pointer before pushing",
         .before = {.x = 0x0002, .s = 0x1FFF, .pc = 0x7F8000},
         .code = {0xFC, 0x00, 0x10},
         .memory = {{0x7F1002, 0x00}, {0x7F1003, 0x90}},
         .after = {.s = 0x1FFD, .pc = 0x7F9000, .openBus = 0x90},
         .expectMemory = {{0x001FFF, 0x80}, {0x001FFE, 0x02}},
         .cycles = kAcc + 2 * kAcc + 2 * kAcc + 2 * kAcc + kIo},
        {.name = "JSL $7E1234 at $00:8000",
         .before = {.s = 0x01FF, .pc = 0x008000},
         .code = {0x22, 0x34, 0x12, 0x7E},
         .after = {.s = 0x01FC, .pc = 0x7E1234},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x80}, {0x0001FD, 0x03}},
         .cycles = kAcc + 3 * kAcc + 3 * kAcc + kIo},
        {.name = "JSL in emulation mode at S=$0100 corrects S after the bank and after the address",
         .before = {.s = 0x0100, .pc = 0x008000, .e = 1},
         .code = {0x22, 0x34, 0x12, 0x7E},
         .after = {.s = 0x01FD, .pc = 0x7E1234},
         .expectMemory = {{0x000100, 0x00}, {0x0001FF, 0x80}, {0x0001FE, 0x03}},
         .cycles = kAcc + 3 * kAcc + 3 * kAcc + kIo},
        {.name = "RTL returns to $00:8004",
         .before = {.s = 0x01FC, .pc = 0x7E1234},
         .code = {0x6B},
         .memory = {{0x0001FD, 0x03}, {0x0001FE, 0x80}, {0x0001FF, 0x00}},
         .after = {.s = 0x01FF, .pc = 0x008004},
         .cycles = kAcc + 3 * kAcc + 2 * kIo},
        {.name = "RTL emulation at S=$01FD takes the bank from $0200",
         .before = {.s = 0x01FD, .pc = 0x7E1234, .e = 1},
         .code = {0x6B},
         .memory = {{0x0001FE, 0x03}, {0x0001FF, 0x80}, {0x000200, 0x12}},
         .after = {.s = 0x0100, .pc = 0x128004},
         .cycles = kAcc + 3 * kAcc + 2 * kIo},
    });
}

// RTI and the software interrupts, checking the pulled or pushed bytes, the vectors used and the
// resulting P.
TEST_F(ControlFlow, InterruptsAndReturns) {
    runCases({
        {.name = "RTI native pulls four bytes and sets PBR; pulled X clears the index high bytes",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FB, .pc = 0x00C000, .p = kFlagI},
         .code = {0x40},
         .memory = {{0x0001FC, 0x91}, {0x0001FD, 0x56}, {0x0001FE, 0x34}, {0x0001FF, 0x12}},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x01FF, .pc = 0x123456, .p = 0x91},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "RTI native with X clear keeps the index high bytes",
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FB, .pc = 0x00C000, .p = kFlagI},
         .code = {0x40},
         .memory = {{0x0001FC, 0x03}, {0x0001FD, 0x56}, {0x0001FE, 0x34}, {0x0001FF, 0x12}},
         .after = {.s = 0x01FF, .pc = 0x123456, .p = 0x03},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "RTI emulation pulls three bytes, PBR stays",
         .before = {.x = 0x1234, .s = 0x01FC, .pc = 0x05C000, .e = 1},
         .code = {0x40},
         .memory = {{0x0001FD, 0x01}, {0x0001FE, 0x56}, {0x0001FF, 0x34}},
         .after = {.x = 0x0034, .s = 0x01FF, .pc = 0x053456, .p = 0x31},
         .cycles = kAcc + 3 * kAcc + 2 * kIo},
        {.name = "RTI emulation at S=$01FD takes the PC high byte from $0200",
         .before = {.s = 0x01FD, .pc = 0x05C000, .e = 1},
         .code = {0x40},
         .memory = {{0x0001FE, 0x00}, {0x0001FF, 0x56}, {0x000200, 0x34}, {0x000100, 0x99}},
         .after = {.s = 0x0100, .pc = 0x053456, .p = 0x30},
         .cycles = kAcc + 3 * kAcc + 2 * kIo},
        // The vector page costs 1536 so that its two charges show.
        {.name = "BRK native at $00:8000",
         .before = {.d = 0x1234, .s = 0x01FF, .pc = 0x008000, .p = kFlagD | kFlagC},
         .code = {0x00, 0x42},
         .memory = {{0x00FFE6, 0x00}, {0x00FFE7, 0x90}},
         .times = {{0x00F000, 1536}},
         .after = {.s = 0x01FB, .pc = 0x009000, .p = kFlagI | kFlagC, .openBus = 0x09},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x80}, {0x0001FD, 0x02}, {0x0001FC, 0x09}},
         .cycles = kAcc + 4 * kAcc + 2 * 1536 + 2 * kIo},
        {.name = "BRK native in bank $12 pushes that bank",
         .before = {.s = 0x01FF, .pc = 0x12FFFE},
         .code = {0x00, 0x42},
         .memory = {{0x00FFE6, 0x00}, {0x00FFE7, 0x90}},
         .after = {.s = 0x01FB, .pc = 0x009000, .p = kFlagI, .openBus = 0x00},
         .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0x00}, {0x0001FD, 0x00}, {0x0001FC, 0x00}},
         .cycles = kAcc + 4 * kAcc + 2 * kAcc + 2 * kIo},
        {.name = "BRK emulation: PC and P with bit 4, vector $FFFE",
         .before = {.s = 0x01FF, .pc = 0x008000, .p = kFlagD, .e = 1},
         .code = {0x00, 0x42},
         .memory = {{0x00FFFE, 0x00}, {0x00FFFF, 0xA0}, {0x00FFE6, 0x00}, {0x00FFE7, 0x90}},
         .after = {.s = 0x01FC, .pc = 0x00A000, .p = 0x34, .openBus = 0x38},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}, {0x0001FD, 0x38}},
         .cycles = kAcc + 3 * kAcc + 2 * kAcc + kIo},
        {.name = "COP native, vector $FFE4",
         .before = {.s = 0x01FF, .pc = 0x018000},
         .code = {0x02, 0x42},
         .memory = {{0x00FFE4, 0x00}, {0x00FFE5, 0xB0}},
         .after = {.s = 0x01FB, .pc = 0x00B000, .p = kFlagI, .openBus = 0x00},
         .expectMemory = {{0x0001FF, 0x01}, {0x0001FE, 0x80}, {0x0001FD, 0x02}, {0x0001FC, 0x00}},
         .cycles = kAcc + 4 * kAcc + 2 * kAcc + 2 * kIo},
        {.name = "COP emulation, vector $FFF4",
         .before = {.s = 0x01FF, .pc = 0x008000, .e = 1},
         .code = {0x02, 0x42},
         .memory = {{0x00FFF4, 0x00}, {0x00FFF5, 0xC0}},
         .after = {.s = 0x01FC, .pc = 0x00C000, .p = 0x34, .openBus = 0x30},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}, {0x0001FD, 0x30}},
         .cycles = kAcc + 3 * kAcc + 2 * kAcc + kIo},
    });
}

// Each block-move step copies one byte from source bank:X to destination bank:Y and loads DBR with
// the destination bank, the first operand. It moves X and Y one way, decrements A, and rewinds PC
// to the opcode unless A went from $0000 to $FFFF. Cost: kAcc for the opcode, two operand fetches,
// the read, the write and two kIo.
TEST_F(ControlFlow, BlockMoveSteps) {
    // With PC at $7E:8FFE the second operand is fetched from page $9000, which costs 1536. With an
    // 8-bit index, the read uses X's low byte only ($7F:00FF) and the write uses Y's ($7E:0010),
    // while X's high byte survives ($12FF becomes $1200). Under the DMA-active flag the write's
    // kAcc drops out, yet the byte is still written.
    runCases({
        // The source page costs 1536 so that the read's charge shows.
        {.name = "MVN first byte: PC back on the opcode",
         .before = {.a = 0x0002, .x = 0x1000, .y = 0x2000, .dbr = 0x00},
         .code = {0x54, 0x7E, 0x7F},
         .memory = {{0x7F1000, 0xA1}},
         .times = {{0x7F1000, 1536}},
         .after = {.a = 0x0001, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .pc = 0x7E8000, .openBus = 0x7F},
         .expectMemory = {{0x7E2000, 0xA1}},
         .cycles = kAcc + kAcc + kAcc + 1536 + kAcc + 2 * kIo},
        {.name = "MVN with its operands split over two pages takes the bus path",
         .before = {.a = 0x0002, .x = 0x1000, .y = 0x2000, .pc = 0x7E8FFE},
         .code = {0x54, 0x7E, 0x7F},
         .memory = {{0x7F1000, 0xA1}},
         .times = {{0x7F1000, 1536}, {0x7E9000, 1536}},
         .after = {.a = 0x0001, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .pc = 0x7E8FFE, .openBus = 0x7F},
         .expectMemory = {{0x7E2000, 0xA1}},
         .cycles = kAcc + kAcc + 1536 + 1536 + kAcc + 2 * kIo},
        // An unmapped source reads the open-bus byte, which already holds the source bank.
        {.name = "MVN from an unmapped page copies the latched source bank",
         .before = {.a = 0x0000, .x = 0x1000, .y = 0x2000},
         .code = {0x54, 0x7E, 0x40},
         .unmapped = {0x401000},
         .after = {.a = 0xFFFF, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .openBus = 0x40},
         .expectMemory = {{0x7E2000, 0x40}},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "MVN last byte: A=$FFFF, PC after the instruction",
         .before = {.a = 0x0000, .x = 0x1000, .y = 0x2000},
         .code = {0x54, 0x7E, 0x7F},
         .memory = {{0x7F1000, 0xA1}},
         .after = {.a = 0xFFFF, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .openBus = 0x7F},
         .expectMemory = {{0x7E2000, 0xA1}},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "MVN counts A in 16 bits even with an 8-bit accumulator",
         .before = {.a = 0x0100, .x = 0x1000, .y = 0x2000, .p = kM8},
         .code = {0x54, 0x7E, 0x7F},
         .after = {.a = 0x00FF, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .pc = 0x7E8000, .openBus = 0x7F},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "MVN 8-bit index: X=$12FF wraps its low byte only",
         .before = {.a = 0x0005, .x = 0x12FF, .y = 0x3410, .p = kX8},
         .code = {0x54, 0x7E, 0x7F},
         .memory = {{0x7F00FF, 0x5A}, {0x7F12FF, 0x99}},
         .after = {.a = 0x0004, .x = 0x1200, .y = 0x3411, .dbr = 0x7E, .pc = 0x7E8000, .openBus = 0x7F},
         .expectMemory = {{0x7E0010, 0x5A}},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "MVP counts down",
         .before = {.a = 0x0002, .x = 0x1002, .y = 0x2002},
         .code = {0x44, 0x7E, 0x7F},
         .memory = {{0x7F1002, 0xC3}},
         .after = {.a = 0x0001, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .pc = 0x7E8000, .openBus = 0x7F},
         .expectMemory = {{0x7E2002, 0xC3}},
         .cycles = kAcc + 4 * kAcc + 2 * kIo},
        {.name = "MVP with the DMA-active flag: the write is free",
         .before = {.a = 0x0000, .x = 0x1002, .y = 0x2002},
         .code = {0x44, 0x7E, 0x7F},
         .memory = {{0x7F1002, 0xC3}},
         .dmaActive = 1,
         .after = {.a = 0xFFFF, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .openBus = 0x7F},
         .expectMemory = {{0x7E2002, 0xC3}},
         .cycles = kAcc + 3 * kAcc + 2 * kIo},
    });
}

// The first conditional branch after a restored branch-skip flag consumes it: backward (or
// self) branches and fetches that carried past bank $FF fall through; BRA never looks.
TEST_F(ControlFlow, BranchSkipFlag) {
    // One branch executed with the branch-skip flag raised, and the expected PC and flag
    // afterwards.
    struct Row {
        const char* name;
        uint32_t pc;
        uint8_t opcode, displacement;
        uint8_t zero;  // Z flag before
        uint32_t expectedPc;
        uint8_t expectedSkip;
    };
    // BNE $F0 at $7E:8000 would reach $7E:7FF2 but falls through to $7E:8002. The forward $10 goes
    // to $7E:8012. At $FF:FFFE the address past the displacement is $1000000, which the step
    // leaves unmasked, and the branch falls through. BRA takes $7E:7FF2 and leaves the flag at 1.
    const Row rows[] = {
        {"backward BNE falls through once", 0x7E8000, 0xD0, 0xF0, 0, 0x7E8002, 0},
        {"BNE to itself falls through", 0x7E8000, 0xD0, 0xFE, 0, 0x7E8002, 0},
        {"forward BNE is taken", 0x7E8000, 0xD0, 0x10, 0, 0x7E8012, 0},
        {"forward BNE not taken still clears it", 0x7E8000, 0xD0, 0x10, 1, 0x7E8002, 0},
        {"fetch past bank $FF falls through", 0xFFFFFE, 0xD0, 0x10, 0, 0x1000000, 0},
        {"BRA ignores it", 0x7E8000, 0x80, 0xF0, 0, 0x7E7FF2, 1},
    };
    for (const Row& row : rows) {
        // The fixture setup runs afresh for each row.
        SetUp();
        poke(row.pc, row.opcode);
        poke(row.pc + 1, row.displacement);
        // PC, Z and the flag are written straight into the system, and no other register is set.
        sys->programCounter = row.pc;
        sys->flagZ = row.zero;
        sys->branchSkip = 1;
        sys->step();
        EXPECT_EQ(sys->programCounter, row.expectedPc) << row.name;
        EXPECT_EQ(sys->branchSkip, row.expectedSkip) << row.name;
    }
    // Consumed: the same backward branch is taken the next time.
    SetUp();
    // Repeats the self-branch in order to show that the first step used up the flag.
    poke(0x7E8000, 0xD0);
    poke(0x7E8001, 0xFE);
    sys->programCounter = 0x7E8000;
    sys->branchSkip = 1;
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x7E8002u);
    // Only PC is put back. The flag is now 0, so the same BNE with Z clear is taken and returns to
    // $7E:8000.
    sys->programCounter = 0x7E8000;
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x7E8000u);
}

// MVN with A = 2 copies three bytes in three executions; MVP copies downwards.
TEST_F(ControlFlow, WholeBlockMoves) {
    // Starting X and Y, their expected values after the whole move, and the lowest source and
    // destination addresses of the three bytes.
    struct Row {
        const char* name;
        uint8_t opcode;
        uint16_t x, y;
        uint16_t endX, endY;
        uint32_t firstSource, firstDestination;
    };
    // MVN copies $7F:1000 to $1002 upwards. MVP starts at $7F:1002 and copies down to $1000,
    // ending with X = $0FFF. Both therefore fill the same three destination bytes.
    const Row rows[] = {
        {"MVN", 0x54, 0x1000, 0x2000, 0x1003, 0x2003, 0x7F1000, 0x7E2000},
        {"MVP", 0x44, 0x1002, 0x2002, 0x0FFF, 0x1FFF, 0x7F1000, 0x7E2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        poke(0x008000, row.opcode);
        poke(0x008001, 0x7E);
        poke(0x008002, 0x7F);
        // Source bytes $B0, $B1, $B2, placed upwards from the lowest source address.
        for (uint32_t i = 0; i < 3; ++i) poke(row.firstSource + i, uint8_t(0xB0 + i));
        CpuRegisters r;
        r.a = 2;
        r.x = row.x;
        r.y = row.y;
        r.pc = 0x008000;
        setRegisters(*sys, r);
        int steps = 0;
        // Every unfinished execution rewinds PC to $00:8000, so the loop runs until the move
        // completes. The cap of 10 stops a move that never ends.
        while (sys->programCounter == 0x008000 && steps < 10) {
            sys->step();
            ++steps;
        }
        // A = 2 counts 2 to 1 to 0 to $FFFF, which takes three executions. The last one leaves PC
        // after the three-byte instruction.
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(sys->programCounter, 0x008003u);
        EXPECT_EQ(sys->a, 0xFFFF);
        EXPECT_EQ(sys->x, row.endX);
        EXPECT_EQ(sys->y, row.endY);
        // DBR ends as the destination bank, the first operand.
        EXPECT_EQ(sys->dbr, 0x7E);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(peek(row.firstDestination + i), 0xB0 + i) << "byte " << i;
        // All three executions cost the same: the opcode, two operands, the read, the write and
        // two kIo, with no page or DMA effects here.
        EXPECT_EQ(sys->cycles, 3 * (kAcc + 4 * kAcc + 2 * kIo));
    }
}

}  // namespace
}  // namespace KMRD::test
