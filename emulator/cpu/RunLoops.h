#pragma once
// The pass every run loop repeats until the frame is done, and the inline steps it is built from:
// sound-CPU catch-up, interrupt countdowns, one main-CPU instruction, the cartridge processor's
// turn, the event check. The loop variants differ only in the cartridge processor's turn.

#include <algorithm>
#include <cstdint>

#include "emulator/accelerator/KX1Step.h"
#include "emulator/apu/SoundCpuAddressing.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace runloop {

constexpr uint8_t kNmiPending = 0x80, kIrqPending = 0x40;
constexpr uint8_t kSourceAccelerator = 0x10;
constexpr uint8_t kAcceleratorRequests[2] = {0x80, 0x20};

// One sound-CPU instruction, as System::runSMP runs it (the frame runner's copy, through the first
// dispatch table).
inline void stepSound(SoundCPU& cpu, AudioUnit& audio) {
    if (uint16_t(SoundCPU::s_titleNumber - 4363) < 3) {
        uint32_t& countdown = audio.portClearCountdown;
        if (countdown > soundcpu::kPortClearCountdownStart)
            countdown = soundcpu::kPortClearCountdownStart;
        else if (countdown != 0)
            --countdown;
    }
    const uint8_t opcode = cpu.read8(cpu.pc++);
    (cpu.*SoundCPU::s_opcodeDispatch[opcode])();
}

// Keeps the sound CPU strictly ahead of the main CPU.
inline void catchUpSound(System& sys) {
    SoundCPU& cpu = sys.audio.cpu;
    while (cpu.cycles <= sys.cycles) stepSound(cpu, sys.audio);
}

// The accelerator's IRQ requests to the main CPU ($2201 enable, $2209/$2236 request; bit 7 first).
inline void raiseAcceleratorRequests(System& sys) {
    const KX1& k = sys.kx1;
    for (const uint8_t bit : kAcceleratorRequests) {
        if (!(k.cpuIrqEnable & k.cpuStatus & bit) || (sys.interruptFlags & kIrqPending)) continue;
        sys.raiseIrq(kSourceAccelerator);
    }
}

// The accelerator's turn after a main-CPU instruction: its interrupt countdowns, then up to
// `limit` instructions while it is not ahead (limit < 0: until it is ahead), then its requests.
// An instruction can hold the accelerator itself ($2200): a held one charges nothing, so the run
// stops there, or the unlimited catch-up would never end.
// With nothing pending the advance and the requests do nothing, so they are only called when there
// is something for them. This turn follows every main-CPU instruction: kept inline, a held accelerator
// costs the loop three tests.
[[gnu::always_inline]] inline void interleaveAccelerator(System& sys, int32_t limit) {
    KX1& k = sys.kx1;
    if (k.interruptPending) sys.tickKX1Interrupts();
    for (int32_t n = 0; !k.held && k.cycles <= sys.cycles && (limit < 0 || n < limit); ++n) stepAccelerator(k);
    if (k.cpuIrqEnable & k.cpuStatus) raiseAcceleratorRequests(sys);
}

// One main-CPU instruction through the step slot; the default step is called directly, a title's
// step as the dispatch table's handlers are.
inline void stepMain(System& sys) {
    const CPU::Handler slot = sys.stepFunction;
    if (slot == static_cast<CPU::Handler>(&CPU::step) || !slot)
        sys.CPU::step();
    else
        runHandler(sys, slot);
}

// Where quiet passes (a halted or waiting CPU, a recognised polling loop) stop the counter: the
// pending event's target, or, when that lies out of reach, just past the largest counter a running
// machine holds, where the frame's ceiling ends the frame.
inline int64_t quietPassesStop(const System& sys) {
    return std::min<int64_t>(sys.eventTarget, restoredCounterCeiling() + 1);
}

// A CPU waiting in WAI runs the instruction again every pass, each time charging only its opcode
// fetch, until an event wakes it. The passes that end before the event target are taken at once:
// the counter moves by their charges and the next pass catches the sound CPU up as the passes
// would have, step by step (nothing it reads changes while the main CPU waits, and no event fires
// in between). Only for loops whose turn after an instruction does nothing.
inline void skipWaitingPasses(System& sys) {
    if (!sys.waitHalted || sys.interruptFlags || sys.halted) return;
    const CPU::Handler slot = sys.stepFunction;
    if (slot && slot != static_cast<CPU::Handler>(&CPU::step)) return;
    if (CPU::s_opcodeDispatch[0xCB] != static_cast<CPU::Handler>(&CPU::doCB)) return;
    const uint32_t pc = sys.programCounter;
    const uint32_t index = pageIndex(pc);
    const uintptr_t entry = sys.pages.read[index];
    const int32_t charge = sys.pages.accessTime[index];
    if (!isHostEntry(entry) || hostBlock(entry)[pc & 0xFFF] != 0xCB || charge <= 0) return;
    const int64_t room = quietPassesStop(sys) - sys.cycles - 1;  // quiet passes end below the target
    if (room < charge) return;
    sys.cycles += int32_t(room / charge * charge);
    sys.now = sys.cycles;
}

// Passes until the frame-done flag is set. While the graphics coprocessor's polling-loop flag is
// set, the pass takes the loop up to the next event instead of one instruction. A halted CPU (STP, or a restored state) charges
// nothing, so the counter is moved to the event target: events and the frame end still come.
// `quiet(sys)` tells whether the turn after an instruction does nothing at the start of a pass: then
// a waiting CPU's quiet passes are taken at once.
// One test per pass ends the frame: the vertical blank sets frame-done and drops the frame's limit,
// and a frame whose counter passes its ceiling (a broken timing state) ends there too.
template <class Quiet, class Interleave>
inline void runPasses(System& sys, Quiet quiet, Interleave interleave) {
    sys.startFrameCeiling();
    while (sys.cycles <= sys.cycleLimit) {
        if (quiet(sys)) skipWaitingPasses(sys);
        catchUpSound(sys);
        if (sys.interruptFlags) sys.tickInterrupts();
        // Only a graphics coprocessor's status read sets the flag, and its cartridges run the plain
        // loop, whose turn after an instruction does nothing.
        if (!sys.waitLoopFlag || !System::s_waitLoopFastPath || !sys.skipWaitLoop()) [[likely]]
            stepMain(sys);
        if (sys.halted && sys.cycles < sys.eventTarget) sys.cycles = int32_t(quietPassesStop(sys));
        interleave(sys);
        sys.checkEvents();
    }
    if (!sys.frameDone) sys.endFrameAtCeiling();
}

// The same with a turn that always does nothing (SkipWaits) or never may be skipped.
template <bool SkipWaits = false, class Interleave>
inline void runPasses(System& sys, Interleave interleave) {
    runPasses(sys, [](System&) { return SkipWaits; }, interleave);
}

}  // namespace runloop

}  // namespace KMRD
