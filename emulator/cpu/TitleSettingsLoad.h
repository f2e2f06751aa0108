#pragma once
// The per-title and per-chip switches of the loaded image, written once by the load (the shell's
// and the test loader's) before the console is powered on and only read afterwards.

#include <cstdint>

namespace KMRD {

// Writes every switch from the title number and the header's chip kind: the load settings (chip
// switches, step limit, hold options, line history), the internal-operation time, the line length
// and default line timing, the picture unit's title words, the sound CPU's title number and cycle
// cost, its divide mode and the DSP options. The chip switches by title number apply only when
// the chip kind is 0.
void applyTitleSettings(uint16_t title, uint8_t chipKind);

}  // namespace KMRD
