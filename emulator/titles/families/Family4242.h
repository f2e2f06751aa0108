#pragma once
// Family 4242 (titles 4242, 4245, 4246, 4247, 4266, 4267, 4338, 4339): flashes toned down and timing
// kept. Titles 4245-4247 scale the fixed colour the game adds in its flashes, pull a palette toward
// grey and replace colours in work RAM; 4242 replaces a pseudo-random screen shake by a fixed pattern,
// a computed value by a table and recomputes a faded colour; 4242, 4245-4247, 4338 and 4339 postpone
// interrupts for a few instructions at chosen places. 4266 and 4267 have only their step functions.

#include <array>
#include <cstdint>
#include <span>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// Titles 4245-4247, instructions in the 23-bit form.
inline uint32_t addr4242_resetSei;
inline uint32_t addr4242_brightness35;
inline uint32_t addr4242_brightnessOff1;
inline uint32_t addr4242_brightnessByX;
inline uint32_t addr4242_brightnessOff2;
inline uint32_t addr4242_brightness25;
inline uint32_t addr4242_brightnessOff3;
inline uint32_t addr4242_brightnessOff4;
inline uint32_t addr4242_greyPalette;
inline uint32_t addr4242_greyPaletteAlt;
inline uint32_t addr4242_saveA;
inline uint32_t addr4242_pullA;
inline uint32_t addr4242_copyPalette;

// Game data of ours (emulator/titles/data/): the two sets of colours 17-31 and 33-47 that the
// brightness hook recognises (15 + 15 colours), and the palette of 8 colours that
// n4242_CopyPaletteOnState writes.
inline constexpr size_t kReferenceColours4242 = 30;
extern const std::array<std::array<uint16_t, kReferenceColours4242>, 2> family4242ColourSets;
extern const std::array<uint8_t, 16> family4242Palette;

// At one of the seven brightness addresses, with colours 17-31 and 33-47 of the raw CGRAM copy equal
// to one of the two sets: t4242_brightnessPercent set by the address (35 for A = $00BF, by X, 25, or
// 0). Always 0: the default follows.
int n4242_SetBrightnessPercent(CPU& cpu);
// At addr4242_greyPalette, or addr4242_greyPaletteAlt with X = $8A00 and DBR = $14: the 128 colours
// of work RAM $0CDB written to $0BDB with their contrast reduced to f/15 around mid grey (f = 13
// when 22 bytes of the palette are those of one scene, else 6). Always 0.
int n4242_FadePaletteToGrey(CPU& cpu);
// When the bank-0 word at D + $2A is $0280 and the work-RAM word at $34C7 is $1F40: the palette of
// ours written to work RAM $EE30 and $EE40. Always 0: the default RTS follows.
int n4242_CopyPaletteOnState(CPU& cpu);

// Titles 4245 and 4247 (titles 4246's setter is its row of the family's address rows).
void setTitleHookAddresses4245(uint16_t title);

namespace family4242 {
void setTitleHookAddresses4246(uint16_t title);
// The registry rows of titles 4245-4247 (Family4242Colour.cpp).
std::span<const TitleVariantRow> colourTitleVariants();
}  // namespace family4242

}  // namespace KMRD::titles
