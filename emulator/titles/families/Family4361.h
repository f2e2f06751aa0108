#pragma once
// Family 4361 (titles 4361, 4362, 4373): one 14-colour work-RAM palette blended toward a second one,
// or replaced, when the game's palette is recognised, and two stretches of game code skipped.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// The LDA # whose run is skipped on two direct-page values, and where PC goes then (a PC value of
// the same bank). Title 4373 has neither: both stay 0, and a site of 0 never fires.
inline uint32_t addr4361_redirectSite;
inline uint32_t addr4361_redirectTarget;

// Game data of ours (emulator/titles/data/): the palette recognised at work RAM $0324-$033F, and the
// 14 colours that replace the one at $0404-$041F.
extern const std::array<uint8_t, 28> family4361Signature;
extern const std::array<uint16_t, 14> family4361Replacement;

// On the signature: the palette at $0324 blended 0.6 toward the one at $0404, copied there, and PC to
// $B7C2 (1); else 0.
int n4361_BlendPaletteAndJump(CPU& cpu);
// The bank-0 byte at D + 2 (read through the bus) 4 or 16: PC to the redirect target (1); else 0.
int n4361_RedirectOnDirectPage(CPU& cpu);
// On the signature: the replacement colours to $0404-$041F.
void n4361_ReplacePalette(CPU& cpu);

}  // namespace KMRD::titles
