// The BW-RAM windows and the bitmap view through the accelerator's bus: pixel packing, the window
// maps, block and pixel numbers past BW-RAM, and the save tracking of titles 4255 and 4256.

#include <gtest/gtest.h>

#include <functional>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// Both constants are 0x80 but go to different registers: bit 7 of the window map selects the
// bitmap view, and bit 7 of bitmapFormat selects 2-bit pixels instead of 4-bit.
constexpr uint8_t kBitmapView = 0x80, kTwoBit = 0x80;

// The write tracker as one number: written flag, lowest and highest address, write count.
uint64_t tracker(const System& s) {
    // Each field gets 16 bits (flag at 48, lowest at 32, highest at 16, count at 0), so one
    // EXPECT_EQ compares all four without overlap.
    return uint64_t(s.sramWritten) << 48 | uint64_t(s.sramLowest) << 32 | uint64_t(s.sramHighest) << 16 |
           s.sramWriteCount;
}
// For example, tracked(0x7F10, 0x7F10, 1) is 1 << 48 | 0x7F10 << 32 | 0x7F10 << 16 | 1.
constexpr uint64_t tracked(uint16_t lowest, uint16_t highest, uint16_t count) {
    return uint64_t(1) << 48 | uint64_t(lowest) << 32 | uint64_t(highest) << 16 | count;
}
// The state the loop sets before each row (flag 0, lowest $FFFF, highest 0, count 0), so a row
// that equals it made no tracked write.
constexpr uint64_t kUntracked = uint64_t(0xFFFF) << 32;

class Kx1Window : public Kx1Test {};

TEST_F(Kx1Window, WindowsBitmapAndTracking) {
    struct Row {
        const char* name;
        uint16_t title;
        uint8_t ramSizeByte;
        std::function<uint64_t(KX1&, uint8_t* bwram)> run;
        uint64_t expected;
    };
    const Row rows[] = {
        {"$2225 = $81, 4-bit: $6001 reads the high nibble of BW-RAM $1000", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             // With 4-bit pixels two pixels share a byte and a bitmap block spans $1000 bytes, so
             // block 1 starts at byte $1000 and pixel 1 is its high nibble: $9C gives 9.
             bwram[0x1000] = 0x9C;
             k.setKx1WindowMap(0x81);
             return uint64_t(Cpu::read8(k, 0x00, 0x6001));
         },
         0x9},
        {"... and writing $5A there sets that nibble alone", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[0x1000] = 0x9C;
             k.setKx1WindowMap(0x81);
             // Only the value's low nibble is stored, into the high nibble: $9C becomes $AC.
             Cpu::write8(k, 0x00, 0x6001, 0x5A);
             return uint64_t(bwram[0x1000]);
         },
         0xAC},
        {"$81 then $02: the byte view of block 2", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[0x4000 + 0x123] = 0x66;
             k.setKx1WindowMap(0x81);
             // Bit 7 clear selects the byte view, whose blocks are $2000 bytes: block 2 starts at
             // $4000.
             k.setKx1WindowMap(0x02);
             return uint64_t(Cpu::read8(k, 0x00, 0x6123));
         },
         0x66},
        {"then $80: the byte view keeps block 2, the bitmap view shows block 0", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[1] = 0x4E;
             k.setKx1WindowMap(0x02);
             k.setKx1WindowMap(0x80);
             // The window pointer stays at $4000 from the byte view, while $6003 reads pixel 3,
             // the high nibble of byte 1: $4E gives 4.
             return uint64_t(k.kx1Window - bwram) << 8 | Cpu::read8(k, 0x00, 0x6003);
         },
         0x4000 << 8 | 0x4},
        {"2-bit: $60:0005 reads bits 2-3 of BW-RAM 1", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             // Bank $60 addresses pixels directly; in 2-bit mode byte 1 holds pixels 4-7, low bits
             // first, so pixel 5 is bits 2-3.
             bwram[1] = 0xD8;  // pixels 4-7: 0, 2, 1, 3
             k.bitmapFormat = kTwoBit;
             return uint64_t(Cpu::read8(k, 0x60, 0x0005));
         },
         2},
        {"a write to $64:0000 changes the pixel of $60:0000", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[0] = 0x77;
             bwram[0x20000] = 0x77;
             // The write from bank $64 lands on pixel 0 (byte 0's low nibble, $77 to $7A) and
             // leaves byte $20000 as it was.
             Cpu::write8(k, 0x64, 0x0000, 0x0A);
             return uint64_t(bwram[0]) << 8 | bwram[0x20000];
         },
         0x7A77},
        {"a read of $64:0000 reads pixel $40000", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[0] = 0x77;
             // The read, unlike the write above, reaches pixel $40000, the low nibble of byte
             // $20000: $3B gives B.
             bwram[0x20000] = 0x3B;
             return uint64_t(Cpu::read8(k, 0x64, 0x0000));
         },
         0xB},
        {"a 2-bit pixel write keeps the byte's other pixels", 4000, 8,
         [](KX1& k, uint8_t* bwram) {
             bwram[0x10] = 0xFF;
             k.bitmapFormat = kTwoBit;
             Cpu::write8(k, 0x60, 0x0042, 0xFE);  // pixel $42 is bits 4-5 of byte $10; value & 3 = 2
             // $FF with bits 4-5 set to binary 10 gives $EF.
             return uint64_t(bwram[0x10]);
         },
         0xEF},
        {"a pixel past 32 KiB of BW-RAM wraps to its size", 4000, 5,
         [](KX1& k, uint8_t* bwram) {
             // A ramSizeByte of 5 gives 32 KiB, so byte $7FFFF wraps to $7FFF, and the odd pixel
             // takes its high nibble, C.
             bwram[0x7FFF] = 0xC1;
             return uint64_t(Cpu::read8(k, 0x6F, 0xFFFF));  // pixel $FFFFF: byte $7FFFF, wrapped
         },
         0xC},
        {"window blocks past 32 KiB of BW-RAM wrap to its size", 4000, 5,
         [](KX1& k, uint8_t* bwram) {
             // Block $7F at $2000 bytes is $FE000 and block $1F is $3E000; both wrap modulo $8000
             // to $6000.
             k.setKx1WindowMap(0x7F);
             k.setCpuWindowMap(0x1F);
             return uint64_t(k.kx1Window - bwram) << 32 | uint64_t(k.cpuWindow - bwram);
         },
         uint64_t(0x6000) << 32 | 0x6000},
        {"title 4255: a window write at $7F10 is tracked", 4255, 8,
         [this](KX1& k, uint8_t*) {
             // For title 4255 tracking starts at $7F00; the tracker records the CPU address, not
             // the BW-RAM offset.
             Cpu::write8(k, 0x00, 0x7F10, 1);
             return tracker(*sys);
         },
         tracked(0x7F10, 0x7F10, 1)},
        {"title 4255: a window write at $7EFF is not", 4255, 8,
         [this](KX1& k, uint8_t*) {
             Cpu::write8(k, 0x00, 0x7EFF, 1);
             return tracker(*sys);
         },
         kUntracked},
        {"title 4256: a window write in the bitmap view is tracked too", 4256, 8,
         [this](KX1& k, uint8_t*) {
             k.setKx1WindowMap(kBitmapView);
             // A word write counts as two byte writes, at $7F20 and $7F21.
             Cpu::write16(k, 0x007F20, 0x0102);
             return tracker(*sys);
         },
         tracked(0x7F20, 0x7F21, 2)},
        {"title 4256: a bitmap write at $7F30 is tracked", 4256, 8,
         [this](KX1& k, uint8_t*) {
             // A bitmap bank write is tracked by its offset within the bank, $7F30.
             Cpu::write8(k, 0x61, 0x7F30, 1);
             return tracker(*sys);
         },
         tracked(0x7F30, 0x7F30, 1)},
        {"title 4255: a bitmap write below $7F00 is not", 4255, 8,
         [this](KX1& k, uint8_t*) {
             Cpu::write8(k, 0x60, 0x0010, 1);
             return tracker(*sys);
         },
         kUntracked},
        {"title 4000 tracks no accelerator write", 4000, 8,
         [this](KX1& k, uint8_t*) {
             // Window, bitmap bank and BW-RAM bank $40 are each tried once.
             Cpu::write8(k, 0x00, 0x7F10, 1);
             Cpu::write8(k, 0x60, 0x7F10, 1);
             Cpu::write8(k, 0x40, 0x7F10, 1);
             return tracker(*sys);
         },
         kUntracked},
    };
    for (const Row& row : rows) {
        SetUp();  // a fresh console for each row
        // s_load belongs to the class, not to the fixture, so each row sets its title rather than
        // keeping the previous row's.
        System::s_load.titleNumber = row.title;
        mapAccelerator(1u << 20, row.ramSizeByte);
        // The tracker is reset after mapping, so each row's result counts only its own writes.
        sys->sramWritten = 0;
        sys->sramLowest = 0xFFFF;
        sys->sramHighest = sys->sramWriteCount = 0;
        EXPECT_EQ(row.run(kx1(), cartridgeRam.data()), row.expected) << row.name;
    }
}

}  // namespace
}  // namespace KMRD::test
