// The run loops with the accelerator, and the accelerator's interrupt countdowns.

#include "emulator/cpu/RunLoops.h"

namespace KMRD {

namespace {
constexpr uint8_t kAcceleratorNmiPending = 0x80, kAcceleratorIrqPending = 0x40;
constexpr uint8_t kOneShotSource = 0x80;
}  // namespace

void System::tickKX1Interrupts() {
    KX1& k = kx1;
    if (k.interruptPending & kAcceleratorNmiPending) {
        // KX1::requestInterrupt sets the countdown to 4 with each NMI request its enable bit lets
        // through; it falls by one here per instruction while the NMI is pending, and the NMI is taken
        // when it reaches 0. "Reaches 0" also covers a restored countdown already at 0 or below, which
        // stops at the bottom of int32_t instead of wrapping.
        if (k.nmiDelay > INT32_MIN) --k.nmiDelay;
        if (k.nmiDelay <= 0) {
            k.interruptPending &= uint8_t(~kAcceleratorNmiPending);
            KX1_CPU65816<KX1Core>::enterNmi(k);
        }
    }
    if (!(k.interruptPending & kAcceleratorIrqPending)) return;
    if (k.irqDelay > 0) {
        // An IRQ kept off by the I flag waits with the countdown at 1.
        if (--k.irqDelay == 0 && k.flagI) k.irqDelay = 1;
        return;
    }
    if (k.irqSource == 0) {
        k.interruptPending &= uint8_t(~kAcceleratorIrqPending);
    } else if (!k.flagI) {
        KX1_CPU65816<KX1Core>::enterIrq(k);
        k.irqSource &= uint8_t(~kOneShotSource);
    }
}

void System::runLoopKX1() {
    const int32_t limit = s_load.acceleratorStepLimit;
    runloop::runPasses(*this, [limit](System& sys) { runloop::interleaveAccelerator(sys, limit); });
}

// Title 4382: the accelerator catches up fully after every main-CPU instruction.
void System::runLoopTitle4382() {
    runloop::runPasses(*this, [](System& sys) { runloop::interleaveAccelerator(sys, -1); });
}

}  // namespace KMRD
