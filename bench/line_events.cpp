// The scanline event machine under a WAI-idle program: time passes only through the opcode fetch
// of the waiting WAI and through the events, so a frame costs the loop passes and the 786 events
// of its 262 lines. Reports the time per scanline (goal: at most 1 us) and the cost of an event
// check with nothing due (one signed comparison).

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <memory>

#include "emulator/cpu/System.h"
#include "emulator/stubs/FakeLog.h"

namespace {

using KMRD::CPU;
using KMRD::System;

std::unique_ptr<System> makeIdleSystem() {
    auto sys = std::make_unique<System>();
    System::s_load = KMRD::LoadSettings{};
    System::clearMemoryMap(sys->pages);
    sys->workRamPointer = sys->workRam;
    sys->mapWorkRam();
    // The event machine as power-on leaves it.
    sys->eventNext[KMRD::Refresh] = KMRD::Hdma;
    sys->eventNext[KMRD::Hdma] = KMRD::EndOfLine;
    sys->eventNext[KMRD::EndOfLine] = KMRD::Refresh;
    sys->eventPosition[KMRD::Refresh] = System::s_refreshPosition;
    sys->eventPosition[KMRD::Hdma] = System::s_hblankPosition;
    sys->eventPosition[KMRD::EndOfLine] = System::s_lineLength;
    sys->hTimerPredecessor = KMRD::EndOfLine;
    sys->eventKind = KMRD::Hdma;
    sys->eventTarget = System::s_hblankPosition;
    sys->now = -1;
    sys->ppu.nVisibleLines = 224;
    sys->audio.bindPointers();
    sys->audio.cpu.nextTimer = KMRD::SoundCPU::kNoTimer;
    sys->updateIrqPosition();
    // WAI with I set: the CPU waits for the whole run.
    CPU::s_opcodeDispatch[0xCB] = &CPU::doCB;
    sys->workRam[0x1000] = 0xCB;
    sys->programCounter = 0x7E1000;
    sys->flagI = 1;
    return sys;
}

void reportPerLine(benchmark::State& state) {
    state.counters["per_line"] = benchmark::Counter(double(state.iterations()) * System::s_linesPerFrame,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_line"] = benchgoal::nanosecondsEach(double(state.iterations()) * System::s_linesPerFrame);
    benchgoal::atMost(state, "ns_per_line", 1000);

}

void endFrame(System& sys) {
    sys.frameDone = 0;
    sys.audio.cpu.cycles = 0;  // the sound CPU does not run here; keep its time in range
    KMRD::fakes::FakeLog::calls.clear();
}

// The run loop's pass (without the sound CPU, which has its own benchmark) with the step and the
// event check called.
void BM_IdleFrameCalled(benchmark::State& state) {
    auto sys = makeIdleSystem();
    for (auto _ : state) {
        while (!sys->frameDone) {
            if (sys->interruptFlags) sys->tickInterrupts();
            sys->step();
            sys->checkEvents();
        }
        endFrame(*sys);
    }
    reportPerLine(state);
}
BENCHMARK(BM_IdleFrameCalled)->Unit(benchmark::kMicrosecond);

// The same pass with the default step and the event comparison inline, as the common run loop
// carries them.
void BM_IdleFrame(benchmark::State& state) {
    auto sys = makeIdleSystem();
    System& s = *sys;
    for (auto _ : state) {
        while (!s.frameDone) {
            if (s.interruptFlags) s.tickInterrupts();
            const uint32_t pc = s.programCounter;
            const uint32_t index = KMRD::pageIndex(pc);
            s.cycles += s.pages.accessTime[index];
            const uintptr_t entry = s.pages.read[index];
            const uint8_t opcode = KMRD::isHostEntry(entry) ? KMRD::hostBlock(entry)[pc & 0xFFF]
                                                            : s.readSpecial(entry, uint8_t(pc >> 16), uint16_t(pc));
            s.programCounter = pc + 1;
            (s.*CPU::s_opcodeDispatch[opcode])();
            if (s.cycles >= s.eventTarget) s.lineEvent();
            s.now = s.cycles;
        }
        endFrame(s);
    }
    reportPerLine(state);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_CheckEventsNothingDue(benchmark::State& state) {
    auto sys = makeIdleSystem();
    sys->eventTarget = INT32_MAX;
    int32_t cycles = 0;
    for (auto _ : state) {
        sys->cycles = ++cycles & 0xFFFF;
        sys->checkEvents();
        benchmark::DoNotOptimize(sys->now);
    }
}
BENCHMARK(BM_CheckEventsNothingDue);

}  // namespace
