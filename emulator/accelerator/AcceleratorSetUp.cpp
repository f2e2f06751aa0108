// The accelerator's construction values, set once when the console record is built (before the
// first power-on). The processor state proper comes from its reset, which power-on runs.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint16_t kResetVectorAddress = 0x2203;
constexpr uint16_t kNmiVectorAddress = 0x2205;
constexpr uint16_t kIrqVectorAddress = 0x2207;
constexpr uint8_t kBwramProtectAreaBuilt = 15;
constexpr uint32_t kInternalOperation = 1024;
constexpr uint32_t kInternalOperationFast = 512;  // titles 4255-4260

}  // namespace

// The record is built zero-filled: every construction value not set here (interrupt state, BW-RAM
// size and mask until the cartridge mapping, the register block) is 0.
void setUpAccelerator(System& sys, uint8_t* cartridgeRam, uint8_t* iram, uint16_t titleNumber) {
    KX1& k = sys.kx1;
    k.io = titleNumber >= 4255 && titleNumber <= 4260 ? kInternalOperationFast : kInternalOperation;
    k.iram = iram;
    System::clearMemoryMap(k.pages);
    k.held = 1;
    k.resetVectorAddress = kResetVectorAddress;
    // Both modes take their vectors from the registers the main CPU writes.
    k.nmiVectorAddress = k.nmiVectorAddressEmulation = kNmiVectorAddress;
    k.irqVectorAddress = k.irqVectorAddressEmulation = kIrqVectorAddress;
    k.bwram = k.cpuWindow = k.kx1Window = cartridgeRam;
    k.bwramProtectArea = kBwramProtectAreaBuilt;
    k.system = &sys;
}

}  // namespace KMRD
