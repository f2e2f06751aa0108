// Interrupt requests to the accelerator and its interrupt entry. The delays between them are
// advanced by System::tickKX1Interrupts after every main-CPU instruction.

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

constexpr uint8_t kNmiPending = 0x80, kIrqPending = 0x40;
constexpr uint8_t kOneShotSource = 0x80;

// One row per request, in the order of Kx1Request: the status bit it sets, the enable bit that
// lets it through, and then the pending bit, its delay and irqSource = (irqSource & keep) | set.
// The DMA-finished request and a character conversion leave irqSource alone, so on their own they
// lapse when their delay runs out.
struct RequestRow {
    uint8_t KX1::*status;
    uint8_t statusBit;
    uint8_t KX1::*enable;
    uint8_t enableBit;
    uint8_t pendingBit;
    int32_t KX1::*delay;
    int32_t delayValue;
    uint8_t sourceKeep;
    uint8_t sourceSet;
};

// clang-format off
constexpr RequestRow kRequests[] = {
    {&KX1::kx1Status, 0x80, &KX1::kx1IrqEnable, 0x80, kIrqPending, &KX1::irqDelay, 1, 0x00, kOneShotSource},  // IRQ
    {&KX1::kx1Status, 0x10, &KX1::kx1IrqEnable, 0x10, kNmiPending, &KX1::nmiDelay, 4, 0xFF, kOneShotSource},  // NMI
    {&KX1::kx1Status, 0x20, &KX1::kx1IrqEnable, 0x20, kIrqPending, &KX1::irqDelay, 1, 0xFF, 0x00},  // DMA finished
    {&KX1::cpuStatus, 0x20, &KX1::cpuIrqEnable, 0x20, kIrqPending, &KX1::irqDelay, 1, 0xFF, 0x00},  // conversion
};
// clang-format on

constexpr uint32_t kPageZeroBank = 0;

}  // namespace

void KX1::requestInterrupt(Kx1Request request) {
    const RequestRow& row = kRequests[static_cast<uint8_t>(request)];
    this->*row.status |= row.statusBit;
    if (!(this->*row.enable & row.enableBit)) return;
    this->*row.delay = row.delayValue;
    interruptPending |= row.pendingBit;
    irqSource = uint8_t((irqSource & row.sourceKeep) | row.sourceSet);
    // A request ends a WAI: execution resumes after it (WAI leaves PC on itself).
    if (waiting) {
        waiting = 0;
        advanceProgramWord(*this, 1);
    }
}

void Cpu::enterVector(KX1& k, uint16_t returnAddress, uint16_t vectorAddress) {
    if (k.flagE)
        push16(k, returnAddress);
    else
        push24(k, uint8_t(k.pbr), returnAddress);
    const uint8_t p = getP(k);
    k.openBus = p;
    push8(k, p);
    k.flagI = 1;
    k.flagD = 0;
    k.pDirty = 1;
    k.cycles += 2 * k.pages.accessTime[pageIndex(kPageZeroBank, vectorAddress)];
    k.pc = read16(k, vectorAddress);
    k.pbr = 0;
    k.cycles += int32_t(k.flagE ? k.io : 2 * k.io);
}

// NMI and IRQ differ only in the vector address. Entry also ends a wait (a mend: otherwise only a
// request does): a WAI reached within the entry delay would leave `waiting` set in the handler, and a
// request the handler makes would step its program word past a byte. The pushed address stays the
// WAI's, so RTI waits again.
void Cpu::enterNmi(KX1& k) {
    k.waiting = 0;
    enterVector(k, k.pc, k.flagE ? k.nmiVectorAddressEmulation : k.nmiVectorAddress);
}

void Cpu::enterIrq(KX1& k) {
    k.waiting = 0;
    enterVector(k, k.pc, k.flagE ? k.irqVectorAddressEmulation : k.irqVectorAddress);
}

}  // namespace KMRD
