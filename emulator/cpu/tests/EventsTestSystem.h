#pragma once
// A System with the event machine and the CPU I/O state as power-on leaves them (chain Refresh ->
// Hdma -> EndOfLine, pending Hdma at the HBlank position, line 0, now = -1, 224 visible lines, the
// sound timers off), a scripted controller, and helpers that drive events without instructions.

#include <fstream>
#include <iterator>
#include <vector>

#include "emulator/cpu/tests/TestSystem.h"
#include "emulator/stubs/ScriptedController.h"

namespace KMRD::test {

class EventsTestSystem : public SystemTest {
public:
    struct Fired {
        int kind;
        int32_t position;  // the cycle counter when the event ran
        int line;          // the line when it ran
    };

protected:
    void SetUp() override {
        SystemTest::SetUp();
        savedTimings_ = {System::s_refreshPosition, System::s_hblankPosition, System::s_linesPerFrame};
        SoundDSP::s_lineStep = 133382;
        powerOnEvents(*sys);
        emu.controller = &pad;
        KMRDEmuCore::s_instance = &emu;
    }
    void TearDown() override {
        KMRDEmuCore::s_instance = nullptr;
        System::s_refreshPosition = savedTimings_[0];
        System::s_hblankPosition = savedTimings_[1];
        System::s_linesPerFrame = savedTimings_[2];
        SystemTest::TearDown();
    }

    // The event and I/O part of power-on.
    static void powerOnEvents(System& s) {
        s.eventNext[Refresh] = Hdma;
        s.eventNext[Hdma] = EndOfLine;
        s.eventNext[EndOfLine] = Refresh;
        s.eventPosition[Refresh] = System::s_refreshPosition;
        s.eventPosition[Hdma] = System::s_hblankPosition;
        s.eventPosition[EndOfLine] = System::s_lineLength;
        s.hTimerPredecessor = EndOfLine;
        s.eventKind = Hdma;
        s.eventTarget = System::s_hblankPosition;
        s.currentLine = 0;
        s.frameNumber = 0;
        s.now = -1;
        s.ppu.nVisibleLines = 224;
        s.audio.bindPointers();
        s.audio.cpu.nextTimer = SoundCPU::kNoTimer;
        s.ioPort = 0xFF;
        s.versionBytes[2] = 2;
        s.bankRegisters[3] = 1;
        s.bankRegisters[4] = 2;
        s.bankRegisters[5] = 3;
        for (auto& channel : s.dmaChannels) channel.refreshSourceOnWrite = 1;
        s.updateIrqPosition();
    }

    // Runs the pending event with the counter moved up to its target (no instruction time).
    Fired fireNext() {
        if (sys->cycles < sys->eventTarget) sys->cycles = sys->eventTarget;
        const Fired fired{sys->eventKind, sys->cycles, sys->currentLine};
        sys->checkEvents();
        return fired;
    }

    // Fires events until `count` EndOfLine events have run; returns every event.
    std::vector<Fired> runLines(int count) {
        std::vector<Fired> fired;
        while (count > 0) {
            fired.push_back(fireNext());
            if (fired.back().kind == EndOfLine) --count;
        }
        return fired;
    }

    // Fires events until the line is `line` (after its EndOfLine).
    void runToLine(int line) {
        while (sys->currentLine != line) fireNext();
    }

    // One pass of a plain run loop: sound-CPU catch-up, interrupt tick, one instruction, event
    // check. Returns whether the check ran an event.
    bool pass() {
        while (sys->audio.cpu.cycles <= sys->cycles) sys->runSMP();
        if (sys->interruptFlags) sys->tickInterrupts();
        sys->step();
        const bool due = sys->cycles >= sys->eventTarget;
        sys->checkEvents();
        return due;
    }

    // Passes until vblank opens; clears the frame-done flag as the frame runner does.
    void runFrame() {
        for (int guard = 0; !sys->frameDone && guard < 1000000; ++guard) pass();
        ASSERT_TRUE(sys->frameDone) << "no vblank within a million instructions";
        sys->frameDone = 0;
    }

    // Maps an assembled mapping-kind-20 image and sets the power-on registers.
    bool loadProgram(const char* path) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            ADD_FAILURE() << "cannot open fixture " << path;
            return false;
        }
        program.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        System::s_load.mappingKind = 20;
        if (!sys->parseCartridgeHeader(program.data(), uint32_t(program.size()))) {
            ADD_FAILURE() << "fixture " << path << " was refused";
            return false;
        }
        sys->flagE = 1;
        sys->setP(0x34);
        sys->s = 0x01FF;
        sys->programCounter = sys->read16(0xFFFC);
        return true;
    }

    fakes::ScriptedController pad;
    KMRDEmuCore emu{};
    std::vector<uint8_t> program;

private:
    std::vector<int32_t> savedTimings_;
};

// The suite of the event machine's tests.
class Events : public EventsTestSystem {};

}  // namespace KMRD::test
