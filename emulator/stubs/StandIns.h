#pragma once
// Counters of the stand-ins that replace whole neighbour units (the program's and the frame tests'
// one copy): the test-only sound CPU (emulator/stubs/frame) whose every instruction costs two cycles.

#include <cstdint>

namespace KMRD::standins {

// Sound cycles of each stand-in sound-CPU instruction.
inline constexpr int32_t kSoundInstructionCycles = 2;

inline uint64_t g_soundInstructions = 0;

inline void resetCounters() {
    g_soundInstructions = 0;
}

}  // namespace KMRD::standins
