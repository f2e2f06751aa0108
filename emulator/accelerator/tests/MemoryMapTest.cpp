// The accelerator's own map of a 4 MiB cartridge, address by address, and a main-CPU program that
// reaches the accelerator's memory through the main CPU's map.

#include <gtest/gtest.h>

#include <sstream>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// Adds nothing to Kx1Test; the tests use its helpers to build maps and to read the page tables and
// the ROM image.
class Kx1MemoryMap : public Kx1Test {};

// An all-ones offset lies past the end of any 4 MiB image. A row carrying it is therefore checked
// as a page kind rather than followed into the ROM.
constexpr uint32_t kNoRom = 0xFFFFFFFF;

TEST_F(Kx1MemoryMap, AcceleratorMapOfA4MiBImage) {
    struct Row {
        uint8_t bank;
        uint16_t address;
        uintptr_t kind;      // for pages that are not ROM
        uint32_t romOffset;  // of the byte at the address, or kNoRom
        // The exact accessTime value expected for the page that holds the address.
        int16_t time;
    };
    const Row rows[] = {
        {0x00, 0x0000, kPageAcceleratorIram, kNoRom, 512},
        {0x00, 0x1000, kPageUnmapped, kNoRom, 2048},
        {0x00, 0x2000, kPagePictureIo, kNoRom, 1536},
        {0x00, 0x3000, kPageAcceleratorIram, kNoRom, 512},
        {0x00, 0x4000, kPageCpuIo, kNoRom, 1536},
        {0x00, 0x6000, kPageAcceleratorRamWindow, kNoRom, 1024},
        {0x00, 0x8000, 0, 0x000000, 512},
        {0x25, 0x9000, 0, 0x129000, 512},
        {0x80, 0x8000, 0, 0x200000, 512},
        {0xA0, 0x8000, 0, 0x300000, 512},
        {0xC3, 0x1234, 0, 0x031234, 512},
        {0x40, 0x0000, kPageCartRam256KWindow, kNoRom, 1024},
        {0x44, 0x0000, kPageUnmapped, kNoRom, 2048},
        {0x60, 0x0000, kPageAcceleratorBitmap, kNoRom, 1024},
        {0x70, 0x0000, kPageUnmapped, kNoRom, 2048},
    };
    // Builds the accelerator's tables over a 4 MiB image: 4u << 20 is 4,194,304 bytes.
    mapAccelerator(4u << 20, 5);
    const PageTableBlock& pages = kx1().pages;
    for (const Row& row : rows) {
        // Rows name single bytes. pageIndex gives the slot of the 4 KiB page holding that byte, so
        // one entry serves, for example, $25:9000 through $25:9FFF.
        const uint32_t index = pageIndex(row.bank, row.address);
        std::ostringstream where;
        where << "$" << std::hex << int(row.bank) << ":" << row.address;
        EXPECT_EQ(pages.accessTime[index], row.time) << where.str();
        if (row.romOffset == kNoRom) {
            // A non-ROM page must carry the same kind in both the read table and the write table.
            EXPECT_EQ(pages.read[index], row.kind) << where.str();
            EXPECT_EQ(pages.write[index], row.kind) << where.str();
        } else {
            // This is an assert rather than an expect because hostBlock only means something on a
            // host entry, and the next line follows it.
            ASSERT_TRUE(isHostEntry(pages.read[index])) << where.str();
            // Entries point at the start of a page, so the low 12 bits of the address are added
            // back. For $C3:1234, the page start plus $234 must equal romImage + $031234.
            EXPECT_EQ(hostBlock(pages.read[index]) + (row.address & 0xFFF), sys->romImage + row.romOffset)
                << where.str();
            // Reading through Cpu::read8 checks that the accelerator's own read path agrees with
            // the table entry.
            EXPECT_EQ(Cpu::read8(kx1(), row.bank, row.address), romByte(row.romOffset)) << where.str();
            EXPECT_EQ(pages.write[index], kPageUnmapped) << where.str() << ": ROM ignores writes";
        }
    }
}

// The program's results in work RAM (tests/programs/kx1_mainbus.s).
constexpr uint32_t kLinearCopy = 0x1000, kIramCopy = 0x2000, kOpenBusReads = 0x0F00, kRomCopies = 0x0E00;

TEST_F(Kx1MemoryMap, MainCpuProgramReachesWindowIramAndRom) {
    testing::TestConsole console;
    // Asserted because, if the program did not finish, none of the result bytes below mean
    // anything.
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_MAINBUS_BIN));
    System& s = console.system();
    ASSERT_EQ(s.kx1.bwramSize, 32u * 1024);

    // Byte i was written as i ^ 0xA5, so byte 3 is 0xA6. Both the program's copy in work RAM and
    // cartridge RAM itself must hold that value.
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(s.workRam[kLinearCopy + i], uint8_t(i ^ 0xA5)) << "window byte " << i << " read at $40:" << i;
        EXPECT_EQ(s.cartridgeRam[i], uint8_t(i ^ 0xA5)) << "BW-RAM byte " << i;
    }
    // I-RAM is checked as 1,024 little-endian words over 2 KiB. The word at x is x ^ 0xC3A5, so x
    // = 2 gives 0xC3A7: low byte 0xA7 at offset 2 and 0xC3 at offset 3.
    for (uint32_t x = 0; x < 0x800; x += 2) {
        const uint16_t word = uint16_t(x ^ 0xC3A5);
        EXPECT_EQ(s.workRam[kIramCopy + x], uint8_t(word)) << "I-RAM " << x;
        EXPECT_EQ(s.workRam[kIramCopy + x + 1], uint8_t(word >> 8)) << "I-RAM " << x + 1;
        // Only the even bytes of I-RAM itself are compared here.
        EXPECT_EQ(s.acceleratorIram[x], uint8_t(word)) << "I-RAM " << x;
    }
    // Open bus holds the high byte of the operand address the load latched.
    EXPECT_EQ(s.workRam[kOpenBusReads], 0x38);
    EXPECT_EQ(s.workRam[kOpenBusReads + 1], 0x22);
    // The first 16 ROM bytes are read once at $C0:0000 and once at $00:8000, and both copies must
    // equal the start of the image.
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(s.workRam[kRomCopies + i], s.romImage[i]) << "$C0:" << i;
        EXPECT_EQ(s.workRam[kRomCopies + 16 + i], s.romImage[i]) << "$00:8000 + " << i;
    }
}

}  // namespace
}  // namespace KMRD::test
