#pragma once
// Family 4209 (titles 4209, 4210, 4379): tells the flash compensation when the game flashes the screen
// and tones down the colours of the flash.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// The colour row at work RAM $1564 (16 words): all mid grey (0x4210) when work RAM $0DC4 or $0DD6 is
// not 0, which also sets t4209_flashTimer to 20, else all white; then entries 1, 8 and 15 white.
// Always 0: the default JSR follows.
int n4209_GreyRow(CPU& cpu);
// The BEQ at $00:8343 falls through without a charge past its opcode, and the palette is brightened by
// 138 (bit 0 of A set) or 117. Always 1: the branch is done.
int n4209_SkipBranch(CPU& cpu);
// The 256 colours of the work-RAM palette at $1404, each channel c turned into c + a x (31 - c) / 256
// and bit 15 cleared, stored little-endian into the ROM image at 0x3A7-0x5A6, from where the game
// loads them. An image too short to hold them is left alone.
void n4209_BrightenPalette(CPU& cpu, int a);

}  // namespace KMRD::titles
