// The sprite clipping step: how much of a decoded sprite's row lies on the 256-pixel screen. A
// replaceable hook, so the per-title code can install its own variant.
#pragma once

#include "emulator/ppu/KPPU.h"

namespace KMRD {

using SpriteClipFn = void (*)(KPPU& k, KPPU::SpriteRecord& sprite);

// nRight and nVisibleColumns from nX, nWidth and nColumns.
void clipSpriteRow(KPPU& k, KPPU::SpriteRecord& sprite);

// Called wherever a sprite record's position or size was decoded; clipSpriteRow by default.
extern SpriteClipFn titleClipSpriteRow;

} // namespace KMRD
