/*
 * Exercises the sprite attribute memory through the same address, data and block ports a program
 * would use, then inspects KPPU's decoded sprite records, per-line sprite lists, address counters
 * and dirty flags. The helpers turn word addresses into port writes and patch the packed high
 * table with read-modify-write. Each edge case gets a fresh powered-on PPU with every sprite
 * hidden, so a case sees only its own writes. Further tests cover object-select decoding,
 * tile-cache flushing for newly needed regions, the replaceable clipping hook, and random port
 * traffic meant to run under sanitizers.
 */
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/SpriteClip.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// The address is in words, and the PPU keeps a byte address twice it (word 0x10 gives nOamAddr
// 0x20 below). Bit 8 of the word goes to bit 0 of the high register, and `rotate` sets bit 7.
void setOamAddress(KPPU& k, int wordAddress, bool rotate = false) {
    KPPU::writeOAMAddressLow(k.sprites, wordAddress & 0xFF);
    KPPU::writeOAMAddressHigh(k.sprites, ((wordAddress >> 8) & 1) | (rotate ? 0x80 : 0));
}

// Bytes go one by one through the data port, starting at byte 2 × wordAddress.
void writeWords(KPPU& k, int wordAddress, const std::vector<uint8_t>& bytes) {
    setOamAddress(k, wordAddress);
    for (uint8_t b : bytes) KPPU::writeOAMData(k, b);
}

// Places sprite i at (x, y) with the given size bit through the ports; tile 0, attributes 0.
void placeSprite(KPPU& k, int i, int x, int y, bool large) {
    // Sprite i's four low-table bytes start at byte 4i, which is word 2i: x low bits, y, tile,
    // attributes.
    writeWords(k, 2 * i, {uint8_t(x), uint8_t(y), 0, 0});
    // The high table starts at byte 512 and packs two bits per sprite, four sprites per byte: bit
    // 0 is x bit 8 and bit 1 is the size. For sprite 5 this is byte 513 with shift 2.
    const int highByte = 512 + i / 4, shift = 2 * (i & 3);
    uint8_t high = k.sprites.aOam[highByte];
    // The other three sprites' bits in this byte are kept, because they are read back from aOam
    // before the pair is rewritten.
    high = static_cast<uint8_t>((high & ~(3 << shift)) | (((x >> 8) & 1) | (large ? 2 : 0)) << shift);
    // The data port writes whole words, so the even-aligned neighbour is rewritten with its
    // current value. For sprite 5, word 256 writes aOam[512] unchanged, then the new byte 513.
    const int word = highByte & ~1;
    writeWords(k, word / 2, {word == highByte ? high : k.sprites.aOam[word],
                             word == highByte ? k.sprites.aOam[word + 1] : high});
}

// The result holds only what buildSpriteLines last put in aLineSprites, so callers rebuild first.
std::vector<int> linesOf(const KPPU& k, int sprite) {
    std::vector<int> lines;
    for (int line = 0; line < 239; ++line)
        for (int n = 0; n < k.sprites.aLineSpriteCount[line]; ++n)
            if (k.sprites.aLineSprites[line][n] == sprite) lines.push_back(line);
    return lines;
}

// Hides every sprite: x = -256 with the x bit, so no sprite is drawn.
void hideAll(KPPU& k) {
    // 512 low-table bytes plus the 32-byte high table.
    std::vector<uint8_t> oam(544, 0);
    for (int i = 0; i < 128; ++i) oam[4 * i + 1] = 0xF0;
    // 0x55 sets bit 0 (x bit 8) and clears the size bit for all four sprites of each byte. With x
    // low 0 this gives x = -256.
    std::memset(oam.data() + 512, 0x55, 32);
    setOamAddress(k, 0);
    // One block from address 0 covers all 544 bytes.
    KPPU::writeOAMBlock(k, oam.data(), 544);
}

struct OamCase {
    std::string what;
    std::function<void(KPPU&)> run;
    std::function<void(const KPPU&)> check;
};

// Run together with the loop at its end: each case names itself for SCOPED_TRACE, changes the PPU
// in `run`, then only reads it in `check`.
TEST(Oam, EdgeCases) {
    const std::vector<OamCase> cases = {
        {"x = -8, width 16: right end 8, one column",
         [](KPPU& k) { placeSprite(k, 5, -8 & 0x1FF, 40, true); },
         [](const KPPU& k) {
             const auto& s = k.sprites.aSprite[5];
             // -8 & 0x1FF is 0x1F8, which reads back as a signed 9-bit x of -8.
             EXPECT_EQ(s.nX, -8);
             EXPECT_EQ(s.nWidth, 16);
             // Right end is x + width: -8 + 16 = 8.
             EXPECT_EQ(s.nRight, 8);
             EXPECT_EQ(s.nVisibleColumns, 1);
         }},
        {"x = -16, width 16: not drawn",
         [](KPPU& k) { placeSprite(k, 5, -16 & 0x1FF, 40, true); },
         [](const KPPU& k) { EXPECT_EQ(k.sprites.aSprite[5].nVisibleColumns, 0); }},
        {"x = 249, width 16: one column (right end 265)",
         [](KPPU& k) { placeSprite(k, 6, 249, 40, true); },
         [](const KPPU& k) { EXPECT_EQ(k.sprites.aSprite[6].nVisibleColumns, 1); }},
        {"x = 248, width 16: two columns",
         [](KPPU& k) { placeSprite(k, 6, 248, 40, true); },
         [](const KPPU& k) { EXPECT_EQ(k.sprites.aSprite[6].nVisibleColumns, 2); }},
        {"y = 0xF8, height 16: lines 0-7 only",
         [](KPPU& k) {
             placeSprite(k, 9, 100, 0xF8, true);
             KPPU::buildSpriteLines(k, 239);
         },
         [](const KPPU& k) { EXPECT_EQ(linesOf(k, 9), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})); }},
        {"33 sprites on one line: the 33rd refused",
         [](KPPU& k) {
             // 33 small sprites at x = 0, 7, ... 224, all at y 50.
             for (int i = 0; i < 33; ++i) placeSprite(k, i, i * 7, 50, false);
             KPPU::buildSpriteLines(k, 239);
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.sprites.nRangeOverLine, 50);
             EXPECT_EQ(k.sprites.aLineSpriteCount[50], 32);
             EXPECT_EQ(k.sprites.aLineSpriteCount[57], 32);
             EXPECT_TRUE(linesOf(k, 32).empty());
             // Only the range limit is hit here; the time-over line keeps 0x7FFF.
             EXPECT_EQ(k.sprites.nTimeOverLine, 0x7FFF);
         }},
        {"rotation: $2102 = 0x10 makes sprite 8 first",
         [](KPPU& k) {
             // The rotate bit written first still applies after the later low write. Word 0x10 is
             // byte 0x20, and 0x20 / 4 makes sprite 8 first.
             KPPU::writeOAMAddressHigh(k.sprites, 0x80);
             KPPU::writeOAMAddressLow(k.sprites, 0x10);
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.sprites.nFirstSprite, 8);
             EXPECT_EQ(k.sprites.nOamAddr, 0x20);
         }},
        {"without rotation the first sprite stays 0",
         [](KPPU& k) { KPPU::writeOAMAddressLow(k.sprites, 0x10); },
         [](const KPPU& k) { EXPECT_EQ(k.sprites.nFirstSprite, 0); }},
        {"an equal $2104 word: no dirty flag, address + 2",
         [](KPPU& k) {
             // Word 0x21 is bytes 0x42 and 0x43; they are written back with their current values.
             setOamAddress(k, 0x21);
             // Cleared first, so the check sees only the effect of these two writes.
             k.sprites.bSpriteListsDirty = 0;
             KPPU::writeOAMData(k, k.sprites.aOam[0x42]);
             KPPU::writeOAMData(k, k.sprites.aOam[0x43]);
         },
         [](const KPPU& k) {
             // A word equal to what OAM holds does not dirty the lists, yet the address still
             // moves from 0x42 to 0x44 and the latch is empty after the pair.
             EXPECT_EQ(k.sprites.bSpriteListsDirty, 0);
             EXPECT_EQ(k.sprites.nOamAddr, 0x44);
             EXPECT_EQ(k.sprites.bOamLatchFull, 0);
         }},
        {"block of 64 bytes in the high-table area keeps the last 32",
         [](KPPU& k) {
             std::vector<uint8_t> bytes(64);
             for (int i = 0; i < 64; ++i) bytes[i] = uint8_t(i);
             // Word 256 is byte 512, the start of the 32-byte high table.
             setOamAddress(k, 256);
             KPPU::writeOAMBlock(k, bytes.data(), 64);
         },
         [](const KPPU& k) {
             // The high table repeats every 32 bytes, so bytes 32-63 overwrite the first half's
             // results: aOam[512 + i] = 32 + i.
             for (int i = 0; i < 32; ++i) EXPECT_EQ(k.sprites.aOam[512 + i], 32 + i) << i;
             EXPECT_EQ(k.sprites.nOamAddr, 512 + 64);
             // nOamAddr reaches 576 = 0x240, and the index folds bits 5-8 away: 0x240 & ~0x1E0 =
             // 0x200 = 512.
             EXPECT_EQ(k.sprites.nOamIndex, 512);
         }},
        {"block of 1100 bytes applies its last 1024",
         [](KPPU& k) {
             std::vector<uint8_t> bytes(1100);
             for (int i = 0; i < 1100; ++i) bytes[i] = uint8_t(i * 7 + 3);
             setOamAddress(k, 0);
             KPPU::writeOAMBlock(k, bytes.data(), 1100);
         },
         [](const KPPU& k) {
             // Byte j of the block lands at address j mod 1024; j = 76 .. 1099 survive.
             for (int a = 0; a < 512; ++a) {
                 // Addresses below 76 were written again by block bytes 1024-1099, so they hold
                 // byte a + 1024.
                 const int j = a < 76 ? a + 1024 : a;
                 ASSERT_EQ(k.sprites.aOam[a], uint8_t(j * 7 + 3)) << a;
             }
             // Addresses 512-1023 fold onto the 32 high-table bytes, so the last write wins: for h
             // = 0 that is block byte 992.
             for (int h = 0; h < 32; ++h) EXPECT_EQ(k.sprites.aOam[512 + h], uint8_t((992 + h) * 7 + 3)) << h;
             // 1100 wraps to 76.
             EXPECT_EQ(k.sprites.nOamAddr, 1100 & 0x3FF);
         }},
        {"$2138 reads advance by one and set the open bus",
         [](KPPU& k) {
             // Set directly in the array, bypassing the ports.
             k.sprites.aOam[0x10] = 0xAB;
             k.sprites.aOam[0x11] = 0xCD;
             // Word 8 is byte 0x10.
             setOamAddress(k, 8);
             k.sprites.bSpriteListsDirty = 0;
             EXPECT_EQ(KPPU::readOAMData(k), 0xAB);
             EXPECT_EQ(KPPU::readOAMData(k), 0xCD);
         },
         [](const KPPU& k) {
             // Reads advance one byte each, 0x10 to 0x12, not a word per pair.
             EXPECT_EQ(k.sprites.nOamAddr, 0x12);
             EXPECT_EQ(k.nPpu1OpenBus, 0xCD);
             // A read marks the sprite lists dirty even though no byte changed.
             EXPECT_EQ(k.sprites.bSpriteListsDirty, 1);
         }},
        {"a word written after an odd address stays inside OAM",
         [](KPPU& k) {
             setOamAddress(k, 271);
             // Word 271 is byte 542; one read moves the address to 543.
             KPPU::readOAMData(k); // address 543, the high table's last byte
             KPPU::writeOAMData(k, 0x12);
             KPPU::writeOAMData(k, 0x34);
         },
         [](const KPPU& k) {
             // The pair is stored at 542/543, the word holding 543, and the address ends at 544
             // without passing the table's end.
             EXPECT_EQ(k.sprites.aOam[542], 0x12);
             EXPECT_EQ(k.sprites.aOam[543], 0x34);
             EXPECT_EQ(k.sprites.nOamAddr, 544);
         }},
        {"reload puts the $2102/$2103 address back",
         [](KPPU& k) {
             // Word 0x105 is byte 0x20A.
             setOamAddress(k, 0x105);
             KPPU::writeOAMData(k, 1);
             KPPU::writeOAMData(k, 2);
             KPPU::reloadOamAddress(k.sprites);
         },
         [](const KPPU& k) {
             EXPECT_EQ(k.sprites.nOamAddr, 0x20A);
             // 0x20A has none of bits 5-8 set, so the folded index equals the address.
             EXPECT_EQ(k.sprites.nOamIndex, 0x20A & ~0x1E0);
         }},
    };
    for (const OamCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh PPU per case keeps one case's OAM and flags from reaching the next.
        auto owner = makePoweredOn();
        hideAll(owner->ppu);
        c.run(owner->ppu);
        c.check(owner->ppu);
    }
}

TEST(Oam, ObjectSelectSetsNameTablesRegionsAndSizes) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    hideAll(k);
    placeSprite(k, 3, 20, 30, false);
    // Word 7 is bytes 14-15, sprite 3's tile and attribute bytes; attribute bit 0 selects name
    // table 1.
    writeWords(k, 7, {0x05, 0x01}); // sprite 3: tile 5, name table 1
    // Name base 2 (0x8000), step 4 (name table 1 at 0x8000 + 0x8000 = 0x0000), sizes 16x32/32x64.
    KPPU::setObjectSelect(k, 0xC0 | 0x18 | 2);
    // Select bits 0-2 = 2, times 0x4000.
    EXPECT_EQ(k.sprites.nObjNameBase, 0x8000u);
    // Bits 3-4 = 3, so (3 + 1) × 0x2000.
    EXPECT_EQ(k.sprites.nObjNameStep, 0x8000u);
    // Each 0x2000 region has a nibble, and nibbles 4 (base 0x8000) and 0 (name table 1 wrapped to
    // 0x0000) hold 4.
    EXPECT_EQ(k.aRegionMask[4], (4u << (4 * 4)) | 4u);
    const auto& s = k.sprites.aSprite[3];
    EXPECT_EQ(s.nWidth, 16);
    EXPECT_EQ(s.nHeight, 32);
    // 16 pixels wide is two 8-pixel columns.
    EXPECT_EQ(s.nColumns, 2);
    EXPECT_EQ(s.pTiles, k.pTiles4bpp + 0x0000);
    // Tile 5 at 32 bytes per tile in the 4-bpp cache.
    EXPECT_EQ(s.nTileOffset, 5 * 32);
    EXPECT_EQ(k.sprites.bSpriteListsDirty, 1);

    // Only the name bits change: pointers follow, the decoded sizes stay.
    k.sprites.bSpriteListsDirty = 0;
    KPPU::setObjectSelect(k, 0xC0 | 0x08 | 1); // base 0x4000, name table 1 at 0x8000
    // Base 0x4000 + step 0x4000 puts name table 1 at 0x8000, and the record's pointer follows
    // while its decoded size stays.
    EXPECT_EQ(s.pTiles, k.pTiles4bpp + 0x8000);
    EXPECT_EQ(s.nHeight, 32);
    EXPECT_EQ(k.aRegionMask[4], (4u << (4 * 2)) | (4u << (4 * 4)));
    // A change to the name bits alone does not dirty the line lists.
    EXPECT_EQ(k.sprites.bSpriteListsDirty, 0);
}

TEST(Oam, ObjectSelectFlushesNewlyNeededSpriteRegions) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.mainScreen.bSprites = 1;
    // Cache offset 0x6000 lies in region 0x6000 / 0x2000 = 3.
    k.pTiles4bpp[0x6000] = 0x77; // stale cache byte in region 3, VRAM there is 0
    KPPU::markAllTileCachesDirty(k);
    KPPU::setObjectSelect(k, 0x08 | 3); // base 0xC000 (region 6), step 0x4000 -> region 0
    // Region 3 is not requested while the select points elsewhere.
    EXPECT_EQ(k.nTileCacheNeed & (4u << 12), 0u);
    KPPU::setObjectSelect(k, 0x10 | 1); // base 0x4000 (region 2), step 0x6000 -> region 5
    KPPU::setObjectSelect(k, 0x00 | 1); // base 0x4000, step 0x2000 -> region 3
    // Only the current select's regions stay requested, 2 and 3; the earlier 6, 0 and 5 do not.
    EXPECT_EQ(k.nTileCacheNeed, (4u << 8) | (4u << 12));
    // Region 3 of the 4-bpp cache was flushed when it became needed.
    EXPECT_EQ(k.aDirtyStart[1][3], 0xFFFF);
    EXPECT_EQ(k.pTiles4bpp[0x6000], 0);
    EXPECT_NE(k.aDirtyStart[1][7], 0xFFFF); // never needed: left for later
    EXPECT_NE(k.aDirtyStart[0][3], 0xFFFF); // sprites read only the 4-bpp cache
}

// Shared by countingClip and the hook test; reset before each use.
int g_clipCalls;
void countingClip(KPPU& k, KPPU::SpriteRecord& s) {
    ++g_clipCalls;
    clipSpriteRow(k, s);
}

TEST(Oam, ClippingGoesThroughTheReplaceableHook) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    hideAll(k);
    g_clipCalls = 0;
    // Installed before any sprite write, so every clip in this test is counted.
    titleClipSpriteRow = countingClip;
    placeSprite(k, 0, 10, 10, false);
    // Word 0 is sprite 0's x and y bytes.
    writeWords(k, 0, {20, 10});
    // Word 1 is its tile and attribute bytes.
    writeWords(k, 1, {7, 0x30});
    // Restored before the checks, so a failed assertion still leaves the default hook for later
    // tests.
    titleClipSpriteRow = clipSpriteRow;
    // At least one clip each for placeSprite and the two word writes.
    EXPECT_GE(g_clipCalls, 3);
    EXPECT_EQ(k.sprites.aSprite[0].nX, 20);
    EXPECT_EQ(k.sprites.aSprite[0].nTile, 7);
    EXPECT_EQ(k.sprites.aSprite[0].nDepth, 33);
}

// Random port, block and select traffic: ASan/UBSan report any index outside the sprite arrays.
TEST(Oam, RandomTrafficStaysInsideTheArrays) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // A fixed seed keeps a sanitizer report reproducible.
    std::mt19937 random(21);
    std::vector<uint8_t> block(2100);
    for (int step = 0; step < 20000; ++step) {
        const uint32_t v = random();
        // Cases 6 and 7 both fall to the default, so data writes come twice as often as each other
        // kind.
        switch (v % 8) {
        case 0: KPPU::writeOAMAddressLow(k.sprites, v >> 8); break;
        case 1: KPPU::writeOAMAddressHigh(k.sprites, v >> 8); break;
        case 2: KPPU::readOAMData(k); break;
        case 3: KPPU::setObjectSelect(k, (v >> 8) & 0xFF); break;
        case 4: {
            // Counts up to 2099, well past the 544-byte table.
            const int count = static_cast<int>((v >> 8) % block.size());
            for (int i = 0; i < count; ++i) block[i] = static_cast<uint8_t>(random());
            KPPU::writeOAMBlock(k, block.data(), count);
            break;
        }
        // Lines from -20 to 279 include values outside the 239 lines.
        case 5: KPPU::buildSpriteLines(k, static_cast<int>((v >> 8) % 300) - 20); break;
        default: KPPU::writeOAMData(k, v >> 8); break;
        }
    }
    // A final full rebuild so the checks see complete lists.
    KPPU::buildSpriteLines(k, 239);
    for (int line = 0; line < 239; ++line) {
        ASSERT_LE(k.sprites.aLineSpriteCount[line], 32);
        // A line cannot drop more sprites than it lists.
        ASSERT_LE(k.sprites.aLineDropCount[line], k.sprites.aLineSpriteCount[line]);
    }
}

} // namespace
} // namespace KMRD::test
