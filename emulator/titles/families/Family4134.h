#pragma once
// Families 4134 (titles 4134, 4135, 4136, 4138) and 4137: before the first byte of a 32 KiB block move
// from work-RAM bank $7E to $7F, runs of game data in bank $7E that carry a signature are rewritten,
// each byte to (byte - 1 - table byte). The families differ in the moves' addresses and their tables.

#include <array>
#include <cstdint>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

inline constexpr std::array<uint8_t, 4> t4134_signature = {0x50, 0x43, 0x4D, 0x46};

// The byte tables of a family: game data of ours (emulator/titles/data/).
struct BlockMoveTables {
    std::array<uint8_t, 45> d1;  // the run at $7E:D27E
    std::array<uint8_t, 45> d2;  // $7E:D74F
    std::array<uint8_t, 36> d3;  // $7E:A68D
    std::array<uint8_t, 9> d4;   // $7E:AA69
};
extern const BlockMoveTables family4134Tables;
extern const BlockMoveTables family4137Tables;

// The MVN of the lower half's move (Y = $0000) and of the upper half's (Y = $8000), and the tables.
struct BlockMoveSites {
    uint32_t lowerHalf;
    uint32_t upperHalf;
    const BlockMoveTables& tables;
};

// The rewrites of the move the CPU has just fetched the opcode of, when its registers and bank
// operands are those of a trigger (24-bit form). Bus-free: the operands are read from the host memory
// of the program, so nothing is charged or latched twice.
void rewriteRunsBeforeMove(CPU& cpu, const BlockMoveSites& sites);

// The variant body of both families: the trigger's register test in line, then the default MVN.
[[gnu::always_inline]] inline void blockMoveWithRewrites(CPU& cpu, const BlockMoveSites& sites) {
    if (cpu.a == 0x7FFF && cpu.x == 0x8000 && (at24(cpu, sites.lowerHalf) || at24(cpu, sites.upperHalf)))
        rewriteRunsBeforeMove(cpu, sites);
    defaultBody<0x54>(cpu);
}

}  // namespace KMRD::titles
