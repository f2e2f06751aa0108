// Titles 4363-4365: while the sound program polls its ports (the sound unit's port-clear countdown
// runs), the main CPU stays on the instruction it has reached, unless it passed $00:FF10 or $00:FF14
// (where the game's interrupt code enters) within the last 210 steps. The steps also count the
// interrupt hold-off down, but not while stalled.

#include "emulator/titles/steps/StepFunctions.h"

namespace KMRD::titles::steps {
namespace {

constexpr uint32_t kGuardSteps = 210;
constexpr uint32_t kGuardEntryFF10 = 0x00FF10;
constexpr uint32_t kGuardEntryFF14 = 0x00FF14;
constexpr uint32_t kGuardEntryBitMask = ~(kGuardEntryFF10 ^ kGuardEntryFF14);  // both entries alike

// A restored guard above 210 becomes 210; otherwise it counts down to 0.
[[gnu::always_inline]] inline uint32_t countGuard(uint32_t guard) {
    return guard > kGuardSteps ? kGuardSteps : guard - (guard != 0);
}

// The stall: the opcode is read as the step reads it (its access time charged, a special page's side
// effects included) but not run, and one internal operation passes.
[[gnu::noinline]] void holdOnInstruction(CPU& cpu) {
    const uint32_t pc = cpu.programCounter;
    (void)cpu.programByte(pc);
    cpu.programCounter = pc;
    cpu.cycles += CPU::internalCycle;
}

template <unsigned Title>
KMRD_VARIANT_BODY soundWaitStep(CPU& cpu) {
    if (cpu.halted) return;
    System& sys = cpu.system();
    AudioUnit& audio = sys.audio;
    const uint32_t address = nextInstruction(cpu);
    if ((address & kGuardEntryBitMask) == kGuardEntryFF10) [[unlikely]] {
        if (address == kGuardEntryFF10)
            audio.t4363_guardFF10 = kGuardSteps;
        else
            audio.t4363_guardFF14 = kGuardSteps;
    }
    uint32_t guards = audio.t4363_guardFF10 | audio.t4363_guardFF14;
    if (guards != 0) [[unlikely]] {
        audio.t4363_guardFF10 = countGuard(audio.t4363_guardFF10);
        audio.t4363_guardFF14 = countGuard(audio.t4363_guardFF14);
        guards = audio.t4363_guardFF10 | audio.t4363_guardFF14;
    }
    if (guards == 0 && audio.portClearCountdown != 0) [[unlikely]] {
        holdOnInstruction(cpu);
        return;
    }
    countHoldOff(sys);
    fetchAndDispatch(cpu);
}

}  // namespace
}  // namespace KMRD::titles::steps

KMRD_TITLE_STEP(4363, KMRD::titles::steps::soundWaitStep)
KMRD_TITLE_STEP(4364, KMRD::titles::steps::soundWaitStep)
KMRD_TITLE_STEP(4365, KMRD::titles::steps::soundWaitStep)

namespace KMRD::titles {

namespace {
constexpr TitleStepRow kSoundWaitStepRows[] = {KMRD_STEP_ROW(4363), KMRD_STEP_ROW(4364), KMRD_STEP_ROW(4365)};
}  // namespace

std::span<const TitleStepRow> soundWaitStepRows() { return kSoundWaitStepRows; }

}  // namespace KMRD::titles
