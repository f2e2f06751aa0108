// CPU pinning for the audio device open and the emulation thread.
#pragma once

#include <cstdint>

namespace KMRD {

// Pins the calling thread to the CPUs whose bits are set in mask (bit n = CPU n). The mask is
// first intersected with the CPUs that are online; when nothing is left the call does nothing,
// so a mask written for the four-core console is harmless on a smaller machine.
void setThreadAffinity(uint32_t mask);

}  // namespace KMRD
