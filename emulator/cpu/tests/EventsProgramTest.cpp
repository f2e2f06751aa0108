// The event machine under running programs, driven by a plain step loop as the run loops drive it.

#include <gtest/gtest.h>

#include "emulator/cpu/tests/EventsTestSystem.h"
#include "emulator/cpu/tests/StackFlowDefaultHandlers.h"

namespace KMRD::test {
namespace {

TEST_F(Events, NmiHandlerRunsAfterExactlyThreeInstructions) {
    // NOPs in work RAM; the NMI handler at $00:0800 is NOPs too.
    install(0xEA, &CPU::doEA);
    std::fill(sys->workRam, sys->workRam + 0x2000, uint8_t(0xEA));
    sys->workRam[0x100] = 0x00;
    sys->workRam[0x101] = 0x08;
    sys->interruptVectors[kVectorNativeNmi] = 0x0100;
    sys->programCounter = 0x7E1000;
    sys->s = 0x1F00;
    sys->nmiEnable = 1;
    runToLine(224);
    while (sys->eventKind != EndOfLine) fireNext();
    sys->cycles = sys->eventTarget - 4096;

    int sinceEvent = -1;
    for (int i = 0; i < 200; ++i) {
        while (sys->audio.cpu.cycles <= sys->cycles) sys->runSMP();
        if (sys->interruptFlags) sys->tickInterrupts();
        if (sys->programCounter == 0x0800) break;  // the handler's first instruction is next
        sys->step();
        if (sinceEvent >= 0) ++sinceEvent;
        const bool due = sys->cycles >= sys->eventTarget;
        sys->checkEvents();
        if (due && sys->currentLine == 225) sinceEvent = 0;
    }
    ASSERT_EQ(sys->programCounter, 0x0800u) << "the NMI was not entered";
    EXPECT_EQ(sinceEvent, 3) << "instructions between the vblank event and the handler";
}

TEST_F(Events, IrqCountFixtureCountsOneNmiAndOneIrqPerFrame) {
    // SEI CLC XCE REP LDX# TXS STZ SEP LDA# STA CLI BRA PHA PHX LDX INX STX LDA PLX PLA RTI
    for (uint8_t op : {0x78, 0x18, 0xFB, 0xC2, 0xA2, 0x9A, 0x9C, 0xE2, 0xA9, 0x8D, 0x58, 0x80, 0x48, 0xDA, 0xAE,
                       0xE8, 0x8E, 0xAD, 0xFA, 0x68, 0x40})
        ASSERT_NE(kDefaultHandlers[op], nullptr) << "handler $" << std::hex << int(op) << " not written yet";
    installDefaultHandlers();
    ASSERT_TRUE(loadProgram(FIXTURE_IRQCOUNT_BIN));
    for (int frame = 0; frame < 120; ++frame) {
        runFrame();
        if (HasFatalFailure()) return;
    }
    const auto word = [&](uint32_t address) { return int(sys->workRam[address] | sys->workRam[address + 1] << 8); };
    // The 120th vblank leaves its NMI pending, to be taken early in the next frame.
    EXPECT_NEAR(word(0x10), 120, 1) << "NMIs";
    EXPECT_EQ(word(0x12), 120) << "IRQs";
    EXPECT_EQ(sys->frameNumber, 120u);
}

}  // namespace
}  // namespace KMRD::test
