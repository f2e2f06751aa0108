// Pointer rebuilds shared by power-on, the state-load rebuild and the register decoders.
#pragma once

#include "emulator/ppu/KPPU.h"

namespace KMRD::ppu {

// Tilemap quadrant pointers and column table of a layer from its nScreenReg.
void setMapPointers(KPPU& k, int layer);
// BG palette bases of the sub screen for the current BG mode, and the main screen's from them.
void setScreenPalettes(KPPU& k);
// The tile and palette pointers of one decoded sprite from its fields.
void setSpritePointers(KPPU& k, int sprite);
// A byte of the owner's work RAM; 0 without an owner (tests that build the picture unit alone).
uint8_t workRamByte(const KPPU& k, uint32_t address);
// The real palette pointer of a palette copy offset in bytes (0 or -514).
inline const uint16_t* offsetPalette(const uint16_t* palette, int32_t offsetBytes) {
    return palette + offsetBytes / 2;
}

} // namespace KMRD::ppu
