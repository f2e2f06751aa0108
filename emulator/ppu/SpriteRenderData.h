// Per-title data of the sprite renderers: game data that ships with the title, empty (null) by
// default so the rule never fires until it is filled.
#pragma once

#include <cstdint>

namespace KMRD::ppu {

// Title 4263: 512 bytes by nTile + 256 x name table (non-zero = the sprite takes the fixed
// palette) and the 16 fixed colours (bit 15 set on all of them).
extern const uint8_t* g_title4263SpriteTiles;
extern const uint16_t* g_title4263SpritePalette;

} // namespace KMRD::ppu
