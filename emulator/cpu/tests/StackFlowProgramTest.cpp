// Programs of several instructions: interrupts taken during WAI and between the bytes of a block
// move, the calls fixture, runs off the end of the address space, and random single steps.

#include <random>

#include "emulator/cpu/tests/CallsFixtureResults.h"
#include "emulator/cpu/tests/CpuHarness.h"
#include "emulator/cpu/tests/StackFlowDefaultHandlers.h"

namespace KMRD::test {
namespace {

class StackFlowPrograms : public CpuHarness {
protected:
    void SetUp() override {
        CpuHarness::SetUp();
        installDefaultHandlers();
    }

    void pokeAll(uint32_t address24, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) poke(address24++, b);
    }

    // An NMI falling due at the next interrupt tick: the tick releases a WAI and enters the NMI.
    void takeNmi() {
        sys->interruptFlags |= 0x80;  // NMI pending
        sys->nmiDelay = 1;
        sys->tickInterrupts();
        ASSERT_EQ(sys->interruptFlags & 0x80, 0) << "the tick did not take the NMI";
    }
};

TEST_F(StackFlowPrograms, NmiDuringWaiReturnsPastTheWai) {
    pokeAll(0x008000, {0xCB, 0xEA, 0xDB});  // WAI, NOP, STP
    pokeAll(0x009000, {0x40});              // NMI handler: RTI
    pokeAll(0x00FFEA, {0x00, 0x90});
    CpuRegisters r;
    r.s = 0x1FFF;
    r.pc = 0x008000;
    setRegisters(*sys, r);

    for (int i = 1; i <= 3; ++i) {
        sys->step();
        ASSERT_EQ(sys->programCounter, 0x008000u);
        ASSERT_EQ(sys->cycles, i * kAcc) << "a waiting step pays only the opcode fetch";
    }
    ASSERT_EQ(sys->waitHalted, 1);
    takeNmi();
    EXPECT_EQ(sys->programCounter, 0x009000u);
    EXPECT_EQ(sys->read8(0, 0x1FFE), 0x80);  // return address $00:8001, past the WAI
    EXPECT_EQ(sys->read8(0, 0x1FFD), 0x01);
    const StopResult result = runUntilStop(10);
    EXPECT_TRUE(result.stopped) << result.error;
    EXPECT_EQ(result.pc, 0x008002u);  // RTI, NOP, then STP
    EXPECT_EQ(sys->s, 0x1FFF);
}

// Between two bytes of MVN the program address is on the MVN opcode, so an interrupt returns to it
// and the move goes on from the registers.
TEST_F(StackFlowPrograms, NmiBetweenBlockMoveBytesResumesTheMove) {
    for (const uint8_t emulation : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(emulation ? "emulation mode" : "native mode");
        SetUp();
        pokeAll(0x008000, {0x54, 0x7E, 0x7F, 0xDB});         // MVN $7F -> $7E; STP
        pokeAll(0x009000, {0x8B, 0x4B, 0xAB, 0xAB, 0x40});   // PHB PHK PLB PLB RTI
        pokeAll(0x00FFEA, {0x00, 0x90});
        pokeAll(0x00FFFA, {0x00, 0x90});
        for (uint32_t i = 0; i < 10; ++i) sys->workRam[0x10000 + 0x40 + i] = uint8_t(0x30 + i);
        CpuRegisters r;
        r.a = 9;
        r.x = 0x0040;
        r.y = 0x0080;
        r.s = emulation ? 0x01FF : 0x1FFF;
        r.e = emulation;
        r.p = emulation ? 0x30 : 0x00;
        r.pc = 0x008000;
        setRegisters(*sys, r);
        for (int i = 0; i < 4; ++i) sys->step();
        ASSERT_EQ(sys->programCounter, 0x008000u);
        ASSERT_EQ(sys->a, 5);
        takeNmi();
        const StopResult result = runUntilStop(100);
        EXPECT_TRUE(result.stopped) << result.error;
        EXPECT_EQ(result.steps, 5 + 6 + 1);  // the handler's five instructions, the last six bytes, the STP
        EXPECT_EQ(sys->programCounter, 0x008003u);
        EXPECT_EQ(sys->a, 0xFFFF);
        EXPECT_EQ(sys->x, 0x004A);
        EXPECT_EQ(sys->y, 0x008A);
        EXPECT_EQ(sys->dbr, 0x7E);
        EXPECT_EQ(sys->s, r.s);
        for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(sys->workRam[0x80 + i], 0x30 + i) << "byte " << i;
    }
}

// The calls fixture against the same computations done here.
TEST_F(StackFlowPrograms, CallsFixture) {
    ASSERT_TRUE(loadFixture(FIXTURE_CALLS_BIN));
    const StopResult result = runUntilStop(2'000'000);
    ASSERT_TRUE(result.stopped) << "no STP reached; stopped at $" << std::hex << result.pc << " " << result.error;
    ASSERT_EQ(sys->read8(uint8_t(result.pc >> 16), uint16_t(result.pc)), 0xDB) << "stopped off the STP";

    expectCallsResults(sys->workRam + 0x100, sys->workRam + 0x2000, 0x1FFF);
    EXPECT_EQ(sys->flagE, 1);
    EXPECT_EQ(sys->s, 0x01FF);
}

// Running off $FF:FFFF continues at $00:0000 with the carry byte set, and every access stays on the
// page tables; STP and WAI at a bank end stay put.
TEST_F(StackFlowPrograms, RunningOffTheAddressSpaceAndStoppingAtABankEnd) {
    poke(0xFFFFFF, 0xEA);
    poke(0x000000, 0xEA);
    sys->programCounter = 0xFFFFFF;
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x1000000u);
    sys->step();  // fetched from $00:0000
    EXPECT_EQ(sys->programCounter & 0xFFFFFF, 0x000001u);
    EXPECT_EQ(sys->cycles, 2 * (kAcc + 1536));

    // A branch there takes its bank from the carried word and drops the carry byte.
    poke(0xFFFFFE, 0x80);
    poke(0xFFFFFF, 0x10);
    sys->programCounter = 0xFFFFFE;
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x000010u);

    for (const uint8_t opcode : {uint8_t(0xDB), uint8_t(0xCB)}) {
        for (const uint32_t at : {0xFFFFFFu, 0x05FFFFu}) {
            poke(at, opcode);
            sys->programCounter = at;
            for (int i = 0; i < 3; ++i) sys->step();
            EXPECT_EQ(sys->programCounter, at) << std::hex << "opcode " << int(opcode) << " at " << at;
        }
    }
    // A JSR whose operand ends at $FF:FFFF keeps the carried word (bank $00, carry byte 1) and
    // pushes the address of its last operand byte.
    pokeAll(0xFFFFFD, {0x20, 0x00, 0x20});
    sys->s = 0x1FFF;
    sys->programCounter = 0xFFFFFD;
    sys->step();
    EXPECT_EQ(sys->programCounter, 0x1002000u);
    EXPECT_EQ(sys->read8(0, 0x1FFF), 0xFF);
    EXPECT_EQ(sys->read8(0, 0x1FFE), 0xFF);
}

// Random registers, flags and operands for every control-flow, stack, transfer and flag opcode:
// the run stays on the page tables (AddressSanitizer checks the host side) and every program
// address stays a 24-bit address plus at most the carry byte.
TEST_F(StackFlowPrograms, RandomSingleStepsStayInBounds) {
    const uint8_t opcodes[] = {
        0x00, 0x02, 0x08, 0x0B, 0x10, 0x18, 0x1B, 0x20, 0x22, 0x28, 0x2B, 0x30, 0x38, 0x3B, 0x40, 0x42, 0x44, 0x48,
        0x4B, 0x4C, 0x50, 0x54, 0x58, 0x5A, 0x5B, 0x5C, 0x60, 0x62, 0x68, 0x6B, 0x6C, 0x70, 0x78, 0x7A, 0x7B, 0x7C,
        0x80, 0x82, 0x88, 0x8A, 0x8B, 0x90, 0x98, 0x9A, 0x9B, 0xA8, 0xAA, 0xAB, 0xB0, 0xB8, 0xBA, 0xBB, 0xC2, 0xC8,
        0xCA, 0xCB, 0xD0, 0xD4, 0xD8, 0xDA, 0xDB, 0xDC, 0xE2, 0xE8, 0xEA, 0xEB, 0xF0, 0xF4, 0xF8, 0xFA, 0xFB, 0xFC,
    };
    std::mt19937 random(20261214);
    auto next = [&](uint32_t bound) { return uint32_t(random() % bound); };
    for (int i = 0; i < 20000; ++i) {
        uint32_t pc = next(0x1000000);
        if (!hostByte(pc)) continue;  // I/O pages cannot hold code here
        const uint8_t opcode = opcodes[next(sizeof opcodes)];
        poke(pc, opcode);
        for (uint32_t k = 1; k <= 3; ++k)
            if (uint8_t* p = hostByte(pc + k)) *p = uint8_t(next(256));
        CpuRegisters r;
        r.a = uint16_t(next(0x10000));
        r.x = uint16_t(next(0x10000));
        r.y = uint16_t(next(0x10000));
        r.d = uint16_t(next(0x10000));
        r.s = uint16_t(next(0x10000));
        r.dbr = uint8_t(next(256));
        r.p = uint8_t(next(256));
        r.e = uint8_t(next(2));
        r.pc = pc;
        setRegisters(*sys, r);
        sys->dmaActive = uint8_t(next(2));
        sys->branchSkip = uint8_t(next(2));
        sys->step();
        ASSERT_LE(sys->programCounter, 0x1FFFFFFu) << "opcode " << int(opcode) << " at " << pc;
    }
}

}  // namespace
}  // namespace KMRD::test
