#pragma once
// Process-wide settings the loader fixes from the ROM image before the cartridge is mapped.

#include <cstdint>

namespace KMRD {

struct LoadSettings {
    uint8_t mappingKind = 20;              // 20, 21 or 25
    // Cartridge hardware, from the chip kind of the image header.
    uint8_t commandCoprocessorFitted = 0;  // chip kind 2
    uint8_t chipKind3 = 0;
    uint8_t coprocessor7F40Fitted = 0;     // chip kind 4
    uint8_t chipKind5 = 0;
    uint8_t acceleratorFitted = 0;         // chip kinds 6-11
    uint8_t graphicsCoprocessorFitted = 0; // chip kind 12
    uint16_t titleNumber = 0;
    int32_t acceleratorStepLimit = 3;
    // Per-title options read by the event machine and the I/O registers.
    int32_t mathHoldCount = 0;             // interrupt hold length W
    uint8_t nmiHoldOption = 0;
    uint8_t irqHoldOption = 0;
    uint8_t lineHistoryOption = 0;         // the picture unit's six-frame line history
    float graphicsClockFactor = 1.0f;
    // Accelerator hook addresses of titles 4252-4254 (24-bit, the running title's column).
    uint32_t hookAddresses[10] = {};
};

}  // namespace KMRD
