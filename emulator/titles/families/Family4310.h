#pragma once
// Family 4310 (titles 4310, 4311, 4312): the game's full white flash becomes a palette lightened 40%
// toward white and restored afterwards; one colour turned white on a known pointer; a stored colour
// brightened; and the flash filter told when a flash starts.

#include <array>
#include <cstdint>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// 24-bit form; the last two are a pointer value and a work-RAM offset.
inline uint32_t addr4310_reset;         // SEI
inline uint32_t addr4310_flash;         // LDX #
inline uint32_t addr4310_brighten;      // STA abs
inline uint32_t addr4310_lighten;       // STA long
inline uint32_t addr4310_restore;       // STA long
inline uint32_t addr4310_whiteCheck;    // LDA [dp]
inline uint32_t addr4310_whitePointer;
inline uint32_t addr4310_paletteBase;   // colour i of the game's palette buffer at + 2i

// Table colour `index` (clamped to 0-95) with each component c moved to c + (31 - c) x `factor`;
// 0 for an entry that holds no colour.
uint16_t n4310_LightenColour(const CPU& cpu, int index, double factor);
// When the buffer holds the plain colours 65-79, colours 17-19, 65-79 and 81-95 lightened by 0.4
// into the buffer and CGRAM; the restore the other way. Otherwise nothing. Always 0.
int n4310_LightenPalette(CPU& cpu);
int n4310_RestorePalette(CPU& cpu);
// The 24-bit pointer at bank-0 D + $40 equal to addr4310_whitePointer: buffer colour 0 white.
// Always 0.
int n4310_WhiteOnPointer(CPU& cpu);
// A = the colour in work RAM $6103 with 3 added to each component (at most 31). Always 0.
int n4310_BrightenA(CPU& cpu);

// Game data (emulator/titles/data/): entries 17-19, 65-79 and 81-95 are colours, the others -1.
extern const std::array<int32_t, 96> kLightenColours4310;

}  // namespace KMRD::titles
