#pragma once
// Family 4301 (titles 4301, 4302, 4303): one entry of the game's video-RAM transfer queue carried out
// by DMA at once, in place of the game's own loop, without spending emulated time.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4301_transfer; // LDX #, 24-bit form
inline uint32_t addr4301_loopExit; // jump target, bank 0

// The 8-byte queue entry at DBR:(Y + $1702) programs DMA channel 0 (two registers from $2118): source
// address, source bank, size and the video-RAM address from its words; then $420B starts it. The
// cycle counter and the event machine's position are put back afterwards, so no time passes and no
// line event runs. Then Y + 8 and PBR:PC = addr4301_loopExit. Always 1: the LDX is not carried out.
int n4301_RunQueuedTransfer(CPU& cpu);

} // namespace KMRD::titles
