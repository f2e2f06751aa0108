#pragma once
// Family 4285 (titles 4285, 4286, 4287): the fixed colour of a flash worked out from three colour
// curves, and the flash compensation told that a flash is running.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4285_fade; // REP, 23-bit form

// The intensities (0-18) of red, green and blue by step 0-61; entries 62 and 63 are not used.
inline constexpr size_t kCurveSteps4285 = 64;
extern const std::array<std::array<uint8_t, kCurveSteps4285>, 3> family4285Curves;

// With k = 0 when X is 0, else 1: when bank-0 $1E88 + 2k holds 22 and the step byte b at $0F8C + 2k
// is not 0, t4285_flashSeen set and the fixed-colour bytes at $016C + k, $016E + k and $0170 + k
// written from the curves at b - 1 (faded in over b 1-7 and out over b 57-64). Always 0: the default
// REP follows.
int n4285_FadeFixedColour(CPU& cpu);

} // namespace KMRD::titles
