#pragma once
// Family 4319 (titles 4319, 4320, 4405): two flashing effects darkened. The game's own jump index
// sets a fade level; while it is set, three branch sites force the game's brightness byte and clear
// the fixed colour. A screen check greys the whole work-RAM palette buffer.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 24-bit instruction addresses.
inline uint32_t addr4319_screenCheckA;
inline uint32_t addr4319_screenCheckB;
inline uint32_t addr4319_stateDispatch;
inline uint32_t addr4319_dimSiteA;
inline uint32_t addr4319_dimSiteB;
inline uint32_t addr4319_dimSiteC;

// Game data of ours (emulator/titles/data/): BG3 tilemap entries of rows 18-27, columns 12-21, row
// by row, of the screen that n4319_GreyPaletteOnScreen recognises.
extern const std::array<uint16_t, 100> family4319TilemapReference;

// The fade level from the 16-bit X of the game's jump; an index the game's table does not list
// leaves it. Returns 0.
int n4319_SetFadeLevelFromX(CPU& cpu);
// On the recognised screen, the 256 colours of the work-RAM palette buffer ($0500-$06FF) become
// grey. Returns 0.
int n4319_GreyPaletteOnScreen(CPU& cpu);

}  // namespace KMRD::titles
