#pragma once
// Per-title hook fields that live in another unit's record, reached under their per-title names.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD {

// Title 4397's colour-RAM block override: while both are nonzero the picture unit's block writer
// rewrites part of every full palette it stores. The words are the picture unit's, which reads them.
inline uint16_t& t4397_cgramOverride(System& sys) {
    return sys.ppu.bPatchEnableA;
}
inline uint16_t& t4397_cgramColour(System& sys) {
    return sys.ppu.bPatchEnableB;
}

}  // namespace KMRD
