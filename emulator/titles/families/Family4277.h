#pragma once
// Family 4277 (titles 4277, 4384, 4385): a flash shown as a palette tinted by the emulator, and the
// game's palette put back afterwards.

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// Every colour of the raw CGRAM copy moved toward the tint of row X / 2 - 1 and handed to the
// picture unit as one block from colour 0; the raw copy then gets the game's colours back, so the
// picture shows the tint while a CGRAM read sees the game's. Always 0.
int n4277_TintPalette(CPU& cpu);
// The raw CGRAM copy handed to the picture unit as one block from colour 0. Always 0.
int n4277_RestorePalette(CPU& cpu);

}  // namespace KMRD::titles
