#pragma once
// Family 4239 (title 4239): two screens repaired in video RAM once they are exactly the expected
// ones, a panel of BG2 blanked and a run of BG3 tiles without their vertical flip.

#include <array>
#include <cstddef>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// The tilemap screens the repairs compare with: game data of ours (emulator/titles/data/).
inline constexpr size_t kScreenEntries4239 = 32 * 32;
inline constexpr size_t kBg2PanelEntries4239 = 10 * 10;
// BG1's first screen; BG2's right-hand screen, rows 18-27, columns 22-31 (10 a row); BG3's first screen.
extern const std::array<uint16_t, kScreenEntries4239> family4239Bg1Reference;
extern const std::array<uint16_t, kBg2PanelEntries4239> family4239Bg2Reference;
extern const std::array<uint16_t, kScreenEntries4239> family4239Bg3Reference;

// When BG2's right-hand screen holds $0811 in rows 18-27, columns 4-13, its first screen the same in
// columns 12-21, the right screen's columns 22-31 of those rows and BG1's first screen equal their
// references: the right screen's rows 18-27, columns 4-13 set to 0. Always 0: the default SEP follows.
int n4239_BlankBg2Panel(CPU& cpu);
// When BG3's first screen equals its reference, its $A200 entries become $2200 and its $E200 entries
// $6200. Always 0: the default LDA # follows.
int n4239_UnflipBg3Tiles(CPU& cpu);

}  // namespace KMRD::titles
