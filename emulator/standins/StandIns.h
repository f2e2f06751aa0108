#pragma once
// Counters of the stand-ins that replace whole neighbour units (the program's and the frame tests'
// one copy): an accelerator whose every instruction costs a fixed time, and the test-only sound CPU
// (emulator/stubs/frame) whose every instruction costs two cycles.

#include <cstdint>

namespace KMRD::standins {

// Cycle units each stand-in accelerator instruction adds beyond its opcode fetch.
inline constexpr int32_t kAcceleratorInstructionCost = 1536;
// Sound cycles of each stand-in sound-CPU instruction.
inline constexpr int32_t kSoundInstructionCycles = 2;

inline uint64_t g_acceleratorInstructions = 0;
inline uint64_t g_soundInstructions = 0;

inline void resetCounters() {
    g_acceleratorInstructions = g_soundInstructions = 0;
}

}  // namespace KMRD::standins
