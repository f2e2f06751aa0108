#pragma once
// Family 4335 (titles 4335, 4336): the game's four flash effects kept as flags, the percentage by
// which the picture unit scales every fixed-colour write (t4335_colourPercent; the frame runner ends
// it 8 frames after the last arming), and three clamped colour limits.

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// For each flag set, in the order bits 3, 0, 2, 1 (limits 25, 25, 50, 70): the strength at 8 and the
// percentage at the limit unless a smaller one is on. Returns 0.
int n4335_ArmColourPercent(CPU& cpu);
// Three colour limits from six direct-page words, each at most 15, written as words to $80:0318,
// $80:031A and $80:031C; all through the bus. Returns 0.
int n4335_SetFixedColourLimits(CPU& cpu);

}  // namespace KMRD::titles
