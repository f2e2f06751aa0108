// Sound-CPU cycle counts per opcode. A handler charges its count times SoundCPU::s_cycleCost before its
// first access; conditional branches add kSoundCpuBranchTakenCycles once the branch is taken. TCALL's
// 10 cycles are split 8 before the push and 2 after the vector read.
#pragma once

#include <array>
#include <cstdint>

namespace KMRD {

// clang-format off
inline constexpr std::array<uint8_t, 256> kSoundCpuCycleTable = {
//  x0 x1  x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
     2, 10, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,  // 0x
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,  // 1x
     2, 10, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,  // 2x
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,  // 3x
     2, 10, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,  // 4x
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,  // 5x
     2, 10, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,  // 6x
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,  // 7x
     2, 10, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,  // 8x
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5, // 9x
     3, 10, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,  // Ax
     2, 10, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,  // Bx
     3, 10, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,  // Cx
     2, 10, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,  // Dx
     2, 10, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,  // Ex
     2, 10, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,  // Fx
};
// clang-format on

inline constexpr int kSoundCpuBranchTakenCycles = 2;
inline constexpr int kSoundCpuTcallCyclesBeforePush = 8;

} // namespace KMRD
