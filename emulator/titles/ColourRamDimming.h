#pragma once
// Titles 4351 and 4352: when the game has just uploaded one recognised palette (colours 16-95), the
// fifteen colours 97-111 of the palette behind it are shown at half brightness. The picture unit
// calls the routine after every colour high byte these titles store (KMRD::dimCgramOnPattern,
// installed at every load by prepareTitle).

#include <array>
#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD::titles {

// The byte address that ends the upload: the high byte of colour 111.
inline constexpr int kDimTriggerByteAddress = 223;
// The compared colours 16-95, and the dimmed colours 97-111.
inline constexpr int kDimPatternFirst = 16;
inline constexpr int kDimmedFirst = 97;
inline constexpr int kDimmedLast = 111;
// A reference entry that matches any colour.
inline constexpr uint16_t kAnyColour = 0xFFFF;

// The recognised colours 16-95, one entry a colour.
extern const std::array<uint16_t, 80> kDimPatternReference;

// Halves every channel (the remainder dropped) of colours 97-111 in the three CGRAM copies when the
// byte address is the trigger and colours 16-95 match the reference; otherwise does nothing.
void dimCgramOnPattern(KPPU& k);

}  // namespace KMRD::titles
