// Per-title hooks of the CGRAM data port, installed by the per-title code.
#pragma once

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

// Titles 4351/4352: runs after the high byte of a colour is stored, before its derived copies are
// refreshed. Null until the per-title code installs it.
extern void (*dimCgramOnPattern)(KPPU& k);

// Whether every colour high byte stored goes through dimCgramOnPattern: block writes then store
// byte by byte through the data port.
inline bool dimsCgramOnPattern() {
    return (nTitleNumber == 4351 || nTitleNumber == 4352) && dimCgramOnPattern != nullptr;
}

} // namespace KMRD
