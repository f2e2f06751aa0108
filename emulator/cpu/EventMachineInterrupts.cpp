// Interrupt timing: the countdown tick that runs before each instruction while an interrupt is
// pending, and the H-IRQ position and IRQ line derived from the H and V timer registers.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint8_t kNmiPending = 0x80, kIrqPending = 0x40;
constexpr uint8_t kSourceAccelerator = 0x10;

// WAI leaves the program address on itself; an interrupt steps past it.
void releaseWait(System& sys) {
    if (!sys.waitHalted) return;
    sys.waitHalted = 0;
    sys.programCounter += 1;
}

bool holdingInterrupts(const System& sys, uint8_t option) { return option && sys.interruptHoldOff != 0; }

}  // namespace

void System::tickInterrupts() {
    if (interruptFlags & kNmiPending) {
        // "Reaches 0" also covers a restored countdown that was already 0 or below.
        if (--nmiDelay <= 0) {
            if (holdingInterrupts(*this, s_load.nmiHoldOption)) {
                nmiDelay = 1;
            } else {
                interruptFlags &= uint8_t(~kNmiPending);
                releaseWait(*this);
                enterNmi();
            }
        }
    }
    if (!(interruptFlags & kIrqPending)) return;
    if (irqDelay > 0) {
        // An IRQ kept off by the I flag waits with the countdown at 1.
        if (--irqDelay == 0 && flagI) irqDelay = 1;
        return;
    }
    if (holdingInterrupts(*this, s_load.irqHoldOption)) {
        if (irqSources == 0) {
            releaseWait(*this);
            interruptFlags &= uint8_t(~kIrqPending);
        } else if (flagI) {
            releaseWait(*this);
        }
        return;  // with I clear the entry is postponed
    }
    releaseWait(*this);
    if (irqSources == 0) {
        interruptFlags &= uint8_t(~kIrqPending);
    } else if (!flagI) {
        enterIrq();
        if (s_load.acceleratorFitted) irqSources &= uint8_t(~kSourceAccelerator);
    }
}

void System::raiseIrq(uint8_t source) {
    irqSources |= source;
    interruptFlags |= kIrqPending;
    if (waitHalted) {
        waitHalted = 0;
        programCounter += 1;
        irqDelay = 0;
    } else {
        irqDelay = 1;
    }
}

void System::updateIrqPosition() {
    const int32_t lineLength = s_lineLength;
    const uint32_t p = uint32_t(hTimer) * uint32_t(lineLength) / 341u;
    int32_t position = int32_t(p) - s_hOffset;
    irqLine = vTimer;
    if (position < 0) {
        // The position lies in the previous line.
        position += lineLength;
        irqLine = int32_t(vTimer) - 1;
        if (irqLine == -1) irqLine = s_linesPerFrame - 1;
    }
    // No tie with the line end or HDMA: the timer fires just before them.
    if (position == lineLength || position == s_hblankPosition) position -= 1;
    hIrqPosition = position;
}

}  // namespace KMRD
