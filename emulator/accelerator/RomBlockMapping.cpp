// The ROM block registers $2220-$2223: each rewrites the ROM pages of two areas in the read tables
// of both processors (the write tables and the access times stay as the map builder made them).
// Written with 0, 1, 2 and 3 they give the power-on map.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint32_t kBlockSize = 0x100000;
constexpr uint32_t kPageSize = 0x1000;
constexpr uint8_t kSelectBlock = 0x80;  // the 32 KiB area follows the value's block too

// A register's two areas: 32 banks at $8000-$FFFF, and 16 banks of 64 KiB.
struct RomBlockAreas {
    uint8_t firstLowBank;
    uint32_t defaultStart;  // of the 32 KiB area while bit 7 is clear
    uint8_t firstHighBank;
};

constexpr RomBlockAreas kAreas[4] = {
    {0x00, 0x000000, 0xC0},
    {0x20, 0x100000, 0xD0},
    {0x80, 0x200000, 0xE0},
    {0xA0, 0x300000, 0xF0},
};

// Gives the pages of `bankCount` banks from `firstPage` on consecutive ROM offsets from `offset`.
void mapArea(System& sys, unsigned firstBank, unsigned bankCount, unsigned firstPage, uint32_t offset) {
    for (unsigned bank = firstBank; bank < firstBank + bankCount; ++bank) {
        for (unsigned page = firstPage; page < 16; ++page) {
            const uintptr_t entry = sys.romEntry(offset);
            const uint32_t index = pageIndex(uint8_t(bank), uint16_t(page << 12));
            sys.pages.read[index] = entry;
            sys.kx1.pages.read[index] = entry;
            offset += kPageSize;
        }
    }
}

}  // namespace

void KX1::mapRomBlock(unsigned block, uint8_t value) {
    System& sys = *system;
    if (!sys.romImage || sys.romSize == 0) return;
    const RomBlockAreas& areas = kAreas[block & 3];
    const uint32_t selected = uint32_t(value & 0x7F) * kBlockSize;
    mapArea(sys, areas.firstLowBank, 32, 8, (value & kSelectBlock) ? selected : areas.defaultStart);
    mapArea(sys, areas.firstHighBank, 16, 0, selected);
}

}  // namespace KMRD
