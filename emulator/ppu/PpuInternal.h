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
// Layers that exist per BG mode (bit 4 = sprites). Mode 6 has no BG2: its kind would be whatever the
// previous mode left, so it is never drawn there. Mode 7's BG2 (EXTBG) is chosen by the draw lists.
constexpr uint8_t kModeLayers[8] = {0x1F, 0x17, 0x13, 0x13, 0x13, 0x13, 0x11, 0x13};

// The fixed colour (CGRAM entry 256).
inline uint16_t fixedColour(const KPPU& k) { return k.aCgram[256]; }
// nMathHalf and bMathHalf from the sub screen's use and the maths mode.
void updateMathHalf(KPPU& k);
// Whether layers take their colours from the maths copies (the rule of $212D and $2131).
uint8_t mathCopiesWanted(const KPPU& k);
// bSubScreenNeeded from the sub screen's layers, bMathActive, bAddSubScreen and pseudo hi-res.
void updateSubScreenNeeded(KPPU& k);
// The mosaic bit of each BG layer's index byte on both screens from nMosaicReg and the size.
void applyMosaicBits(KPPU& k);
// nScrollX and nScrollY of a layer from its offset registers and map masks.
void setScroll(KPPU::LayerState& l);
// Region mask of a layer from its depth code and character base.
uint32_t layerRegionMask(const KPPU& k, int layer);

// A byte of the owner's work RAM; 0 without an owner (tests that build the picture unit alone).
uint8_t workRamByte(const KPPU& k, uint32_t address);
// The real palette pointer of a palette copy offset in bytes (0 or -514).
inline const uint16_t* offsetPalette(const uint16_t* palette, int32_t offsetBytes) {
    return palette + offsetBytes / 2;
}

} // namespace KMRD::ppu
