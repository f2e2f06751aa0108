#pragma once
// Family 4206 (titles 4206, 4207, 4208): tells the flash compensation when the game starts and ends a
// flash, and holds it while the game watches one pointer.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Instructions, 24-bit form.
inline uint32_t addr4206_clearAll;      // CLC or JML: the flash state cleared
inline uint32_t addr4206_flashOn;       // REP: the flash code set from A
inline uint32_t addr4206_flashOff;      // LDA #: the running bit cleared
inline uint32_t addr4206_pointerCheck;  // REP: n4206_FlagOnRamPointer
inline uint32_t addr4206_holdOff;       // RTS: the hold flag cleared
// The watched pointer: its bank-0 work-RAM offset, and the value that sets the hold flag.
inline uint32_t addr4206_pointerVar;
inline uint32_t addr4206_pointerTarget;

// The 24-bit pointer at addr4206_pointerVar plus Y, as a 32-bit sum: equal to addr4206_pointerTarget
// (so the pointer's bank is 0), it sets t4206_holdFlag. Always 0: the default REP follows.
int n4206_FlagOnRamPointer(CPU& cpu);

}  // namespace KMRD::titles
