// The default step with a test dispatch table, P packing and the NMI/IRQ entry sequences.

#include <gtest/gtest.h>

#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD {
// Test handlers are per-title instances for title 1, which no real title uses: each records the
// opcode it was dispatched for in the working byte.
template <>
void CPU65816<System>::do42<1u>() {
    workByte = 0x42;
}
template <>
void CPU65816<System>::doAD<1u>() {
    workByte = 0xAD;
    workWord = uint16_t(workWord + 1);
}
}  // namespace KMRD

namespace KMRD::test {
namespace {

using fakes::FakeLog;
using fakes::Unit;

// The fixture maps a generated image under the default mapping kind, then installs two handlers.
// Install only after SystemTest::SetUp, which clears the whole process-wide table, so any other
// opcode has no handler. Cycles are zeroed so each expected count holds only the test's own
// fetches.
class Step : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        mapImage();
        install(0x42, &CPU65816<System>::do42<1u>);
        install(0xAD, &CPU65816<System>::doAD<1u>);
        sys->cycles = 0;
    }
};

// A halted CPU leaves step without fetching: no cycles are charged, the counter does not move and
// no handler runs.
TEST_F(Step, HaltedCpuDoesNothing) {
    sys->halted = 1;
    sys->programCounter = 0x7E0000;
    sys->workRam[0] = 0x42;
    sys->step();
    EXPECT_EQ(sys->cycles, 0);
    EXPECT_EQ(sys->programCounter, 0x7E0000u);
    EXPECT_EQ(sys->workByte, 0);
}

TEST_F(Step, OpcodeFromTheCpuIoPageGoesThroughTheRegisterRead) {
    // $4210 reads vblank | (open bus & $70) | version = $80 | $20 | $0D = $AD and clears vblank.
    sys->vblankFlag = 1;
    sys->versionBytes[2] = 0x0D;
    sys->openBus = 0x2F;
    sys->programCounter = 0x004210;
    sys->step();
    EXPECT_EQ(sys->workByte, 0xAD);
    EXPECT_EQ(sys->vblankFlag, 0);
    EXPECT_EQ(sys->cycles, kAccessFast);
    EXPECT_EQ(sys->openBus, 0x2F);  // the opcode is not latched
    EXPECT_EQ(sys->programCounter, 0x004211u);

    // $4000-$41FF add one internal operation to the fetch; an unused address gives open bus.
    sys->openBus = 0x42;
    // Cycles are reset so that the second fetch is measured on its own.
    sys->cycles = 0;
    sys->programCounter = 0x004123;
    sys->step();
    // Nothing answers at $4123, so the opcode is the open-bus value 0x42 and do42 runs.
    EXPECT_EQ(sys->workByte, 0x42);
    EXPECT_EQ(sys->cycles, kAccessFast + CPU::internalCycle);
}

TEST_F(Step, OneByteInstructionAtTheBankEndContinuesInTheNextBank) {
    // $05:FFFF is ROM offset $2FFFF; $06:0000 is work RAM.
    image[0x2FFFF] = 0x42;
    sys->workRam[0] = 0xAD;
    sys->programCounter = 0x05FFFF;
    sys->step();
    EXPECT_EQ(sys->workByte, 0x42);
    EXPECT_EQ(sys->programCounter, 0x060000u);
    sys->step();
    EXPECT_EQ(sys->workByte, 0xAD);
    EXPECT_EQ(sys->programCounter, 0x060001u);
    // Each of the two fetches is charged one slow access.
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow);
}

TEST_F(Step, RunsThroughTheStepSlot) {
    // The slot holds a pointer to member, called through the System object, so the test runs the
    // same step as a direct call.
    sys->stepFunction = &CPU65816<System>::step;
    sys->workRam[0x20] = 0x42;
    sys->programCounter = 0x7E0020;
    (sys.get()->*sys->stepFunction)();
    EXPECT_EQ(sys->workByte, 0x42);
    EXPECT_EQ(sys->programCounter, 0x7E0021u);
}

TEST_F(Step, ChargesTheOpcodePageFromTheTable) {
    // The table is indexed by the program counter shifted right by 12: 0x7E0010 >> 12 = 0x7E0. The
    // fetch is charged exactly this entry.
    sys->pages.accessTime[0x7E0] = 1234;
    sys->workRam[0x10] = 0x42;
    sys->programCounter = 0x7E0010;
    sys->step();
    EXPECT_EQ(sys->cycles, 1234);
}

// Only the fetched byte is checked here; the counter's value after the step is not.
TEST_F(Step, ProgramCounterWithACarryByteStillIndexesInsideTheTables) {
    sys->workRam[0] = 0xAD;
    sys->programCounter = 0x1000000;  // past $FF:FFFF: reads $00:0000
    sys->step();
    EXPECT_EQ(sys->workByte, 0xAD);
}

TEST_F(Step, GetPPacksTheFlagBytesAndForcesBits4And5InEmulationMode) {
    sys->flagE = 1;
    sys->setP(0x35);
    // Flags written after setP reach the packed byte only when pStale asks getP to repack.
    sys->flagC = 0;  // CLC
    sys->pStale = 1;
    const uint8_t p = sys->getP();
    EXPECT_EQ(p & 0x30, 0x30);
    EXPECT_EQ(p & 0x01, 0);
    EXPECT_EQ(sys->pStale, 0);

    sys->flagE = 0;
    sys->flagN = 1;
    sys->flagV = 1;
    sys->flagM = 0;
    sys->flagX = 1;
    sys->flagD = 1;
    sys->flagI = 0;
    sys->flagZ = 1;
    sys->flagC = 1;
    sys->pStale = 1;
    EXPECT_EQ(sys->getP(), 0b11011011);
}

TEST_F(Step, SetPInEmulationModeKeepsWidthFlagsButCachesBits4And5) {
    sys->flagE = 1;
    sys->x = 0x1234;
    sys->setP(0x00);
    EXPECT_EQ(sys->pCache, 0x30);
    EXPECT_EQ(sys->flagM, 0);
    EXPECT_EQ(sys->flagX, 0);
    EXPECT_EQ(sys->x, 0x1234);
    EXPECT_TRUE(sys->accumulatorIs8());
    EXPECT_TRUE(sys->indexIs8());
    // 0xC3 sets N, V, Z and C. The cached byte adds the forced bits 4 and 5: 0xC3 | 0x30 = 0xF3.
    sys->setP(0xC3);
    EXPECT_EQ(sys->flagN, 1);
    EXPECT_EQ(sys->flagV, 1);
    EXPECT_EQ(sys->flagZ, 1);
    EXPECT_EQ(sys->flagC, 1);
    EXPECT_EQ(sys->flagI, 0);
    EXPECT_EQ(sys->pCache, 0xF3);
}

TEST_F(Step, SetPUpdatesTheWidthModeOnlyWithTheAccelerator) {
    sys->flagE = 0;
    sys->setP(0x10);
    EXPECT_EQ(sys->widthMode, 0);
    System::s_load.acceleratorFitted = 1;
    sys->setP(0x10);  // M clear, X set
    EXPECT_EQ(sys->accumulator16, 1);
    EXPECT_EQ(sys->index8, 2);
    // Here widthMode is accumulator16 plus index8: 1 + 2 = 3.
    EXPECT_EQ(sys->widthMode, 3);
    sys->flagE = 1;
    sys->updateWidthMode();
    EXPECT_EQ(sys->widthMode, 2);
}

class Interrupts : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // Vectors live in ROM: give the native and emulation NMI/IRQ vectors known words.
        mapImage();
        // Each vector holds a distinct word: native NMI $9000, native IRQ $9010, emulation NMI
        // $9020 and emulation IRQ $9030. The entered address therefore shows which vector was
        // read.
        image[0x7FEA] = 0x00;
        image[0x7FEB] = 0x90;
        image[0x7FEE] = 0x10;
        image[0x7FEF] = 0x90;
        image[0x7FFA] = 0x20;
        image[0x7FFB] = 0x90;
        image[0x7FFE] = 0x30;
        image[0x7FFF] = 0x90;
        sys->cycles = 0;
    }
};

TEST_F(Interrupts, NativeNmiPushesBankPcAndP) {
    sys->flagE = 0;
    sys->s = 0x01FF;
    sys->programCounter = 0x123456;
    sys->setP(0x0B);  // D, C and Z set, I clear
    sys->enterNmi();
    // The bank byte, PC high, PC low and P are pushed downward from S, leaving S four lower.
    EXPECT_EQ(sys->workRam[0x01FF], 0x12);
    EXPECT_EQ(sys->workRam[0x01FE], 0x34);
    EXPECT_EQ(sys->workRam[0x01FD], 0x56);
    EXPECT_EQ(sys->workRam[0x01FC], 0x0B);
    EXPECT_EQ(sys->s, 0x01FB);
    EXPECT_EQ(sys->programCounter, 0x009000u);
    EXPECT_EQ(sys->flagD, 0);
    EXPECT_EQ(sys->flagI, 1);
    EXPECT_EQ(sys->pStale, 1);
    // Open bus keeps the last byte written, the pushed P.
    EXPECT_EQ(sys->openBus, 0x0B);
    // 2 vector reads + 4 stack writes + 2 internal operations.
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow + 4 * kAccessSlow + 2 * 1536);
    // Entry clears D and sets I: 0x0B - 0x08 + 0x04 = 0x07.
    EXPECT_EQ(sys->getP(), 0x07);
}

TEST_F(Interrupts, EmulationNmiPushesPcAndPInPageOne) {
    sys->flagE = 1;
    sys->s = 0x0100;
    sys->programCounter = 0x00ABCD;
    sys->setP(0x00);
    // Emulation entry pushes no bank byte and takes one internal operation.
    sys->enterNmi();
    EXPECT_EQ(sys->workRam[0x0100], 0xAB);
    EXPECT_EQ(sys->workRam[0x00FF], 0xCD);
    EXPECT_EQ(sys->workRam[0x01FE] & 0x30, 0x30);  // the pushed P has bits 4 and 5 set
    EXPECT_EQ(sys->s, 0x01FD);
    EXPECT_EQ(sys->programCounter, 0x009020u);
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow + 3 * kAccessSlow + 1 * 1536);
}

TEST_F(Interrupts, IrqUsesTheIrqVectorsAndTheAcceleratorInternalTime) {
    CPU65816<System>::internalCycle = 2048;
    sys->flagE = 0;
    sys->s = 0x1FFF;
    sys->programCounter = 0x7E8000;
    sys->enterIrq();
    EXPECT_EQ(sys->programCounter, 0x009010u);
    // Native entry makes 2 vector reads and 4 pushes, 6 slow accesses, plus two internal
    // operations at the changed 2048.
    EXPECT_EQ(sys->cycles, 6 * kAccessSlow + 2 * 2048);

    sys->flagE = 1;
    sys->s = 0x01FF;
    sys->cycles = 0;
    sys->enterIrq();
    EXPECT_EQ(sys->programCounter, 0x009030u);
    EXPECT_EQ(sys->cycles, 5 * kAccessSlow + 2048);
}

TEST_F(Interrupts, VectorAddressesComeFromTheRecord) {
    // Pointing the native NMI at $FFEE makes NMI entry read the IRQ word, so the address comes
    // from the record rather than a fixed constant.
    sys->interruptVectors[kVectorNativeNmi] = 0xFFEE;
    sys->flagE = 0;
    sys->s = 0x01FF;
    sys->enterNmi();
    EXPECT_EQ(sys->programCounter, 0x009010u);
}

}  // namespace
}  // namespace KMRD::test
