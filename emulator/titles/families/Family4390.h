#pragma once
// Family 4390 (title 4390): screen data in work RAM replaced from tables of ours, the notice text the
// game draws into video RAM redrawn, two colours set, and one store held until the display reaches
// the middle of the picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// A character table: byte 0 the width in pixels, byte 1 the height in rows, then one byte a pixel,
// row by row; a pixel is drawn when its byte has bit 0 or bit 1 set.
inline constexpr size_t kCharTableWidth = 128;
inline constexpr size_t characterTableBytes(size_t height) { return 2 + kCharTableWidth * height; }
using CharTable3Rows = std::array<uint8_t, characterTableBytes(10)>;  // the three-line notice
using CharTable2Rows = std::array<uint8_t, characterTableBytes(8)>;   // the two-line notices

// Game data of ours (emulator/titles/data/): the notice text.
extern const CharTable3Rows nTMV_Copyright_Chr_3gyo_Title0_Page0;
extern const CharTable3Rows nTMV_Copyright_Chr_3gyo_Title0_Page1;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title0_Page0;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title0_Page1;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title1_Page0;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title1_Page1;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title2_Page0;
extern const CharTable2Rows nTMV_Copyright_Chr_2gyo_Title2_Page1;

// Game data of ours: the screens of work RAM, 896 words each. A and C are replaced by B and D at
// $3000-$36FF, E by F at $1:0010-$1:070F.
inline constexpr size_t kScreenWords4390 = 896;
using Screen4390 = std::array<uint16_t, kScreenWords4390>;
extern const Screen4390 family4390ReferenceA, family4390ReplacementB;
extern const Screen4390 family4390ReferenceC, family4390ReplacementD;
extern const Screen4390 family4390ReferenceE, family4390ReplacementF;

// Redraws the notice text in video RAM: mode 0 in the 2-bit tiles at $5900, modes 1 and 2 in the 4-bit
// tiles at $2900, each with its own two-line notice. Always 0: the default follows.
int nTMV_CharWrite(CPU& cpu, int mode);

// Draws `table` into the tile data at word address `base`, 16 tiles (128 pixels) wide, from row
// `firstRow` on, in colour `colour`; `bitsPerPixel` is 4 or 2. Each word changed is read from the
// picture unit's copy and written back through the data ports, its address set first.
void n4390_WriteCharRows(CPU& cpu, uint16_t base, int bitsPerPixel, int firstRow, std::span<const uint8_t> table,
                         uint8_t colour);

}  // namespace KMRD::titles
