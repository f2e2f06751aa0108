// What general DMA and HDMA share: the transfer patterns, the cost of a byte, the host runs the
// block paths read from, and the per-title data of the transfers.
#pragma once

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::dma {

// B-bus register offsets of the transfer patterns, in the order written (A to B) or read (B to A).
// One unit as HDMA moves it; a general DMA repeats the offsets until its count runs out.
struct Pattern {
    uint8_t size;
    uint8_t offsets[4];
};
inline constexpr Pattern kPatterns[8] = {
    {1, {0}},          {2, {0, 1}},       {2, {0, 0}},       {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}}, {4, {0, 1, 0, 1}}, {2, {0, 0}},       {4, {0, 0, 1, 1}},
};

// Cycle units of one byte moved (8 master clocks); also the charge per channel and per HDMA line.
inline constexpr int32_t kByteCost = 2048;

// Contiguous host memory behind a bus address: `bytes` readable from `data` without leaving the
// memory the page maps (at most to the end of the 4 KiB page). Null data when the page has none.
struct HostRun {
    const uint8_t* data;
    uint32_t bytes;
};
HostRun hostRun(System& sys, uint8_t bank, uint16_t address);

// Test-only: every general DMA takes the byte-by-byte loop, so the block paths can be compared
// with it.
extern bool g_forceGeneralLoop;

// Game data of titles 4268 and 4270 (the title-screen patch before a VRAM transfer) and of title
// 4262 (the 80 colours of its HDMA colour-maths case). We do not ship it: with `present` clear the
// rows never fire; tests fill them.
struct ScreenPatchData {
    bool present;
    uint8_t reference[44];       // the two 22-byte tilemap runs at source offsets $3A0 and $3E0
    uint8_t replacement[2][22];  // written over those runs on a match
    uint16_t tileWords[16];      // written to VRAM word $0598 on a match
};
struct CgData {
    bool present;
    uint16_t words[80];  // CGRAM entries 32-111
};
extern ScreenPatchData g_screenPatch;
extern CgData g_cgData;

// The KX1 character conversion of a general DMA to $2118: converts count / tile size tiles from
// the BW-RAM bitmap and writes them to VRAM through the block write.
void convertCharacters(System& sys, uint32_t count);

}  // namespace KMRD::dma
