// The DMA block paths into VRAM, OAM and CGRAM against the byte-by-byte loop through the data ports:
// random transfers from random page kinds, with random port state, must leave the same video
// memories, caches, counters, sprite records, port addresses and cycle counter either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emulator/ppu/tests/console/DmaTestSupport.h"

namespace KMRD::test {
namespace {

// Index of the first differing byte, or -1: large vectors print that instead of their contents.
long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return long(std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return -1;
}

struct ForcedGeneralLoop {
    ForcedGeneralLoop() { dma::g_forceGeneralLoop = true; }
    ~ForcedGeneralLoop() { dma::g_forceGeneralLoop = false; }
};

// What a transfer leaves behind that the comparison looks at.
struct Outcome {
    std::vector<uint8_t> vramAndCaches;
    std::vector<uint8_t> nonZero;
    std::vector<uint8_t> oam;
    std::vector<uint8_t> sprites;
    std::vector<uint16_t> cgram;
    uint16_t vramAddress, oamAddress, cgramAddress;
    uint8_t oamLatchFull;
    uint16_t aAddress;
    int32_t cycles;

    static Outcome of(System& sys) {
        KPPU& k = sys.ppu;
        Outcome o;
        o.vramAndCaches.assign(k.pVram, k.pVram + KPPU::kVramSize);
        for (const uint8_t* cache : {k.pTiles2bpp, k.pTiles4bpp, k.pTiles8bpp})
            o.vramAndCaches.insert(o.vramAndCaches.end(), cache, cache + KPPU::kVramSize);
        o.nonZero.assign(k.aNonZero2bpp, k.aNonZero2bpp + sizeof k.aNonZero2bpp);
        o.nonZero.insert(o.nonZero.end(), k.aNonZero4bpp, k.aNonZero4bpp + sizeof k.aNonZero4bpp);
        o.nonZero.insert(o.nonZero.end(), k.aNonZero8bpp, k.aNonZero8bpp + sizeof k.aNonZero8bpp);
        o.oam.assign(k.sprites.aOam, k.sprites.aOam + sizeof k.sprites.aOam);
        // What the renderers use: the line lists, and the records of the sprites on them (the port
        // leaves fields of undrawn sprites stale until they show again).
        KPPU::buildSpriteLines(k, 239);
        const KPPU::SpriteUnit& u = k.sprites;
        bool listed[128] = {};
        for (int line = 0; line < 239; ++line) {
            o.sprites.push_back(u.aLineSpriteCount[line]);
            o.sprites.push_back(u.aLineDropCount[line]);
            for (int n = 0; n < u.aLineSpriteCount[line] && n < 32; ++n) {
                o.sprites.push_back(u.aLineSprites[line][n]);
                listed[u.aLineSprites[line][n] & 127] = true;
            }
        }
        for (int i = 0; i < 128; ++i) {
            if (!listed[i]) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&u.aSprite[i]);
            o.sprites.insert(o.sprites.end(), bytes, bytes + sizeof u.aSprite[i]);
        }
        o.cgram.assign(k.aCgram, k.aCgram + 256);
        o.cgram.insert(o.cgram.end(), k.aCgramMath, k.aCgramMath + 256);
        o.cgram.insert(o.cgram.end(), k.aCgramNoMath, k.aCgramNoMath + 256);
        o.vramAddress = k.nVramAddr;
        o.oamAddress = k.sprites.nOamAddr;
        o.cgramAddress = k.nCgramAddr;
        o.oamLatchFull = k.sprites.bOamLatchFull;
        o.aAddress = sys.dmaChannels[0].aAddress;
        o.cycles = sys.cycles;
        return o;
    }
};

// Sources of every page kind the block paths meet: work RAM (both banks and the low mirror), ROM,
// 64 KiB cartridge-RAM banks, the I/O pages and unmapped memory.
struct Source {
    uint8_t bank;
    uint16_t low, high;  // address range to start in
};
constexpr Source kSources[] = {
    {0x7E, 0x0000, 0xFFFF}, {0x7F, 0x0000, 0xFFFF}, {0x00, 0x0000, 0x1FFF}, {0x00, 0x8000, 0xFFFF},
    {0x01, 0x8000, 0xFFFF}, {0x70, 0x0000, 0xFFFF}, {0x00, 0x1F00, 0x2200}, {0x00, 0x5F00, 0x7FFF},
};

constexpr uint8_t kRegisters[] = {0x04, 0x18, 0x22};
constexpr uint8_t kPatterns[] = {0, 1, 5};
constexpr uint8_t kSteps[] = {0x00, 0x08, 0x10};  // +1, 0, -1

TEST(DmaBlockVsGeneral, RandomTransfers) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    // Bank $70 becomes 64 KiB cartridge RAM, the page kind with a block path of its own.
    sys.cartridgeRamMask = System::kCartridgeRamCapacity - 1;
    for (uint32_t page = 0; page < 16; ++page) sys.pages.read[0x700 | page] = kPageCartRam64K;

    std::mt19937 random(20261214);
    const auto pick = [&random](uint32_t n) { return uint32_t(random() % n); };
    auto snapshot = std::make_unique<uint8_t[]>(sizeof(System));
    std::vector<uint8_t> junk(KPPU::kVramSize);

    for (int trial = 0; trial < 400; ++trial) {
        // Random memories, a part of VRAM equal to work RAM so unchanged bytes occur.
        for (uint8_t& b : sys.workRam) b = uint8_t(random());
        for (uint32_t i = 0; i < System::kCartridgeRamCapacity; ++i) sys.cartridgeRam[i] = uint8_t(random());
        for (uint8_t& b : junk) b = uint8_t(random());
        std::memcpy(junk.data() + pick(0x8000), sys.workRam + pick(0x10000), 0x4000);
        KPPU& k = sys.ppu;
        KPPU::writeIO(k, 0x2115, 0x80);
        KPPU::writeIO(k, 0x2116, 0);
        KPPU::writeIO(k, 0x2117, 0);
        uint8_t phase = 0;
        KPPU::writeVramBlock(k, junk.data(), int(junk.size()), 1, phase);

        const Source& source = kSources[pick(std::size(kSources))];
        const uint8_t bRegister = kRegisters[pick(3)];
        const uint8_t control = uint8_t(kPatterns[pick(3)] | kSteps[pick(3)]);
        const uint16_t address = uint16_t(source.low + pick(source.high - source.low + 1u));
        const uint32_t count = pick(8) == 0 ? 0x10000 - pick(16) : 1 + pick(pick(2) ? 40 : 9000);
        KPPU::writeIO(k, 0x2115, uint8_t(random() & 0x8F));
        KPPU::writeIO(k, 0x2116, uint8_t(random()));
        KPPU::writeIO(k, 0x2117, uint8_t(random()));
        KPPU::writeIO(k, 0x2102, uint8_t(random()));
        KPPU::writeIO(k, 0x2103, uint8_t(random() & 0x81));
        if (pick(2)) KPPU::writeIO(k, 0x2104, uint8_t(random()));  // a half-filled OAM latch
        KPPU::writeIO(k, 0x2121, uint8_t(random()));
        if (pick(2)) KPPU::writeIO(k, 0x2122, uint8_t(random()));  // odd CGRAM address
        programChannel(sys, 0, {control, bRegister, source.bank, address, uint16_t(count)});

        SCOPED_TRACE("trial " + std::to_string(trial) + ": bank " + std::to_string(source.bank) + " address " +
                     std::to_string(address) + " count " + std::to_string(count) + " control " +
                     std::to_string(control) + " register " + std::to_string(bRegister));
        std::memcpy(snapshot.get(), static_cast<void*>(&sys), sizeof(System));
        Outcome blocks, general;
        {
            EventsHeld held(sys);
            sys.doMDMA_(0);
            blocks = Outcome::of(sys);
        }
        std::memcpy(static_cast<void*>(&sys), snapshot.get(), sizeof(System));
        {
            ForcedGeneralLoop forced;
            EventsHeld held(sys);
            sys.doMDMA_(0);
            general = Outcome::of(sys);
        }
        ASSERT_EQ(firstDifference(blocks.vramAndCaches, general.vramAndCaches), -1);
        ASSERT_EQ(blocks.nonZero, general.nonZero);
        ASSERT_EQ(blocks.oam, general.oam);
        ASSERT_EQ(firstDifference(blocks.sprites, general.sprites), -1);
        ASSERT_EQ(blocks.cgram, general.cgram);
        ASSERT_EQ(blocks.vramAddress, general.vramAddress);
        ASSERT_EQ(blocks.oamAddress, general.oamAddress);
        ASSERT_EQ(blocks.oamLatchFull, general.oamLatchFull);
        ASSERT_EQ(blocks.cgramAddress, general.cgramAddress);
        ASSERT_EQ(blocks.aAddress, general.aAddress);
        ASSERT_EQ(blocks.cycles, general.cycles);
    }
}

}  // namespace
}  // namespace KMRD::test
