#pragma once
// Counters of the stand-ins that replace whole neighbour units in the frame tests and the frame
// benchmark: a sound CPU whose every instruction costs two cycles, an accelerator whose every
// instruction costs a fixed time, and the $7F40 coprocessor's program runner.

#include <cstdint>

namespace KMRD::standins {

// Cycle units each stand-in accelerator instruction adds beyond its opcode fetch.
inline constexpr int32_t kAcceleratorInstructionCost = 1536;
// Sound cycles of each stand-in sound-CPU instruction.
inline constexpr int32_t kSoundInstructionCycles = 2;

inline uint64_t g_acceleratorInstructions = 0;
inline uint64_t g_soundInstructions = 0;
inline uint64_t g_coprocessor7F40Runs = 0;

inline void resetCounters() {
    g_acceleratorInstructions = g_soundInstructions = g_coprocessor7F40Runs = 0;
}

}  // namespace KMRD::standins
