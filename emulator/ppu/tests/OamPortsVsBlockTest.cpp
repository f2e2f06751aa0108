// OAM written through the $2104 word port and through OAM DMA must give the same OAM, the same
// decoded fields for every drawn sprite and the same line lists as a slow model built here from
// the OAM bytes alone.
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/cpu/System.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// One row per size code, giving small width, large width, small height and large height.
constexpr int kSizes[8][4] = {
    {8, 16, 8, 16}, {8, 32, 8, 32}, {8, 64, 8, 64}, {16, 32, 16, 32},
    {16, 64, 16, 64}, {32, 64, 32, 64}, {16, 32, 32, 64}, {16, 32, 32, 32},
};

struct ModelSprite {
    bool drawn;
    int x, y, width, height, large, columns;
};

// Reads sprite i straight from the OAM bytes: the high table byte 512 + i / 4 holds two bits per
// sprite at bit 2 × (i % 4), bit 0 being x bit 8 (subtract 256) and bit 1 the large flag; e.g.
// sprite 5 uses byte 513, bits 2-3.
ModelSprite modelSprite(const uint8_t* oam, int sizeCode, int i) {
    const int high = (oam[512 + i / 4] >> (2 * (i % 4))) & 3;
    ModelSprite s{};
    s.large = high >> 1;
    s.width = kSizes[sizeCode][s.large];
    s.height = kSizes[sizeCode][2 + s.large];
    s.x = oam[4 * i] - ((high & 1) ? 256 : 0);
    s.y = oam[4 * i + 1];
    s.drawn = s.x > -s.width && (s.y < 0xF0 || s.y + s.height > 256);
    // An 8-pixel column counts when it reaches pixel 0 and starts no further right than 256.
    for (int c = 0; c < s.width / 8; ++c)
        if (s.x + 8 * c + 7 >= 0 && s.x + 8 * c <= 256) ++s.columns;
    return s;
}

// Per-line sprite lists for up to 239 lines; rangeOver and timeOver hold the first line that
// overflowed, or 0x7FFF when none did.
struct ModelLines {
    int count[239] = {};
    int sprites[239][32] = {};
    int drops[239] = {};
    int rangeOver = 0x7FFF, timeOver = 0x7FFF;
};

// Walks all 128 sprites starting at first and wrapping, adds every row to line (y + row) mod 256
// below lines, and stops listing a line at 32 sprites (the 33rd sets rangeOver); more than 34 tile
// columns on a line sets timeOver.
ModelLines modelLines(const uint8_t* oam, int sizeCode, int first, int lines, bool keepTimeOver) {
    ModelLines m;
    int tiles[239] = {};
    for (int n = 0; n < 128; ++n) {
        const int i = (first + n) % 128;
        const ModelSprite s = modelSprite(oam, sizeCode, i);
        if (!s.drawn || s.columns == 0) continue;
        for (int row = 0; row < s.height; ++row) {
            const int line = (s.y + row) % 256;
            if (line >= lines) continue;
            if (m.count[line] == 32) {
                m.rangeOver = std::min(m.rangeOver, line);
                continue;
            }
            m.sprites[line][m.count[line]++] = i;
            tiles[line] += s.columns;
            if (tiles[line] > 34) m.timeOver = std::min(m.timeOver, line);
        }
    }
    // With keepTimeOver no sprites are dropped, so every drop count stays 0.
    if (keepTimeOver) return m;
    for (int line = 0; line < lines; ++line) {
        int t = tiles[line];
        while (t > 34) t -= modelSprite(oam, sizeCode, m.sprites[line][m.drops[line]++]).columns;
    }
    return m;
}

// Checks every drawn sprite's decoded record against fields taken from its OAM bytes, then the
// line lists against modelLines; attribute bit 7 is vertical flip, bit 6 horizontal flip, bits 4-5
// priority (depths 9, 17, 25, 33), bits 1-3 palette and bit 0 name table.
void expectSameAsModel(const KPPU& k, int lines, bool keepTimeOver, const char* which) {
    SCOPED_TRACE(which);
    const KPPU::SpriteUnit& u = k.sprites;
    // The size code is the top three bits of the object select value.
    const int sizeCode = u.nObjSelSize >> 5;
    for (int i = 0; i < 128; ++i) {
        const ModelSprite m = modelSprite(u.aOam, sizeCode, i);
        if (!m.drawn) continue;
        const KPPU::SpriteRecord& s = u.aSprite[i];
        const uint8_t* o = &u.aOam[4 * i];
        const int flipH = (o[3] >> 6) & 1, flipV = o[3] >> 7, palette = (o[3] >> 1) & 7, nameTable = o[3] & 1;
        ASSERT_EQ(s.nX, m.x) << i;
        ASSERT_EQ(s.nY, m.y) << i;
        ASSERT_EQ(s.nWidth, m.width) << i;
        ASSERT_EQ(s.nHeight, m.height) << i;
        ASSERT_EQ(s.bLarge, m.large) << i;
        ASSERT_EQ(s.nColumns, m.width / 8) << i;
        ASSERT_EQ(s.nVisibleColumns, m.columns) << i;
        ASSERT_EQ(s.nRight, m.x + m.width) << i;
        ASSERT_EQ(s.nTile, o[2]) << i;
        ASSERT_EQ(s.nTileOffset, o[2] * 32) << i;
        ASSERT_EQ(s.nNameTable, nameTable) << i;
        ASSERT_EQ(s.nPalette, palette) << i;
        ASSERT_EQ(s.nDepth, ((o[3] >> 4) & 3) * 8 + 9) << i;
        ASSERT_EQ(s.bFlipH, flipH) << i;
        ASSERT_EQ(s.nFlipV, flipV) << i;
        // For example a flipped 16-wide sprite steps (16 - 1) ^ 1 = 14.
        ASSERT_EQ(s.nColumnStep, flipH ? (m.width - 1) ^ 1 : 1) << i;
        ASSERT_EQ(s.nRowFlip, flipV ? m.height - 1 : 0) << i;
        ASSERT_EQ(s.pTiles, k.pTiles4bpp + ((u.nObjNameStep * nameTable + u.nObjNameBase) & 0xE000)) << i;
        // Palettes 4-7 take their math colours from the math CGRAM copy; palettes 0-3 use the
        // no-math copy for both.
        ASSERT_EQ(u.apSpritePalette[i], &k.aCgramNoMath[128 + 16 * palette]) << i;
        ASSERT_EQ(u.apSpritePaletteMath[i],
                  palette >= 4 ? &k.aCgramMath[128 + 16 * palette] : &k.aCgramNoMath[128 + 16 * palette])
            << i;
    }
    const ModelLines m = modelLines(u.aOam, sizeCode, u.nFirstSprite, lines, keepTimeOver);
    ASSERT_EQ(u.nRangeOverLine, m.rangeOver);
    ASSERT_EQ(u.nTimeOverLine, m.timeOver);
    for (int line = 0; line < 239; ++line) {
        ASSERT_EQ(u.aLineSpriteCount[line], m.count[line]) << "line " << line;
        ASSERT_EQ(u.aLineDropCount[line], m.drops[line]) << "line " << line;
        for (int n = 0; n < m.count[line]; ++n) ASSERT_EQ(u.aLineSprites[line][n], m.sprites[line][n]) << line;
    }
}

// The low write gives address bits 0-7; the high write gives bit 8 in bit 0 and the rotate flag in
// bit 7.
void setAddress(KPPU& k, int word, bool rotate) {
    KPPU::writeOAMAddressLow(k.sprites, word & 0xFF);
    KPPU::writeOAMAddressHigh(k.sprites, ((word >> 8) & 1) | (rotate ? 0x80 : 0));
}

// Two powered-on PPUs fed the same OAM writes: a byte by byte through the data port, b as one
// block through writeOAMBlock.
struct Pair {
    std::unique_ptr<System> system = std::make_unique<System>();
    std::unique_ptr<PpuOwner> ports = makePoweredOn();
    std::unique_ptr<PpuOwner> block = makePoweredOn();
    KPPU& a = ports->ppu;
    KPPU& b = block->ppu;
    // Both share one System, so any check that reads work RAM sees the same bytes for each.
    Pair() { a.pSystem = b.pSystem = system.get(); }

    void select(int value) {
        KPPU::setObjectSelect(a, value);
        KPPU::setObjectSelect(b, value);
    }
    void write(int word, bool rotate, const std::vector<uint8_t>& bytes) {
        setAddress(a, word, rotate);
        for (uint8_t byte : bytes) KPPU::writeOAMData(a, byte);
        setAddress(b, word, rotate);
        KPPU::writeOAMBlock(b, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Compares all 544 OAM bytes (512 plus the 32-byte high table), the address and the first
    // sprite, then builds each PPU's line lists and checks both against the model.
    void compare(int lines, bool keepTimeOver = false) {
        ASSERT_EQ(std::vector<uint8_t>(a.sprites.aOam, a.sprites.aOam + 544),
                  std::vector<uint8_t>(b.sprites.aOam, b.sprites.aOam + 544));
        ASSERT_EQ(a.sprites.nOamAddr, b.sprites.nOamAddr);
        ASSERT_EQ(a.sprites.nFirstSprite, b.sprites.nFirstSprite);
        KPPU::buildSpriteLines(a, lines);
        KPPU::buildSpriteLines(b, lines);
        expectSameAsModel(a, lines, keepTimeOver, "ports");
        expectSameAsModel(b, lines, keepTimeOver, "block");
    }
};

// The current byte at a port address (the high table repeats above 544).
uint8_t oamAt(const KPPU& k, int address) {
    // Byte addresses wrap at 0x400, and from 0x200 up only the 32-byte high table answers: 0x2A5
    // reads byte 512 + 5.
    address &= 0x3FF;
    return k.sprites.aOam[address & 0x200 ? 512 + (address & 31) : address];
}

TEST(OamPortsVsBlock, RandomWritesGiveTheSameSpritesAndLines) {
    Pair pair;
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(544);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    pair.select(0x00);
    pair.write(0, false, bytes);
    pair.compare(239);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const uint32_t what = random() % 10;
        if (what == 0) {
            pair.select(static_cast<int>(random() & 0xFF));
        } else {
            // Word addresses 0-271 cover the 544 OAM bytes.
            const int word = static_cast<int>(random() % 272);
            const int words = 1 + static_cast<int>(random() % 48);
            const bool rotate = random() % 4 == 0;
            std::vector<uint8_t> change(2 * words);
            // Mostly the bytes already there, so equal words and single-field changes both occur.
            for (int j = 0; j < 2 * words; ++j)
                change[j] = random() % 4 == 0 ? static_cast<uint8_t>(random()) : oamAt(pair.a, 2 * word + j);
            pair.write(word, rotate, change);
        }
        pair.compare(random() % 2 ? 239 : 224);
        // Later rounds build on the OAM this round left, so a fatal failure ends the test.
        if (HasFatalFailure()) return;
    }
}

// 40 sprites, 8x8 and 64x64: a sprite wrapping to the top, 33 sprites on line 100 and a line
// with 35 tile columns.
std::vector<uint8_t> fixture() {
    // Every sprite starts at y 0xF0 with small size, which is below the picture for small heights
    // up to 16.
    std::vector<uint8_t> oam(544, 0);
    for (int i = 0; i < 128; ++i) {
        oam[4 * i] = 0;
        oam[4 * i + 1] = 0xF0; // not drawn
    }
    // Sprite i gets tile i and attribute i × 37 so decoded fields vary, and its high table bits
    // come from x bit 8 and the large flag.
    const auto put = [&](int i, int x, int y, bool large) {
        oam[4 * i] = static_cast<uint8_t>(x);
        oam[4 * i + 1] = static_cast<uint8_t>(y);
        oam[4 * i + 2] = static_cast<uint8_t>(i);
        oam[4 * i + 3] = static_cast<uint8_t>(i * 37);
        oam[512 + i / 4] |= static_cast<uint8_t>((((x >> 8) & 1) | (large ? 2 : 0)) << (2 * (i % 4)));
    };
    // -8 & 0x1FF stores x low byte 0xF8 with bit 8 set, i.e. x = -8, so column 0 is off screen.
    put(0, -8 & 0x1FF, 60, true); // 7 columns
    for (int i = 1; i < 4; ++i) put(i, 64 * i, 60, true);
    for (int i = 4; i <= 32; ++i) put(i, 7 * i, 100, false);
    for (int i = 33; i <= 35; ++i) put(i, 8 * i - 160, 70, false);
    put(36, 20, 72, false);
    put(37, 30, 0xFC, false);          // lines 252-255 and 0-3
    put(38, -64 & 0x1FF, 10, true);    // off the left edge
    put(39, 200, 0xF0, false);         // below the picture
    return oam;
}

TEST(OamPortsVsBlock, FixtureLinesByHand) {
    Pair pair;
    // Size code 2: small sprites are 8 × 8 and large ones 64 × 64.
    pair.select(0x40);
    pair.write(0, false, fixture());
    pair.compare(239);
    const KPPU::SpriteUnit& u = pair.a.sprites;
    EXPECT_EQ(u.aSprite[0].nVisibleColumns, 7);
    EXPECT_EQ(u.nRangeOverLine, 100);
    EXPECT_EQ(u.nTimeOverLine, 72);
    // Only sprite 37, whose rows wrap from 252 to 3.
    EXPECT_EQ(u.aLineSpriteCount[0], 1);
    EXPECT_EQ(u.aLineSprites[3][0], 37);
    EXPECT_EQ(u.aLineSpriteCount[4], 0);
    EXPECT_EQ(u.aLineDropCount[70], 0); // 34 columns
    EXPECT_EQ(u.aLineDropCount[72], 1); // 35: sprite 0's 7 columns go
    EXPECT_EQ(u.aLineSpriteCount[100], 32);
    EXPECT_EQ(u.aLineDropCount[100], 4); // 31 + 28 columns: the four large sprites go
    EXPECT_EQ(u.aLineSpriteCount[124], 0);
}

TEST(OamPortsVsBlock, Title4427KeepsTimeOverSpritesOnlyInItsScene) {
    // nTitleNumber is global and is restored after the rows run.
    const int32_t savedTitle = nTitleNumber;
    struct Row {
        int32_t title;
        int obsel;
        uint8_t workRamByte;
        bool keeps;
    };
    // Only title 4427 with object select 0x82 and work RAM byte 5 keeps the time-over sprites;
    // each other row changes one of those three.
    const Row rows[] = {{4427, 0x82, 5, true}, {4427, 0x82, 4, false}, {4427, 0x42, 5, false}, {4426, 0x82, 5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title * 1000 + row.obsel);
        nTitleNumber = row.title;
        Pair pair;
        // Set before the object select and OAM writes, so those calls already see the byte.
        pair.system->workRam[0x0A00] = row.workRamByte;
        pair.select(row.obsel);
        pair.write(0, false, fixture());
        pair.compare(239, row.keeps);
        EXPECT_EQ(pair.a.sprites.aLineDropCount[100] != 0, !row.keeps);
    }
    nTitleNumber = savedTitle;
}

} // namespace
} // namespace KMRD::test
