// CPU pinning for the audio device open and the emulation thread.
#pragma once

#include <cstdint>

namespace KMRD {

// Pins the calling thread to the CPUs whose bits are set in mask (bit n = CPU n), narrowed to the CPUs
// the process was given; when nothing is left the thread has the CPUs it inherited (those before its
// first pin), so a mask written for the four-core console neither fails on a smaller machine, nor widens
// a restriction, nor leaves the thread on an earlier mask's CPU.
void setThreadAffinity(uint32_t mask);

}  // namespace KMRD
