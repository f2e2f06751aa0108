// Per-title hooks of the CGRAM data port, installed by the per-title code.
#pragma once

#include "emulator/ppu/KPPU.h"

namespace KMRD {

// Titles 4351/4352: runs after the high byte of a colour is stored, before its derived copies are
// refreshed. Null until the per-title code installs it.
extern void (*dimCgramOnPattern)(KPPU& k);

} // namespace KMRD
