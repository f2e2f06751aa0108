#pragma once
// Family 4278 (titles 4278, 4279, 4280): a branch forced for a few passes and a stretch of game code
// skipped on the second and third pass, two routines cut short while seven bytes of work RAM move
// into the arithmetic unit and back, and (4280) one word of the game's text replaced.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 23-bit form; addr4278_skipTo is a jump target in the bank of the skipped load.
inline uint32_t addr4278_branch;         // BNE
inline uint32_t addr4278_saveScratch;    // LDA dp
inline uint32_t addr4278_restoreScratch; // LDY abs
inline uint32_t addr4278_skipFrom;       // LDA dp
inline uint32_t addr4278_skipTo;

// With n = t4278_branchCount: n = 0 clears X's low byte and sets Z (the branch falls through),
// n = 1-3 sets X's low byte to 1 and clears Z (taken), N cleared in both; then the count becomes
// n + 1 (at most 200) and t4278_skipCount 0. Always 0: the default BNE follows.
int n4278_ForceBranch(CPU& cpu);
// The return of RTS, then bank-0 $0000-$0006 stored straight into the arithmetic unit: dividend
// low and high, quotient low and high, multiplicand, product or remainder low and high. Always 1.
int n4278_SaveScratch(CPU& cpu);
// The return of RTS, then the same seven bytes written back to $0000-$0006 by bus writes. Always 1.
int n4278_RestoreScratch(CPU& cpu);

} // namespace KMRD::titles
