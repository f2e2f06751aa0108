// The register block $2200-$23FF from both processors: writes and reads as tabled, the unlisted
// addresses, the ROM block registers on both processors' maps, and random register traffic.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD::test {
namespace {

// Says which processor makes an access: the main CPU through sys, or the accelerator through its
// own map.
enum Side : uint8_t { Main, Accelerator };

struct Access {
    Side side;
    uint16_t address;
    uint8_t value;  // written, or expected when read
};

class Kx1Registers : public Kx1Test {
protected:
    // Main-CPU writes go through System::write8 and accelerator writes go through Cpu::write8 on
    // kx1(), both in bank $00, so one table row can mix the two sides.
    void write(const Access& a) {
        if (a.side == Main)
            sys->write8(0x00, a.address, a.value);
        else
            Cpu::write8(kx1(), 0x00, a.address, a.value);
    }
    // Reads mirror write: each side uses its own map, which lets a row catch registers that read
    // differently from the two sides, such as $2203.
    uint8_t read(Side side, uint16_t address) {
        return side == Main ? sys->read8(0x00, address) : Cpu::read8(kx1(), 0x00, address);
    }
    // The ROM offset a processor's read table gives for bank:address, or -1 for no ROM page.
    int64_t romOffset(const PageTableBlock& pages, uint8_t bank, uint16_t address) {
        // A non-host entry is a page kind such as I/O or unmapped, and never ROM.
        const uintptr_t entry = pages.read[pageIndex(bank, address)];
        if (!isHostEntry(entry)) return -1;
        const uint8_t* p = hostBlock(entry) + (address & 0xFFF);
        // A host pointer outside [romImage, romImage + romSize) belongs to some other buffer, such
        // as work RAM or the tail page, so it also gives -1.
        if (p < sys->romImage || p >= sys->romImage + sys->romSize) return -1;
        return p - sys->romImage;
    }
};

TEST_F(Kx1Registers, WritesAndReads) {
    struct Row {
        const char* name;
        // Sets state directly, such as cpuStatus or an open-bus value, after the map is built and
        // before any write of the row.
        std::function<void(KX1&, System&)> before;
        std::vector<Access> writes;
        std::vector<Access> reads;
        std::function<uint64_t(KX1&)> field;  // a stored value no read shows, when set
        // Compared only when field is set.
        uint64_t expected;
    };
    const auto none = [](KX1&, System&) {};
    // cpuStatus(v) builds a before hook that presets cpuStatus to v. For example, cpuStatus(0xA0)
    // prepares the first row's check that $2209 keeps bits 7 and 5.
    const auto cpuStatus = [](uint8_t v) { return [v](KX1& k, System&) { k.cpuStatus = v; }; };
    const Row rows[] = {
        {"$2209 = $05 keeps bits 7 and 5 and sets the message", cpuStatus(0xA0), {{Accelerator, 0x2209, 0x05}},
         {{Main, 0x2300, 0xA5}}, nullptr, 0},
        {"$2209 never clears bit 7", cpuStatus(0x80), {{Accelerator, 0x2209, 0x00}}, {{Main, 0x2300, 0x80}},
         nullptr, 0},
        {"$2209 = $FF sets bit 7, not bit 5", cpuStatus(0x00), {{Accelerator, 0x2209, 0xFF}},
         {{Main, 0x2300, 0xDF}}, nullptr, 0},
        {"$2202 = $80 clears bit 7 only", cpuStatus(0xA5), {{Main, 0x2202, 0x80}}, {{Main, 0x2300, 0x25}}, nullptr, 0},
        {"$2202 = $FF clears bits 7 and 5", cpuStatus(0xFF), {{Main, 0x2202, 0xFF}}, {{Main, 0x2300, 0x5F}},
         nullptr, 0},
        {"$2200 = $80 without the enable sets the status bit and requests nothing", none,
         {{Main, 0x2200, 0x80}}, {{Accelerator, 0x2301, 0x80}}, [](KX1& k) { return k.interruptPending; }, 0},
        {"$220B = $80 clears it", none, {{Main, 0x2200, 0x80}, {Accelerator, 0x220B, 0x80}},
         {{Accelerator, 0x2301, 0x00}}, nullptr, 0},
        {"$2200 passes the message, $220B clears no message bit", none,
         {{Main, 0x2200, 0x97}, {Accelerator, 0x220B, 0xFF}}, {{Main, 0x2301, 0x07}}, nullptr, 0},
        {"$220A keeps $F0", none, {{Main, 0x220A, 0xFF}}, {}, [](KX1& k) { return k.kx1IrqEnable; }, 0xF0},
        {"$2201 keeps $A0", none, {{Main, 0x2201, 0xFF}}, {}, [](KX1& k) { return k.cpuIrqEnable; }, 0xA0},
        {"$2210 keeps $83", none, {{Main, 0x2210, 0xFF}}, {}, [](KX1& k) { return k.timerControl; }, 0x83},
        {"$2212/$2213: the high byte keeps bit 0", none, {{Main, 0x2212, 0x34}, {Main, 0x2213, 0xFF}},
         {{Accelerator, 0x2302, 0x34}, {Main, 0x2303, 0x01}}, nullptr, 0},
        {"$2214/$2215 likewise", none, {{Accelerator, 0x2214, 0x56}, {Accelerator, 0x2215, 0xFE}},
         {{Main, 0x2304, 0x56}, {Main, 0x2305, 0x00}}, nullptr, 0},
        {"$230B reads the overflow's bit 7", [](KX1& k, System&) { k.mathOverflow = 0xFF; }, {},
         {{Main, 0x230B, 0x80}}, nullptr, 0},
        {"$2306-$230A read the result's bytes 0-4",
         [](KX1& k, System&) { k.mathResult = 0x0123456789ABCDEFull; }, {},
         {{Main, 0x2306, 0xEF}, {Main, 0x2307, 0xCD}, {Main, 0x2308, 0xAB}, {Main, 0x2309, 0x89},
          {Main, 0x230A, 0x67}},
         nullptr, 0},
        {"$230C/$230D read 0 whatever $2258-$225B got", none,
         {{Main, 0x2258, 0xFF}, {Main, 0x2259, 0xFF}, {Main, 0x225A, 0xFF}, {Main, 0x225B, 0xFF}},
         {{Main, 0x230C, 0x00}, {Accelerator, 0x230D, 0x00}},
         [](KX1& k) { return uint64_t(k.bitReadControl) << 32 | k.bitReadAddress; }, 0xFF00FFFFFFull},
        {"the main CPU reads $2203 as its open bus, the accelerator as the vector's low byte",
         [](KX1&, System& s) { s.openBus = 0x77; }, {{Main, 0x2203, 0x5A}, {Main, 0x2204, 0x30}},
         {{Main, 0x2203, 0x77}, {Accelerator, 0x2203, 0x5A}, {Accelerator, 0x2204, 0x30}}, nullptr, 0},
        {"the NMI and IRQ vectors read back", none,
         {{Main, 0x2205, 0x11}, {Main, 0x2206, 0x22}, {Main, 0x2207, 0x33}, {Main, 0x2208, 0x44}},
         {{Accelerator, 0x2205, 0x11}, {Accelerator, 0x2206, 0x22}, {Accelerator, 0x2207, 0x33},
          {Accelerator, 0x2208, 0x44}},
         nullptr, 0},
        {"$220C-$220F are stored only", [](KX1& k, System&) { k.openBus = 0x99; },
         {{Main, 0x220C, 0x12}, {Main, 0x220F, 0x34}},
         {{Accelerator, 0x220C, 0x99}}, [](KX1& k) { return uint64_t(k.cpuVectors[0]) << 8 | k.cpuVectors[3]; },
         0x1234},
        {"unlisted reads give the accelerator's open bus, on both processors",
         [](KX1& k, System& s) {
             // The two open buses get different values, so every read showing 0x99 proves the
             // accelerator's open bus fed it and not the main CPU's.
             k.openBus = 0x99;
             s.openBus = 0x55;
         },
         {}, {{Main, 0x2310, 0x99}, {Accelerator, 0x2200, 0x99}, {Accelerator, 0x23FF, 0x99}}, nullptr, 0},
        {"the main CPU's writes to $2300-$23FF are dropped", none, {{Main, 0x2309, 0x01}}, {{Main, 0x2309, 0x00}},
         nullptr, 0},
        {"$2230 with bit 7 clear zeroes the transfer's registers", none,
         {{Main, 0x2231, 0x05}, {Main, 0x2232, 0x11}, {Main, 0x2234, 0x22}, {Main, 0x2235, 0x33},
          {Main, 0x2238, 0x44}, {Main, 0x2239, 0x55}, {Main, 0x2230, 0x05}},
         {},
         [](KX1& k) {
             // The source, destination and count are ORed in unshifted, so any nonzero byte in
             // them would show in the low bits. The expected value 0x05 << 56 means control kept
             // 0x05 and everything else is zero.
             return uint64_t(k.dmaControl) << 56 | uint64_t(k.charConvControl) << 48 | k.dmaSource | k.dmaDest |
                    k.dmaCount;
         },
         0x0500000000000000ull},
        {"$2230 with bit 7 set keeps them; $2234 and $2237 clear byte 3", none,
         {{Main, 0x2230, 0x85}, {Main, 0x2232, 0x11}, {Main, 0x2233, 0x22}, {Main, 0x2234, 0x33},
          {Main, 0x2235, 0x44}, {Main, 0x2236, 0x55}, {Main, 0x2237, 0x66}, {Main, 0x2238, 0x77},
          {Main, 0x2239, 0x88}},
         {}, [](KX1& k) { return uint64_t(k.dmaSource) << 40 | uint64_t(k.dmaDest) << 16 | k.dmaCount; },
         0x332211'665544'8877ull},
        {"$2231 with bit 7 ends a pending conversion", [](KX1& k, System&) { k.charConvPending = 1; },
         {{Main, 0x2231, 0x81}}, {},
         [](KX1& k) { return uint64_t(k.charConvControl) << 8 | k.charConvPending; }, 0x8100},
        {"$2250 with bit 1 clears the result before $2254 accumulates $1234 x $5678",
         [](KX1& k, System&) {
             // The result and overflow are preset to nonzero values so the reads prove the clear.
             // The expected bytes $60, $00, $26, $06 are 0x1234 × 0x5678 = 0x06260060 =
             // 103,153,760, with overflow 0.
             k.mathResult = 99;
             k.mathOverflow = 0x80;
         },
         {{Main, 0x2250, 0xFE}, {Main, 0x2251, 0x34}, {Main, 0x2252, 0x12}, {Main, 0x2253, 0x78},
          {Main, 0x2254, 0x56}},
         {{Main, 0x2306, 0x60}, {Main, 0x2307, 0x00}, {Main, 0x2308, 0x26}, {Main, 0x2309, 0x06},
          {Main, 0x230B, 0x00}},
         [](KX1& k) { return uint64_t(k.mathControl) << 32 | uint64_t(k.mathA) << 16 | k.mathB; },
         0x2'1234'5678ull},
        {"$2250 without bit 1 keeps the result", [](KX1& k, System&) { k.mathResult = 99; }, {{Main, 0x2250, 0x01}},
         {{Main, 0x2306, 99}}, [](KX1& k) { return k.mathControl; }, 1},
        {"$2226-$2228 are stored only", none,
         {{Main, 0x2226, 0x80}, {Accelerator, 0x2227, 0x81}, {Main, 0x2228, 0x03}}, {},
         [](KX1& k) {
             // The three stored bytes are packed into one value: 0x80, 0x81 and 0x03 give
             // 0x808103.
             return uint64_t(k.cpuBwramWriteEnable) << 16 | k.kx1BwramWriteEnable << 8 | k.bwramProtectArea;
         },
         0x808103},
        {"$2224 = $23 gives the main CPU block 3 of the window", none, {{Main, 0x2224, 0x23}}, {},
         [](KX1& k) { return uint64_t(k.cpuWindow - k.bwram) << 8 | k.cpuWindowMap; }, 0x6000'23},
        {"$2225 = $81, $02, $80: the byte view of block 2, the bitmap view of block 0",
         [](KX1& k, System&) { k.bwram[0] = 0x5C; },
         {{Accelerator, 0x2225, 0x81}, {Accelerator, 0x2225, 0x02}, {Main, 0x2225, 0x80}},
         {{Accelerator, 0x6000, 0x0C}, {Accelerator, 0x6001, 0x05}},
         [](KX1& k) { return uint64_t(k.kx1Window - k.bwram) << 8 | k.kx1WindowMap; }, 0x4000'80},
        {"$223F sets the bitmap format", [](KX1& k, System&) { k.bwram[0] = 0x5C; },
         {{Main, 0x2225, 0x80}, {Accelerator, 0x223F, 0x80}}, {{Accelerator, 0x6000, 0x00}, {Accelerator, 0x6001, 0x03}},
         nullptr, 0},
    };
    // Each row starts fresh: SetUp() resets the system and a 1 MiB map is rebuilt. Register state
    // from one row therefore cannot reach the next.
    for (const Row& row : rows) {
        SetUp();
        mapAccelerator(1u << 20, 8);
        row.before(kx1(), *sys);
        for (const Access& a : row.writes) write(a);
        for (const Access& a : row.reads) {
            // A failure message names the row, the side and the address in hex, because many rows
            // read the same register.
            EXPECT_EQ(read(a.side, a.address), a.value)
                << row.name << ": " << (a.side == Main ? "main CPU" : "accelerator") << " reads $" << std::hex
                << a.address;
        }
        // Only rows with field compare a stored value that no register read exposes.
        if (row.field) {
            EXPECT_EQ(row.field(kx1()), row.expected) << row.name;
        }
    }
}

// Writes to addresses of no register change nothing in the record, from either side.
TEST_F(Kx1Registers, UnlistedWritesAreIgnored) {
    // listed covers 17 + 4 + 9 + 10 + 1 + 5 + 4 = 50 addresses in $2200-$23FF. The range test a <=
    // 0x2210 only matters from $2200 up, because the loop starts there.
    const auto listed = [](uint16_t a) {
        return a <= 0x2210 || (a >= 0x2212 && a <= 0x2215) || (a >= 0x2220 && a <= 0x2228) ||
               (a >= 0x2230 && a <= 0x2239) || a == 0x223F || (a >= 0x2250 && a <= 0x2254) ||
               (a >= 0x2258 && a <= 0x225B);
    };
    mapAccelerator(1u << 20, 5);
    // A byte copy of the whole KX1 record, so a change to any field shows up in the memcmp at the
    // end.
    std::vector<uint8_t> before(sizeof(KX1));
    std::memcpy(before.data(), &kx1(), sizeof(KX1));
    int unlisted = 0;
    for (uint32_t a = 0x2200; a <= 0x23FF; ++a) {
        if (listed(uint16_t(a))) continue;
        ++unlisted;
        // Each unlisted address gets 0xFF twice: once directly through writeRegister and once
        // through the main CPU's bus in bank $00.
        kx1().writeRegister(uint16_t(a), 0xFF);
        sys->write8(0x00, uint16_t(a), 0xFF);
    }
    // The block spans 0x200 addresses, so 462 unlisted ones confirms that listed matches exactly
    // 50 addresses.
    EXPECT_EQ(unlisted, 512 - 50);
    EXPECT_EQ(std::memcmp(before.data(), &kx1(), sizeof(KX1)), 0);
}

TEST_F(Kx1Registers, RomBlocksOnBothProcessors) {
    struct Row {
        const char* name;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        uint8_t bank;
        uint16_t address;
        int64_t offset;  // of the byte read at bank:address on both processors
    };
    // The rows use a 4 MiB image, which is four 1 MiB blocks. In them, block 5 reads as block 1
    // and block $7F as block 3. $1F:FFFF under block 1 is 0x100000 + 0x1F × 0x8000 + 0x7FFF =
    // 0x1FFFFF, the last byte of that block.
    const Row rows[] = {
        {"as built", {}, 0x00, 0x8000, 0x000000},
        {"$2220 = $81: $00:8000 reads block 1", {{0x2220, 0x81}}, 0x00, 0x8000, 0x100000},
        {"... through $1F:FFFF", {{0x2220, 0x81}}, 0x1F, 0xFFFF, 0x100000 + 0x1F * 0x8000 + 0x7FFF},
        {"... and its 64 KiB area too", {{0x2220, 0x81}}, 0xC3, 0x1234, 0x131234},
        {"$2221 = $02 moves the 64 KiB area", {{0x2221, 0x02}}, 0xD0, 0x0000, 0x200000},
        {"... and only that", {{0x2221, 0x02}}, 0x20, 0x8000, 0x100000},
        {"$2221 = $82 moves $20-$3F too", {{0x2221, 0x82}}, 0x20, 0x8000, 0x200000},
        {"$2222 = $83", {{0x2222, 0x83}}, 0x9F, 0x8001, 0x300000 + 0x1F * 0x8000 + 1},
        {"$2223 = $80", {{0x2223, 0x80}}, 0xFF, 0xFFFF, 0x0FFFFF},
        {"a block past the ROM wraps inside it", {{0x2223, 0x85}}, 0xA0, 0x8000, 0x100000},
        {"block $7F wraps too", {{0x2220, 0xFF}}, 0xCF, 0xF000, 0x3FF000},
        {"0-3 give the built map back",
         {{0x2220, 0x81}, {0x2221, 0xC5}, {0x2222, 0x00}, {0x2223, 0x7F},
          {0x2220, 0x00}, {0x2221, 0x01}, {0x2222, 0x02}, {0x2223, 0x03}},
         0xE5, 0x4321, 0x254321},
    };
    // A fresh 4 MiB map for each row, so only that row's writes shape the tables.
    for (const Row& row : rows) {
        SetUp();
        mapAccelerator(4u << 20, 5);
        // The writes go through the main CPU's bus only, yet both tables are checked below. A
        // block register write must therefore update both processors' maps.
        for (const auto& [address, value] : row.writes) sys->write8(0x00, address, value);
        EXPECT_EQ(romOffset(sys->pages, row.bank, row.address), row.offset) << row.name << ": main CPU";
        EXPECT_EQ(romOffset(kx1().pages, row.bank, row.address), row.offset) << row.name << ": accelerator";
        // Beyond the pointer checks, the bytes actually read on each side must match the ROM at
        // the expected offset.
        EXPECT_EQ(sys->read8(row.bank, row.address), romByte(uint32_t(row.offset))) << row.name;
        EXPECT_EQ(Cpu::read8(kx1(), row.bank, row.address), romByte(uint32_t(row.offset))) << row.name;
    }
}

// Whatever the registers did, 0, 1, 2 and 3 leave both processors' tables exactly as the map
// builder made them; the write tables and access times are never touched.
TEST_F(Kx1Registers, RomBlocksRestoreTheBuiltMap) {
    mapAccelerator(4u << 20, 5);
    // Copies of both page tables taken by value right after the map is built, to compare against
    // later.
    const PageTableBlock builtMain = sys->pages;
    const PageTableBlock builtOwn = kx1().pages;
    std::mt19937 random(97);
    // With the fixed seed 97, the same 64 writes happen on every run. random() % 4 picks one of
    // $2220-$2223, and the value is random.
    for (int i = 0; i < 64; ++i) kx1().writeRegister(uint16_t(0x2220 + random() % 4), uint8_t(random()));
    for (const PageTableBlock* block : {&sys->pages, &kx1().pages}) {
        // Chooses the snapshot that belongs to the table being checked, by comparing pointers.
        const PageTableBlock& built = block == &sys->pages ? builtMain : builtOwn;
        EXPECT_EQ(std::memcmp(block->write, built.write, sizeof built.write), 0);
        EXPECT_EQ(std::memcmp(block->accessTime, built.accessTime, sizeof built.accessTime), 0);
    }
    // Writing n to $2220 + n sets each block register to its own index. After that, both read
    // tables must equal the built ones byte for byte.
    for (uint8_t n = 0; n < 4; ++n) sys->write8(0x00, uint16_t(0x2220 + n), n);
    EXPECT_EQ(std::memcmp(sys->pages.read, builtMain.read, sizeof builtMain.read), 0);
    EXPECT_EQ(std::memcmp(kx1().pages.read, builtOwn.read, sizeof builtOwn.read), 0);
}

// Register values come from the game: a million random writes from both sides, with reads, interrupt
// advances and steps between them, over random ROM sizes (most not a power of two, so blocks wrap;
// some rounds with no ROM at all), must stay inside the buffers (AddressSanitizer in the checked
// build), and every ROM page of both tables must lie in the image. One write in eight goes to the DMA
// and arithmetic registers, so transfers of any kind and count up to 65,535 (some through the
// register page) and operations on any operands run often (UndefinedBehaviorSanitizer).
TEST_F(Kx1Registers, RandomTrafficStaysInsideTheBuffers) {
    // A fixed seed makes any failing round repeat exactly.
    std::mt19937 random(20240497);
    // pick(n) gives a value in [0, n).
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    constexpr int kImages = 50;
    constexpr int kWritesPerImage = 20'000;  // 1,000,000 in all
    for (int round = 0; round < kImages; ++round) {
        SetUp();
        // About one round in eight has no ROM: mapAccelerator is skipped, so only the fitted flag
        // is set.
        const bool noRom = pick(8) == 0;
        // The size is a multiple of 8 KiB from 8 × 8192 = 65,536 bytes to 1,024 × 8192 = 8,388,608
        // bytes.
        const uint32_t romSize = (8 + pick(1017)) * 8192;  // 64 KiB to 8 MiB
        System::s_load.acceleratorFitted = 1;
        if (!noRom) mapAccelerator(romSize, uint8_t(pick(9)));
        KX1& k = kx1();
        for (int i = 0; i < kWritesPerImage; ++i) {
            // Seven times in eight the address is any of $2200-$23FF. Otherwise it is $2230 +
            // 0..$24, which is $2230-$2254, the DMA through arithmetic range.
            const uint16_t address = uint16_t(pick(8) ? 0x2200 + pick(0x200) : 0x2230 + pick(0x25));
            const uint8_t value = uint8_t(random());
            // Half of the writes go through the main CPU's bus, in bank $00 or $80. The other half
            // go through the accelerator's own map.
            if (pick(2))
                sys->write8(uint8_t(pick(2) ? 0x00 : 0x80), address, value);
            else
                Cpu::write8(k, 0x00, address, value);
            // After each write there is a 1 in 16 chance each of a main-CPU read, an accelerator
            // 16-bit read, an interrupt tick or an accelerator step. The other 12 in 16 do
            // nothing.
            switch (pick(16)) {
                case 0: (void)sys->read8(0x00, address); break;
                case 1: (void)Cpu::read16(k, address); break;
                case 2: sys->tickKX1Interrupts(); break;
                case 3: runloop::stepAccelerator(k); break;
                default: break;
            }
        }
        // The round must not end with a transfer still marked as running.
        ASSERT_EQ(k.dmaRunning, 0) << "round " << round;
        for (const PageTableBlock* block : {&sys->pages, &k.pages}) {
            for (int page = 0; page < kPageCount; ++page) {
                const uintptr_t entry = block->read[page];
                if (!isHostEntry(entry)) continue;
                const uint8_t* p = hostBlock(entry);
                // A ROM page counts only if all 4 KiB lie inside the image, ending no further than
                // romImage + romSize. In no-ROM rounds nothing counts as ROM.
                const bool rom = !noRom && p >= sys->romImage && p + 0x1000 <= sys->romImage + sys->romSize;
                const bool tail = p == sys->romTailPage;
                const bool workRam = p >= sys->workRam && p < sys->workRam + sizeof sys->workRam;
                // Every host entry must be ROM, the tail page or work RAM. Anything else fails
                // with its round and page.
                ASSERT_TRUE(rom || tail || workRam) << "round " << round << " page " << page;
            }
        }
    }
}

}  // namespace
}  // namespace KMRD::test
