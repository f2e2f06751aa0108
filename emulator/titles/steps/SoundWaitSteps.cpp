// Titles 4363-4365: while the sound program polls its ports (the sound unit's port-clear countdown
// runs), the main CPU stays on the instruction it has reached, unless it passed $00:FF10 or $00:FF14
// within the last 210 steps (its guards). The steps also count the interrupt hold-off down, but not
// while stalled.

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
void holdOnInstruction(CPU& cpu) {
    const uint32_t pc = cpu.programCounter;
    (void)cpu.programByte(pc);
    cpu.programCounter = pc;
    cpu.cycles += CPU::internalCycle;
}

// A step with a guard address, an open guard, the wait or a hold-off: the guards set and counted,
// then the stall or the ordinary step. Out of line, so that the common step needs no stack frame.
[[gnu::noinline]] void guardedStep(CPU& cpu, uint32_t address) {
    System& sys = cpu.system();
    AudioUnit& audio = sys.audio;
    if (address == kGuardEntryFF10)
        audio.t4363_guardFF10 = kGuardSteps;
    else if (address == kGuardEntryFF14)
        audio.t4363_guardFF14 = kGuardSteps;
    audio.t4363_guardFF10 = countGuard(audio.t4363_guardFF10);
    audio.t4363_guardFF14 = countGuard(audio.t4363_guardFF14);
    if ((audio.t4363_guardFF10 | audio.t4363_guardFF14) == 0 && audio.portClearCountdown != 0) {
        holdOnInstruction(cpu);
        return;
    }
    countHoldOff(sys);
    fetchAndDispatch(cpu);
}

// Nearly every instruction meets neither a guard address, an open guard, the wait nor a hold-off:
// one test of all, and the default step's fetch.
template <unsigned Title>
KMRD_VARIANT_BODY soundWaitStep(CPU& cpu) {
    if (cpu.halted) return;
    System& sys = cpu.system();
    const AudioUnit& audio = sys.audio;
    const uint32_t address = nextInstruction(cpu);
    const bool atGuardEntry = (address & kGuardEntryBitMask) == kGuardEntryFF10;
    const uint32_t counting = audio.portClearCountdown | audio.t4363_guardFF10 | audio.t4363_guardFF14 |
                              uint32_t(sys.interruptHoldOff);
    if (atGuardEntry | (counting != 0)) [[unlikely]] {
        guardedStep(cpu, address);
        return;
    }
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
