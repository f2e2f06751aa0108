// The accelerator's reset, its packed P and width mode, its one-instruction step and the catch-up
// at the end of a general DMA.

#include "emulator/cpu/RunLoops.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

constexpr uint16_t kStackTop = 0x01FF;
constexpr uint8_t kResetP = 0x34;
constexpr uint8_t kIndexAndMemoryBits = 0x30;  // forced into P in emulation mode

// Titles whose accelerator runs in step with a general DMA; the others only move its clock.
bool runsDuringDma(uint16_t title) { return title >= 4255 && title <= 4257; }

}  // namespace

// The state the main CPU's release of the hold ($2200) starts from. Reading the vector charges
// nothing.
void Cpu::reset(KX1& k) {
    k.pc = read16(k, k.resetVectorAddress);
    k.pbr = 0;
    k.s = kStackTop;
    k.a = k.x = k.y = 0;
    k.dbr = 0;
    setDirectPage(k, 0);
    k.flagE = 1;
    k.pDirty = 1;
    setP(k, kResetP);
    k.cycles = 0;
    k.openBus = 0;
    k.interruptPending = k.irqSource = 0;
    k.nmiDelay = k.irqDelay = 0;
    k.waiting = 0;
}

void Cpu::setP(KX1& k, uint8_t p) {
    k.pDirty = 0;
    k.flagC = p & 1;
    k.flagZ = (p >> 1) & 1;
    k.flagI = (p >> 2) & 1;
    k.flagD = (p >> 3) & 1;
    k.flagX = (p >> 4) & 1;  // M and X keep the bits as written, also in emulation mode
    k.flagM = (p >> 5) & 1;
    k.flagV = (p >> 6) & 1;
    k.flagN = (p >> 7) & 1;
    k.pCache = k.flagE ? uint8_t(p | kIndexAndMemoryBits) : p;
    updateMode(k);
}

uint8_t Cpu::getP(KX1& k) {
    if (k.pDirty) {
        uint8_t p = uint8_t(k.flagC | k.flagZ << 1 | k.flagI << 2 | k.flagD << 3 | k.flagX << 4 | k.flagM << 5 |
                            k.flagV << 6 | k.flagN << 7);
        if (k.flagE) p |= kIndexAndMemoryBits;
        k.pCache = p;
        k.pDirty = 0;
    }
    return k.pCache;
}

void Cpu::updateMode(KX1& k) {
    k.widthMode = widthModeOf(k.flagE, k.flagM, k.flagX);
    k.wideA = rowHasWideA(k.widthMode) ? 1 : 0;
    k.narrowIndex = rowHasNarrowIndex(k.widthMode) ? 2 : 0;
}

void Cpu::setDirectPage(KX1& k, uint16_t d) {
    k.d = d;
    k.dpPenalty = (d & 0xFF) ? uint32_t(CPU::internalCycle) : 0;
    k.dpIndexPenalty = k.dpPenalty + uint32_t(CPU::internalCycle);
}

void Cpu::step(KX1& k) { runloop::stepAccelerator(k); }

// The transfer charged its whole time at once, so the events that fell due meanwhile run now, each
// after the sound CPU has caught up with it; then the accelerator follows the main CPU's counter. A
// counter past the largest a running machine holds (a broken event chain that never takes a line off
// it) stops here and ends the frame at its ceiling; events that fall due without end (spending no
// cycle units) stop at the frame's event budget.
void Cpu::exec(System& sys) {
    const int64_t counterCeiling = restoredCounterCeiling();
    while (sys.cycles >= sys.eventTarget && sys.cycles <= counterCeiling && sys.eventsDispatched <= kFrameEventBudget) {
        runloop::catchUpSound(sys);
        sys.lineEvent();
    }
    sys.now = sys.cycles;
    KX1& k = sys.kx1;
    if (!System::s_load.acceleratorFitted || k.held) return;
    if (runsDuringDma(System::s_load.titleNumber)) {
        // An instruction can hold the accelerator; a held one charges nothing, so stop there.
        while (!k.held && k.cycles <= sys.cycles) runloop::stepAccelerator(k);
    } else if (k.cycles < sys.cycles) {
        k.cycles = sys.cycles;
    }
}

}  // namespace KMRD
