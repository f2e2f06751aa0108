// The base map every cartridge map starts from, and the builders' guards.

#include <gtest/gtest.h>

#include "emulator/cpu/tests/ReferenceMap.h"
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

using MemoryMapBase = SystemTest;

// The block's fields are dirtied first, so each check proves the call overwrote them. The 4096
// entries are 256 banks of 16 pages. In a system bank, pages 2 and 3 become picture I/O and pages
// 4 and 5 become CPU I/O, all with fast access; every other page is unmapped and slow.
TEST_F(MemoryMapBase, ClearMemoryMapGivesTheBaseMapAndClearsFastRomAndScratch) {
    PageTableBlock& block = sys->kx1.pages;
    block.fastRom = 1;
    block.scratchRam[100] = 7;
    block.read[0x123] = 99;
    block.accessTime[0x7E0] = 5;
    System::clearMemoryMap(block);
    EXPECT_EQ(block.fastRom, 0);
    EXPECT_EQ(block.scratchRam[100], 0);
    for (unsigned index = 0; index < 4096; ++index) {
        const unsigned bank = index >> 4, page = index & 15;
        const bool io = systemBank(bank) && page >= 2 && page <= 5;
        const uintptr_t kind = io ? (page <= 3 ? kPagePictureIo : kPageCpuIo) : kPageUnmapped;
        ASSERT_EQ(block.read[index], kind) << "page index " << index;
        ASSERT_EQ(block.write[index], kind) << "page index " << index;
        ASSERT_EQ(block.accessTime[index], io ? kAccessFast : kAccessSlow) << "page index " << index;
    }
}

// Compares the read and write entry of every page of a fresh system, with no image mapped, against
// basePage.
TEST_F(MemoryMapBase, WorkRamMapsLowPagesOfTheSystemBanksAndAllOf7EAnd7F) {
    for (unsigned index = 0; index < 4096; ++index) {
        const unsigned bank = index >> 4, page = index & 15;
        const ExpectedPage expected = basePage(bank, page);
        ASSERT_TRUE(samePage(expected.read, decodeEntry(*sys, sys->pages, sys->pages.read[index]), 1))
            << "bank " << bank << " page " << page;
        ASSERT_TRUE(samePage(expected.write, decodeEntry(*sys, sys->pages, sys->pages.write[index]), 1))
            << "bank " << bank << " page " << page;
    }
}

// A snapshot of the read table taken before all five builders run shows that, with no ROM loaded,
// none of them writes an entry.
TEST_F(MemoryMapBase, BuildersDoNothingWithoutARom) {
    std::vector<uintptr_t> before(sys->pages.read, sys->pages.read + kPageCount);
    sys->buildMemoryMap();
    sys->buildMemoryMap64K();
    sys->buildMemoryMapChipKind3();
    sys->buildMemoryMapChipKind5();
    sys->buildMemoryMapAccelerator();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), sys->pages.read));
}

// Type byte 3 needs the command coprocessor fitted. Page 8 is blanked so that a rebuild would show
// by restoring it. Once the global load setting says the unit is fitted, the same call maps page 6
// to the coprocessor and restores page 8.
TEST_F(MemoryMapBase, PlainBuilderRefusesType3WithoutTheCommandCoprocessor) {
    mapImage();
    std::vector<uintptr_t> before(sys->pages.read, sys->pages.read + kPageCount);
    sys->cartridge.typeByte = 3;
    sys->pages.read[0x008] = kPageUnmapped;  // a rebuild would restore the ROM page
    sys->buildMemoryMap();
    EXPECT_EQ(sys->pages.read[0x008], kPageUnmapped);
    System::s_load.commandCoprocessorFitted = 1;
    sys->buildMemoryMap();
    EXPECT_EQ(sys->pages.read[0x006], kPageCommandCoprocessor);
    EXPECT_EQ(sys->pages.read[0x008], before[0x008]);
}

}  // namespace
}  // namespace KMRD::test
