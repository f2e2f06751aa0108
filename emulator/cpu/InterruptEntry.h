#pragma once
// What every interrupt entry does before it loads its vector: pushes the program word (PBR too in
// native mode), pushes P and leaves it in the open-bus byte, clears D and sets I.

#include "emulator/cpu/System.h"

namespace KMRD {

// Returns whether the entry is made in emulation mode (it then uses the emulation vector).
inline bool pushInterruptState(CPU65816<System>& cpu, uint32_t word) {
    const bool emulation = cpu.flagE != 0;
    if (emulation)
        cpu.push16(uint16_t(word));
    else
        cpu.push24(word);
    const uint8_t p = cpu.getP();
    cpu.openBus = p;
    cpu.push8(p);
    cpu.flagD = 0;
    cpu.flagI = 1;
    cpu.pStale = 1;
    return emulation;
}

}  // namespace KMRD
