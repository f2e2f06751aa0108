#pragma once
// Counters of the stand-ins that replace whole neighbour units (the program's and the frame tests'
// one copy): the test-only sound CPU (emulator/stubs/frame) whose every instruction costs two cycles,
// and the tests' fixed-cost accelerator opcode table (emulator/stubs/AcceleratorOpcodeTableFake.cpp).

#include <cstdint>

namespace KMRD {
struct KX1;
}

namespace KMRD::standins {

// Cycle units each stand-in accelerator instruction adds beyond its opcode fetch.
inline constexpr int32_t kAcceleratorInstructionCost = 1536;
// Sound cycles of each stand-in sound-CPU instruction.
inline constexpr int32_t kSoundInstructionCycles = 2;

inline uint64_t g_acceleratorInstructions = 0;
inline uint32_t g_lastAcceleratorSlot = 0;  // width mode x 256 + opcode of the last fake instruction
// Called by every fake accelerator instruction after its charge, when set (a test's program).
inline void (*g_acceleratorInstructionHook)(KX1&) = nullptr;
inline uint64_t g_soundInstructions = 0;

inline void resetCounters() {
    g_acceleratorInstructions = g_soundInstructions = 0;
    g_lastAcceleratorSlot = 0;
    g_acceleratorInstructionHook = nullptr;
}

}  // namespace KMRD::standins
