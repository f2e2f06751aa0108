/*
 * Checks the VRAM data ports, address remapping, block writes, DMA writes and tile-cache flushing
 * against slow reference models. The fast path must put each write at the remapped address and
 * step by the increment of the port written. It must also keep three decoded tile caches (2, 4 and
 * 8 bpp) and the per-block non-zero byte counters equal to a fresh decode and recount of VRAM.
 * Each case builds its own powered-on console. Only the fields set here differ from power-on
 * state.
 */
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// The increment mode of $2115 as the port fields hold it: step in bytes, on the low or high byte.
void setIncrement(KPPU& k, bool onHigh, uint16_t stepBytes) {
    // Only the chosen byte gets a non-zero step, so writes to the other port leave the address
    // alone: onHigh with 64 gives nVramStepHigh 64 and nVramStepLow 0.
    k.nVramIncOnHigh = onHigh;
    k.nVramStepLow = onHigh ? 0 : stepBytes;
    k.nVramStepHigh = onHigh ? stepBytes : 0;
}

// The remaps as rotations of the low 8, 9 or 10 bits of the word address.
uint32_t referenceTranslate(uint32_t remap, uint32_t byteAddress) {
    // Remap 1, 2 and 3 rotate the low 8, 9 and 10 word bits left by 3, and the higher bits stay as
    // they are, limited to a 15-bit word. Remap 0 returns the byte address unchanged.
    const uint32_t word = byteAddress >> 1;
    if (remap == 0) return byteAddress;
    // Example: remap 1 and byte 0x0002 give word 1, bits 8, mask 0xFF; rotated = (1 << 3) | (1 >>
    // 5) = 8, so word 8 is byte 0x10.
    const uint32_t bits = 7 + remap, mask = (1u << bits) - 1, low = word & mask;
    const uint32_t rotated = ((low << 3) | (low >> (bits - 3))) & mask;
    return ((word & ~mask & 0x7FFF) | rotated) * 2;
}

// act changes a fresh PPU; wrong returns every mismatch joined into one string, so a single EXPECT
// reports them all under the case name.
struct PortCase {
    std::string name;
    std::function<void(KPPU&)> act;
    std::function<std::string(const KPPU&)> wrong; // empty when the case holds
};

// An empty string on a match lets the results of several checks be joined with + and tested as
// one.
std::string expectEq(const char* what, long actual, long expected) {
    if (actual == expected) return {};
    return std::string(what) + ": actual " + std::to_string(actual) + ", expected " + std::to_string(expected) + "; ";
}

TEST(VramPorts, EdgeCases) {
    const std::vector<PortCase> cases = {
        {"0x80 to bytes 0 and 1 fills pixel 0 of every cache",
         [](KPPU& k) {
             // Writes 0x80 to both bytes of word 0 with a step of 2 on the high byte. The test
             // expects the given first byte in each cache as well as the two VRAM bytes.
             setIncrement(k, true, 2);
             KPPU::writeVramDataLow(k, 0x80);
             KPPU::writeVramDataHigh(k, 0x80);
         },
         [](const KPPU& k) {
             return expectEq("2bpp", k.pTiles2bpp[0], 0xC0) + expectEq("4bpp", k.pTiles4bpp[0], 0x30) +
                    expectEq("8bpp", k.pTiles8bpp[0], 0x03) + expectEq("VRAM 0", k.pVram[0], 0x80) +
                    expectEq("VRAM 1", k.pVram[1], 0x80);
         }},
        {"remap 1 of word 0x0001 is byte 0x0010",
         [](KPPU& k) {
             // Word 1 under remap 1 must come out as byte 0x10, the worked example of the
             // rotation. The general translation and the mode-1 formula must agree on it.
             k.nVramRemap = 1;
             k.nVramAddr = 0x0002;
         },
         [](const KPPU& k) {
             return expectEq("translated", KPPU::translateVramAddress(k), 0x10) +
                    expectEq("mode-1 formula", KPPU::remapMode1(k), 0x10);
         }},
        {"increment on high: $2118 keeps the address, $2119 steps it",
         [](KPPU& k) {
             // With the step on the high byte, two low writes hit the same byte 0x100, so the
             // second value 0x34 replaces the first and the address stays 0x100.
             setIncrement(k, true, 64);
             k.nVramAddr = 0x100;
             KPPU::writeVramDataLow(k, 0x12);
             KPPU::writeVramDataLow(k, 0x34);
         },
         [](const KPPU& k) {
             return expectEq("address", k.nVramAddr, 0x100) + expectEq("VRAM", k.pVram[0x100], 0x34);
         }},
        {"increment on high: the high byte steps",
         [](KPPU& k) {
             // The high port writes byte 0x101 and then steps the address by 64, from 0x100 to
             // 0x140.
             setIncrement(k, true, 64);
             k.nVramAddr = 0x100;
             KPPU::writeVramDataHigh(k, 0x12);
         },
         [](const KPPU& k) {
             return expectEq("address", k.nVramAddr, 0x140) + expectEq("VRAM", k.pVram[0x101], 0x12);
         }},
        {"an unchanged byte leaves the counters alone and still steps",
         [](KPPU& k) {
             // Uses the power-on increment, which the expected 0x42 shows to be 2 after a low
             // write. Rewriting the same 0x55 must not count the byte twice. Its blocks are 0x40
             // >> 4 = 4, 0x40 >> 5 = 2 and 0x40 >> 6 = 1.
             k.nVramAddr = 0x40;
             KPPU::writeVramDataLow(k, 0x55);
             k.nVramAddr = 0x40;
             KPPU::writeVramDataLow(k, 0x55);
         },
         [](const KPPU& k) {
             return expectEq("2bpp count", k.aNonZero2bpp[0x40 >> 4], 1) +
                    expectEq("4bpp count", k.aNonZero4bpp[0x40 >> 5], 1) +
                    expectEq("8bpp count", k.aNonZero8bpp[0x40 >> 6], 1) + expectEq("address", k.nVramAddr, 0x42);
         }},
        {"writing 0 over a non-zero byte decrements all three counters",
         [](KPPU& k) {
             // 0x01 at 0x80 and 0x02 at 0x82 fall in the same 16-, 32- and 64-byte blocks. Zeroing
             // 0x80 must take each count from 2 down to 1.
             k.nVramAddr = 0x80;
             KPPU::writeVramDataLow(k, 0x01);
             KPPU::writeVramDataLow(k, 0x02);
             k.nVramAddr = 0x80;
             KPPU::writeVramDataLow(k, 0x00);
         },
         [](const KPPU& k) {
             return expectEq("2bpp count", k.aNonZero2bpp[0x80 >> 4], 1) +
                    expectEq("4bpp count", k.aNonZero4bpp[0x80 >> 5], 1) +
                    expectEq("8bpp count", k.aNonZero8bpp[0x80 >> 6], 1);
         }},
        {"high byte of the top word stays inside VRAM",
         [](KPPU& k) {
             // Word address 0xFFFE plus the high byte is byte 0xFFFF, the last byte of VRAM.
             k.nVramAddr = 0xFFFE;
             KPPU::writeVramDataHigh(k, 0x77);
         },
         [](const KPPU& k) { return expectEq("VRAM 0xFFFF", k.pVram[0xFFFF], 0x77); }},
    };
    // A fresh console for each case keeps one case's writes and counters out of the next.
    for (const PortCase& c : cases) {
        auto owner = makePoweredOn();
        c.act(owner->ppu);
        EXPECT_EQ(c.wrong(owner->ppu), "") << c.name;
    }
}

// Compares every even byte address under all four remaps, 4 x 32768 translations. ASSERT stops at
// the first difference so the report names one address.
TEST(VramPorts, RemapFormulasAreWordRotations) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    for (uint32_t remap = 0; remap < 4; ++remap)
        for (uint32_t b = 0; b < 0x10000; b += 2) {
            k.nVramRemap = static_cast<uint8_t>(remap);
            k.nVramAddr = static_cast<uint16_t>(b);
            ASSERT_EQ(KPPU::translateVramAddress(k), referenceTranslate(remap, b))
                << "remap " << remap << " address " << b;
        }
}

// Every write goes to a reference VRAM at the reference address; after every single write the
// three caches must equal a pixel-by-pixel decode of that VRAM, and every counter a recount.
TEST(VramCacheProperty, CachesMatchSlowDecodeAfterEveryWrite) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // A fixed seed makes every run produce the same write sequence, so a failing write number can
    // be reproduced.
    std::mt19937 random(20261214);
    std::vector<uint8_t> vram(0x10000, 0);
    // The references start from all-zero VRAM. Comparing the whole of VRAM after the first write
    // only passes if the powered-on VRAM is zero too.
    std::vector<uint8_t> cache[3] = {slowCache(vram.data(), 2), slowCache(vram.data(), 4), slowCache(vram.data(), 8)};
    std::vector<uint8_t> counts[3] = {recount(vram.data(), 16), recount(vram.data(), 32), recount(vram.data(), 64)};
    const int depths[3] = {2, 4, 8};
    const int blocks[3] = {16, 32, 64};
    const uint8_t* caches[3] = {k.pTiles2bpp, k.pTiles4bpp, k.pTiles8bpp};
    const uint8_t* counters[3] = {k.aNonZero2bpp, k.aNonZero4bpp, k.aNonZero8bpp};
    // 256 appears twice, so half the increment changes pick a step of 256.
    const uint16_t steps[4] = {2, 64, 256, 256};

    uint32_t address = 0;
    for (int write = 0; write < 10000; ++write) {
        // Each write has a 1-in-16 chance each to change the remap, change the increment or jump
        // to a new even address. Otherwise it continues from the stepped address.
        switch (random() % 16) {
        case 0: k.nVramRemap = static_cast<uint8_t>(random() % 4); break;
        case 1: setIncrement(k, random() & 1, steps[random() % 4]); break;
        case 2: address = (random() & 0xFFFE); break;
        default: break;
        }
        k.nVramAddr = static_cast<uint16_t>(address);
        const bool high = random() & 1;
        // The target is worked out from the remap before the write. The high port writes the odd
        // byte of the word.
        uint32_t target = referenceTranslate(k.nVramRemap, address) + high;
        const uint32_t pick = random() % 8;
        // One write in eight stores zero and one in eight stores the byte already there, to reach
        // the decrement path and the unchanged-byte path.
        const uint8_t value = pick == 0 ? 0 : pick == 1 ? vram[target] : static_cast<uint8_t>(random());
        if (high) KPPU::writeVramDataHigh(k, value);
        else KPPU::writeVramDataLow(k, value);
        // The expected address moves by the step of the port just written, wrapping at 16 bits.
        address = (address + (high ? k.nVramStepHigh : k.nVramStepLow)) & 0xFFFF;
        ASSERT_EQ(k.nVramAddr, address) << "write " << write;

        vram[target] = value;
        // Only the tile holding the target is decoded again and only its block recounted from
        // scratch. That keeps 10000 full-VRAM checks affordable.
        for (int d = 0; d < 3; ++d) {
            slowCacheTile(vram.data(), depths[d], target, cache[d]);
            const uint32_t block = target / blocks[d];
            counts[d][block] = 0;
            for (int i = 0; i < blocks[d]; ++i) counts[d][block] += vram[block * blocks[d] + i] != 0;
        }
        ASSERT_EQ(std::memcmp(k.pVram, vram.data(), 0x10000), 0)
            << "write " << write << ": VRAM differs (remap " << int(k.nVramRemap) << ")";
        for (int d = 0; d < 3; ++d) {
            ASSERT_EQ(std::memcmp(caches[d], cache[d].data(), 0x10000), 0)
                << "write " << write << ": " << depths[d] << "-bpp cache differs after byte " << target;
            ASSERT_EQ(std::memcmp(counters[d], counts[d].data(), counts[d].size()), 0)
                << "write " << write << ": " << depths[d] << "-bpp counters differ after byte " << target;
        }
    }
    // A full decode at the end catches any drift that decoding one tile at a time could hide.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(std::memcmp(caches[d], slowCache(vram.data(), depths[d]).data(), 0x10000), 0) << depths[d] << " bpp";
}

// A block write must leave VRAM, caches, counters, address and pending port exactly as the same
// bytes sent one by one, alternating between the low and high ports.
TEST(VramBlock, MatchesTheSameBytesThroughThePorts) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        auto viaBlock = makePoweredOn();
        auto viaPorts = makePoweredOn();
        KPPU& b = viaBlock->ppu;
        KPPU& p = viaPorts->ppu;
        const uint8_t remap = static_cast<uint8_t>(random() % 4);
        const bool onHigh = random() & 1;
        const uint16_t step = (random() & 1) ? 2 : 64;
        for (KPPU* k : {&b, &p}) {
            k->nVramRemap = remap;
            setIncrement(*k, onHigh, step);
            k->nVramAddr = static_cast<uint16_t>(random() & 0xFFFE);
        }
        // Each loop pass above draws its own random address, so the port console is given the
        // block console's address to start both from the same place.
        p.nVramAddr = b.nVramAddr;
        // pending says whether the next byte goes to the high port. writeVramBlock updates it in
        // place, and the check below holds it to the port sequence's state.
        uint8_t pending = random() & 1;
        bool portHigh = pending;
        for (int block = 0; block < 6; ++block) {
            // OR-ing in block & 1 makes every odd block an odd count, so the pending port flips
            // between blocks. Even blocks can be zero bytes long.
            const int count = static_cast<int>(random() % 300) | (block & 1); // odd counts included
            const int sourceStep = 1 + static_cast<int>(random() % 2);
            std::vector<uint8_t> source(static_cast<size_t>(count) * sourceStep + 1);
            // About a third of the bytes are zero, so counters both rise and fall.
            for (uint8_t& byte : source) byte = (random() % 3) ? static_cast<uint8_t>(random()) : 0;
            KPPU::writeVramBlock(b, source.data(), count, sourceStep, pending);
            for (int i = 0; i < count; ++i) {
                if (portHigh) KPPU::writeVramDataHigh(p, source[static_cast<size_t>(i) * sourceStep]);
                else KPPU::writeVramDataLow(p, source[static_cast<size_t>(i) * sourceStep]);
                portHigh = !portHigh;
            }
            ASSERT_EQ(pending, portHigh) << "round " << round << " block " << block << " count " << count;
            ASSERT_EQ(b.nVramAddr, p.nVramAddr) << "round " << round << " block " << block;
        }
        // The compare runs over four kVramSize regions from pVram, VRAM followed by the three
        // caches, and so checks all of them in one call.
        const size_t caches = 4 * KPPU::kVramSize;
        ASSERT_EQ(std::memcmp(b.pVram, p.pVram, caches), 0) << "round " << round << ": VRAM or caches differ";
        ASSERT_EQ(std::memcmp(b.aNonZero2bpp, p.aNonZero2bpp, sizeof b.aNonZero2bpp), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(b.aNonZero4bpp, p.aNonZero4bpp, sizeof b.aNonZero4bpp), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(b.aNonZero8bpp, p.aNonZero8bpp, sizeof b.aNonZero8bpp), 0) << "round " << round;
    }
}

// The DMA helpers take the new byte, the byte VRAM holds now and the byte address. They are only
// called when the value changes, and must match the ports in VRAM, caches and 8-bpp counters.
TEST(VramDma, ChangedBytesUpdateCachesLikeThePorts) {
    auto viaDma = makePoweredOn();
    auto viaPorts = makePoweredOn();
    KPPU& d = viaDma->ppu;
    KPPU& p = viaPorts->ppu;
    setIncrement(p, false, 2);
    std::mt19937 random(3);
    for (uint32_t a = 0x2000; a < 0x2400; ++a) {
        const uint8_t value = static_cast<uint8_t>(random());
        // Clearing bit 0 gives the word's address. An odd byte then goes through the high port.
        p.nVramAddr = static_cast<uint16_t>(a & ~1u);
        if (a & 1) KPPU::writeVramDataHigh(p, value);
        else KPPU::writeVramDataLow(p, value);
        if (value != d.pVram[a]) {
            if (a & 1) KPPU::dmaWriteVramHigh(d, value, d.pVram[a], a);
            else KPPU::dmaWriteVramLow(d, value, d.pVram[a], a);
        }
    }
    EXPECT_EQ(std::memcmp(d.pVram, p.pVram, 4 * KPPU::kVramSize), 0);
    EXPECT_EQ(std::memcmp(d.aNonZero8bpp, p.aNonZero8bpp, sizeof d.aNonZero8bpp), 0);
}

// Writes 64 bytes from 0x4000 and then damages one 4-bpp cache byte. A flush with an empty dirty
// range must leave the damage alone. A dirty range touching that tile must rebuild it and reset
// the range to empty (start 0xFFFF above end 0).
TEST(VramFlush, CleanRangeDoesNothingAndDirtyRangeIsRebuilt) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.nVramAddr = 0x4000;
    for (int i = 0; i < 64; ++i) KPPU::writeVramDataLow(k, static_cast<uint8_t>(0x11 * i + 1));
    k.pTiles4bpp[0x4010] ^= 0xFF;
    KPPU::flushTileCache4bpp(k, 2); // clean: the damage stays
    EXPECT_NE(std::memcmp(k.pTiles4bpp, slowCache(k.pVram, 4).data(), 0x10000), 0);
    // [1][2] is the slot that flushTileCache4bpp(k, 2) reads here. The damaged byte 0x4010 lies
    // before the start, so it is only rebuilt if the start is rounded down.
    k.aDirtyStart[1][2] = 0x4011; // rounded down to its tile
    k.aDirtyEnd[1][2] = 0x4012;
    KPPU::flushTileCache4bpp(k, 2);
    EXPECT_EQ(std::memcmp(k.pTiles4bpp, slowCache(k.pVram, 4).data(), 0x10000), 0);
    EXPECT_EQ(k.aDirtyStart[1][2], 0xFFFF);
    EXPECT_EQ(k.aDirtyEnd[1][2], 0);
}

} // namespace
} // namespace KMRD::test
