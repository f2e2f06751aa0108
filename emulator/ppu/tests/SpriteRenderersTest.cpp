// Sprite-layer renderers: the priority and depth rule as cases, and random OAM against a slow
// sprite renderer written here from the pixel fetch (pixels decoded from the VRAM bit planes).
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/SpriteRenderData.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {

// OAM image: low table of 128 x 4 bytes, then the 32-byte high table.
struct Oam {
    // 128 sprites of 4 bytes each is 512 bytes, plus the 32-byte high table.
    uint8_t bytes[544] = {};
    Oam() {
        for (int i = 0; i < 128; ++i) bytes[4 * i + 1] = 0xF0; // off screen
    }
    // Each sprite has 2 bits in the high table: X bit 8 and the large flag. Sprite n uses byte 512
    // + n / 4 at shift 2 × (n & 3), so sprite 5 uses byte 513, bits 2-3.
    void set(int n, int x, int y, int tile, int attributes, bool large = false) {
        bytes[4 * n] = static_cast<uint8_t>(x);
        bytes[4 * n + 1] = static_cast<uint8_t>(y);
        bytes[4 * n + 2] = static_cast<uint8_t>(tile);
        bytes[4 * n + 3] = static_cast<uint8_t>(attributes);
        uint8_t& high = bytes[512 + n / 4];
        const int shift = 2 * (n & 3);
        high = static_cast<uint8_t>((high & ~(3 << shift)) | (((x >> 8) & 1) | (large ? 2 : 0)) << shift);
    }
};

void loadOam(KPPU& k, const Oam& oam, uint32_t objsel) {
    KPPU::setObjectSelect(k, objsel);
    KPPU::writeOAMAddressLow(k.sprites, 0);
    KPPU::writeOAMAddressHigh(k.sprites, 0);
    KPPU::writeOAMBlock(k, oam.bytes, 544);
    KPPU::buildSpriteLines(k, 239);
    k.sprites.bSpriteListsDirty = 0;
}

// A 4-bpp sprite tile (name base 0) whose pixel (row, column) has the given value.
void putSpriteTile(KPPU& k, int tile, const std::function<int(int, int)>& value) {
    // A 4-bpp tile is 16 words. Planes 0 and 1 are the low and high bytes of words 0-7, and planes
    // 2 and 3 are those of words 8-15, one word per row, with column x at bit 0x80 >> x. For
    // example, value 3 at row 0, column 0 sets 0x8080 in words[0].
    std::vector<uint16_t> words(16, 0);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            for (int plane = 0; plane < 4; ++plane)
                if ((value(row, x) >> plane) & 1) words[8 * (plane >> 1) + row] |= static_cast<uint16_t>((0x80 >> x) << (8 * (plane & 1)));
    // A tile is 16 words, so with name base 0 tile t starts at word address 16t.
    writeVramWords(k, static_cast<uint16_t>(tile * 16), words.data(), 16);
}

std::unique_ptr<PpuOwner> spriteScene() {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    std::vector<uint16_t> colours(128);
    // Fills CGRAM entries 128-255 with 0x100 + i, which makes each sprite colour name its own
    // palette entry.
    for (int i = 0; i < 128; ++i) colours[i] = static_cast<uint16_t>(0x100 + i);
    writeColours(k, 128, colours.data(), 128);
    return owner;
}

struct SpriteLine {
    // 0x7FFF colour and depth 0 mark positions that no sprite has touched.
    std::vector<uint16_t> colour = std::vector<uint16_t>(512, 0x7FFF);
    std::vector<uint8_t> depth = std::vector<uint8_t>(512, 0);
};

// Draws the sprite slot (layer 4) of the main screen for line `lineNumber` into the given line.
// The line is taken by value so that the result comes back in the return value.
SpriteLine drawSprites(KPPU& k, KPPU::LayerRenderFn renderer, int lineNumber, SpriteLine line = {}) {
    k.mainScreen.pOut = line.colour.data();
    k.mainScreen.pAux = line.depth.data();
    k.nRenderedLine = static_cast<int16_t>(lineNumber);
    renderer(k, k.mainScreen, 4);
    return line;
}

// Colour of palette p (0-7) value v as the sprite palettes hold it (marker set: no maths).
uint16_t spriteColour(int p, int v) { return static_cast<uint16_t>(0x8000 | (0x100 + 16 * p + v)); }

struct SpriteCase {
    std::string what;
    std::function<void(KPPU&)> run;
};

TEST(SpriteRenderers, Cases) {
    const std::vector<SpriteCase> cases = {
        {"the first-listed sprite owns an overlap even against a greater depth",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);            // depth 9, palette 0
             oam.set(1, 14, 20, 1, 0x32);            // depth 33, palette 1
             loadOam(k, oam, 0);
             // Sprite 0 covers x 10-17 and sprite 1 covers 14-21. Across the overlap 14-17, sprite
             // 0 keeps its depth of 9.
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[10], spriteColour(0, 3));
             EXPECT_EQ(line.colour[17], spriteColour(0, 3));
             EXPECT_EQ(line.colour[18], spriteColour(1, 3));
             EXPECT_EQ(line.depth[17], 9);
             EXPECT_EQ(line.depth[18], 33);
         }},
        {"a sprite behind the background keeps its colour, sets bit 0 and blocks later sprites",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             oam.set(1, 10, 20, 1, 0x30);
             loadOam(k, oam, 0);
             // Stored depth 20 beats the sprite's depth 9: (20 | 1) < 9 fails, so the colour stays
             // and depth becomes 21. Sprite 1 then meets bit 0 and is skipped, even though its
             // depth is higher.
             SpriteLine before;
             before.depth[11] = 20;
             before.colour[11] = 0x1234;
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20, before);
             EXPECT_EQ(line.colour[11], 0x1234);
             EXPECT_EQ(line.depth[11], 21);
             EXPECT_EQ(line.colour[10], spriteColour(0, 3));
         }},
        {"a transparent pixel lets a later sprite draw",
         [](KPPU& k) {
             // Column 2 of sprite 0 is transparent, so sprite 1's value 5 shows at x 12.
             putSpriteTile(k, 1, [](int, int x) { return x == 2 ? 0 : 3; });
             putSpriteTile(k, 2, [](int, int) { return 5; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             oam.set(1, 10, 20, 2, 0x00);
             loadOam(k, oam, 0);
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[11], spriteColour(0, 3));
             EXPECT_EQ(line.colour[12], spriteColour(0, 5));
         }},
        {"x = -5, width 16: columns 5-15 at x 0-10; the next tile column follows on",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int x) { return x + 1; });
             putSpriteTile(k, 2, [](int, int x) { return x + 8; });
             Oam oam;
             // X 0x1FB with bit 8 set is -5. Position x shows column x + 5, so x 0 shows tile 1
             // column 5 (value 6) and x 10 shows column 15, which is tile 2 column 7 (value 15).
             oam.set(0, 0x1FB, 20, 1, 0x00, true); // OBSEL size 0: large = 16x16
             loadOam(k, oam, 0);
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[0], spriteColour(0, 6));
             EXPECT_EQ(line.colour[2], spriteColour(0, 8));
             EXPECT_EQ(line.colour[3], spriteColour(0, 8)) << "column 8 = tile 2 column 0";
             EXPECT_EQ(line.colour[10], spriteColour(0, 15));
             EXPECT_EQ(line.colour[11], 0x7FFF);
         }},
        {"a segment cut keeps the column order, also mirrored",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int x) { return x + 1; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             oam.set(1, 30, 20, 1, 0x40);
             loadOam(k, oam, 0);
             uint8_t* w = k.mainScreen.aLayerWindow[4];
             // Two segments, [13, 14] and [31, 31]. Sprite 0 at 10 shows columns 3 and 4 (values 4
             // and 5). The flipped sprite 1 at 30 shows column 1 at x 31.
             w[1] = 2, w[2] = 13, w[3] = 14, w[4] = 31, w[5] = 31;
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[12], 0x7FFF);
             EXPECT_EQ(line.colour[13], spriteColour(0, 4));
             EXPECT_EQ(line.colour[14], spriteColour(0, 5));
             EXPECT_EQ(line.colour[15], 0x7FFF);
             EXPECT_EQ(line.colour[31], spriteColour(0, 7)) << "flipped column 1 shows tile column 6";
             EXPECT_EQ(line.colour[30], 0x7FFF);
         }},
        {"the last tile of the name table continues with its first tile",
         [](KPPU& k) {
             putSpriteTile(k, 255, [](int, int) { return 2; });
             putSpriteTile(k, 0, [](int, int) { return 9; });
             Oam oam;
             // A large sprite at tile 255: column 8 at x 48 is read from tile 0.
             oam.set(0, 40, 20, 255, 0x00, true);
             loadOam(k, oam, 0);
             const SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[47], spriteColour(0, 2));
             EXPECT_EQ(line.colour[48], spriteColour(0, 9));
         }},
        {"the first aLineDropCount entries are not drawn; segment count 0 draws nothing",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             oam.set(1, 30, 20, 1, 0x00);
             loadOam(k, oam, 0);
             // A drop count of 1 skips the first list entry (sprite 0), so sprite 1 still draws at
             // x 30.
             k.sprites.aLineDropCount[20] = 1;
             SpriteLine line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[10], 0x7FFF);
             EXPECT_EQ(line.colour[30], spriteColour(0, 3));
             k.mainScreen.aLayerWindow[4][1] = 0;
             line = drawSprites(k, KPPU::renderLine_03, 20);
             EXPECT_EQ(line.colour[30], 0x7FFF);
         }},
        {"the line skipper with remaining 3 and height 3 leaves 0 and 0",
         [](KPPU& k) {
             // Band pointers and the line number advance by the remaining count. 3 lines of 256
             // entries is 768 entries, and the line goes from 7 to 10.
             KPPU::LayerState& l = k.layers[4];
             uint16_t colours[8 * 256];
             uint8_t depths[8 * 256];
             l.pBandColour = colours;
             l.pBandDepth = depths;
             l.nBandRemaining = 3;
             l.nBandHeight = 3;
             k.nRenderedLine = 7;
             KPPU::renderLine_02(k, k.mainScreen, 4);
             EXPECT_EQ(l.nBandRemaining, 0);
             EXPECT_EQ(l.nBandHeight, 0);
             EXPECT_EQ(k.nRenderedLine, 10);
             EXPECT_EQ(l.pBandColour, colours + 768);
             EXPECT_EQ(l.pBandDepth, depths + 768);
         }},
        {"0x05 with stored depths (5, 9) and sprite depth 9 draws both positions, no depth written",
         [](KPPU& k) {
             // Renderer 0x05 compares the stored pair as a 16-bit little-endian value. Sprite x 10
             // covers positions 20 and 21, where (5, 9) gives 0x0905 < 0x0909, so it draws.
             // Position 22 holds (9, 9), which is not lower, so it does not.
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             loadOam(k, oam, 0);
             SpriteLine before;
             before.depth[20] = 5, before.depth[21] = 9;
             before.depth[22] = 9, before.depth[23] = 9;
             const SpriteLine line = drawSprites(k, KPPU::renderLine_05, 20, before);
             EXPECT_EQ(line.colour[20], spriteColour(0, 3));
             EXPECT_EQ(line.colour[21], spriteColour(0, 3));
             EXPECT_EQ(line.colour[22], 0x7FFF) << "0x0909 is not lower than 0x0909";
             EXPECT_EQ(line.depth, before.depth);
         }},
        {"0x07 never writes depth; of two passing sprites the first listed ends on top",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             oam.set(1, 12, 20, 1, 0x32);
             loadOam(k, oam, 0);
             // Sprite 0 covers 10-17 and sprite 1 covers 12-19. Where they overlap, at 12, sprite
             // 0 shows, and sprite 1 shows alone at 18-19.
             const SpriteLine line = drawSprites(k, KPPU::renderLine_07, 20);
             EXPECT_EQ(line.colour[12], spriteColour(0, 3));
             EXPECT_EQ(line.colour[19], spriteColour(1, 3));
             for (uint8_t d : line.depth) ASSERT_EQ(d, 0);
         }},
        {"0x04 doubles every sprite pixel into a 512-entry line",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int x) { return x + 1; });
             Oam oam;
             oam.set(0, 10, 20, 1, 0x00);
             loadOam(k, oam, 0);
             // Sprite x 10 becomes positions 20-21. Column 7 (value 8) at x 17 ends at 35, so 36
             // is left empty.
             const SpriteLine line = drawSprites(k, KPPU::renderLine_04, 20);
             EXPECT_EQ(line.colour[20], spriteColour(0, 1));
             EXPECT_EQ(line.colour[21], spriteColour(0, 1));
             EXPECT_EQ(line.colour[35], spriteColour(0, 8));
             EXPECT_EQ(line.depth[35], 9);
             EXPECT_EQ(line.colour[36], 0x7FFF);
         }},
        {"interlaced 0x04 reads the list of line L / 2; lines from 239 on have no sprites",
         [](KPPU& k) {
             putSpriteTile(k, 1, [](int, int) { return 3; });
             Oam oam;
             oam.set(0, 10, 200, 1, 0x00);
             loadOam(k, oam, 0);
             k.bInterlace = 1;
             EXPECT_EQ(drawSprites(k, KPPU::renderLine_04, 401).colour[20], spriteColour(0, 3));
             EXPECT_EQ(drawSprites(k, KPPU::renderLine_04, 399).colour[20], 0x7FFF);
             k.bInterlace = 0;
             EXPECT_EQ(drawSprites(k, KPPU::renderLine_04, 401).colour[20], 0x7FFF);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = spriteScene();
        c.run(owner->ppu);
    }
}

// One band of `height` lines from `first` through the fast member; answers the band's lines.
SpriteLine drawBand(KPPU& k, int first, int height, std::vector<uint16_t>& colours, std::vector<uint8_t>& depths) {
    // A band holds up to 8 lines of 256 entries. The fast member must draw the whole band, advance
    // the line number by its height, and leave no lines remaining. Only the band's first line is
    // returned.
    colours.assign(8 * 256, 0x7FFF);
    depths.assign(8 * 256, 0);
    KPPU::LayerState& l = k.layers[4];
    l.pBandColour = colours.data();
    l.pBandDepth = depths.data();
    l.nBandRemaining = static_cast<uint16_t>(height);
    l.nBandHeight = static_cast<uint16_t>(height);
    k.nRenderedLine = static_cast<int16_t>(first);
    KPPU::renderLine_06(k, k.mainScreen, 4);
    EXPECT_EQ(k.nRenderedLine, first + height);
    EXPECT_EQ(l.nBandRemaining, 0);
    SpriteLine line;
    std::copy(colours.begin(), colours.begin() + 256, line.colour.begin());
    return line;
}

TEST(SpriteRenderers, FastMemberTitleRules) {
    std::vector<uint16_t> colours;
    std::vector<uint8_t> depths;
    {
        SCOPED_TRACE("4368: nothing drawn while interlaced, the band still advances");
        // TitleScope sets the title number only for this block.
        TitleScope title(4368);
        auto owner = spriteScene();
        KPPU& k = owner->ppu;
        putSpriteTile(k, 1, [](int, int) { return 3; });
        Oam oam;
        oam.set(0, 10, 20, 1, 0x00);
        loadOam(k, oam, 0);
        k.bInterlace = 1;
        EXPECT_EQ(drawBand(k, 20, 3, colours, depths).colour[10], 0x7FFF);
        k.bInterlace = 0;
        EXPECT_EQ(drawBand(k, 20, 3, colours, depths).colour[10], spriteColour(0, 3));
    }
    {
        SCOPED_TRACE("4263: flagged tiles take the fixed palette while the picture unit flag is set");
        TitleScope title(4263);
        // Tile 1 is flagged in the table that is handed to the fast member through the globals.
        // Both globals are cleared at the end of the block.
        static uint8_t tiles[512] = {};
        static const uint16_t fixed[16] = {0x8000, 0xFC01, 0xFC02, 0xFC03};
        tiles[1] = 1;
        ppu::g_title4263SpriteTiles = tiles;
        ppu::g_title4263SpritePalette = fixed;
        auto owner = spriteScene();
        KPPU& k = owner->ppu;
        putSpriteTile(k, 1, [](int, int) { return 3; });
        putSpriteTile(k, 2, [](int, int) { return 3; });
        Oam oam;
        oam.set(0, 10, 20, 1, 0x00);
        oam.set(1, 30, 20, 2, 0x00);
        loadOam(k, oam, 0);
        SpriteLine line = drawBand(k, 20, 1, colours, depths);
        EXPECT_EQ(line.colour[10], spriteColour(0, 3)) << "flag clear";
        k.bTitleFixedSpritePalette = 1;
        line = drawBand(k, 20, 1, colours, depths);
        // Value 3 of flagged tile 1 takes entry 3 of the fixed palette.
        EXPECT_EQ(line.colour[10], 0xFC03);
        EXPECT_EQ(line.colour[30], spriteColour(0, 3)) << "tile 2 is not in the table";
        ppu::g_title4263SpriteTiles = nullptr;
        ppu::g_title4263SpritePalette = nullptr;
    }
    {
        SCOPED_TRACE("4340: a sprite starting in tile column 15 reads its next column 15 tiles back");
        TitleScope title(4340);
        auto owner = spriteScene();
        KPPU& k = owner->ppu;
        putSpriteTile(k, 0x0F, [](int, int) { return 1; });
        putSpriteTile(k, 0x10, [](int, int) { return 2; });
        putSpriteTile(k, 0x00, [](int, int) { return 5; });
        Oam oam;
        // Normally column 8 would read tile 0x10 (value 2). Under this title it reads tile 0x00
        // (value 5), while the flipped sprite at 80 still shows tile 0x10 at its first position.
        oam.set(0, 40, 20, 0x0F, 0x00, true);
        oam.set(1, 80, 20, 0x0F, 0x40, true); // flipped: the rule does not apply
        loadOam(k, oam, 0);
        const SpriteLine line = drawBand(k, 20, 1, colours, depths);
        EXPECT_EQ(line.colour[40], spriteColour(0, 1));
        EXPECT_EQ(line.colour[48], spriteColour(0, 5));
        EXPECT_EQ(line.colour[80], spriteColour(0, 2));
        TitleScope other(4000);
        // Under another title, column 8 reads tile 0x10 again.
        EXPECT_EQ(drawBand(k, 20, 1, colours, depths).colour[48], spriteColour(0, 2));
    }
}

// ---- Slow model

// Sprite m's pixel value at sprite column c on line L, read from the VRAM bit planes.
int slowSpritePixel(const KPPU& k, const KPPU::SpriteRecord& s, int line, int c) {
    const int width = s.nWidth;
    // The row is the line minus Y, wrapped to 8 bits and XORed with the row flip. A horizontal
    // flip mirrors the column across the sprite width.
    const int r = ((line - s.nY) & 0xFF) ^ s.nRowFlip;
    const int column = s.bFlipH ? width - 1 - c : c;
    // The table base is the record's tile pointer minus the 4-bpp cache start.
    const uint32_t table = static_cast<uint32_t>(s.pTiles - k.pTiles4bpp);
    // Each tile row steps 512 and each tile column steps 32 from nTileOffset, wrapped to 0x1FFF.
    // The low 5 bits are cleared before the table base is added.
    const uint32_t tile = (s.nTileOffset + (r / 8) * 512 + (column / 8) * 32) & 0x1FFF;
    return slowPixel(k.pVram, 4, table + (tile & ~31u), r & 7, column & 7);
}

// The depth rule of the standard sprite renderer, one position at a time; `pairs` for 512 lines.
void slowSprites(const KPPU& k, int line, bool pairs, uint16_t* out, uint8_t* aux) {
    const KPPU::SpriteUnit& u = k.sprites;
    const uint8_t* w = k.mainScreen.aLayerWindow[4];
    if (line < 0 || line >= 239) return;
    for (int seg = 0; seg < w[1]; ++seg)
        for (int i = u.aLineDropCount[line]; i < u.aLineSpriteCount[line]; ++i) {
            const int m = u.aLineSprites[line][i];
            const KPPU::SpriteRecord& s = u.aSprite[m];
            for (int x = w[2 + 2 * seg]; x <= w[3 + 2 * seg]; ++x) {
                if (x < s.nX || x >= s.nRight) continue;
                const int v = slowSpritePixel(k, s, line, x - s.nX);
                if (v == 0) continue;
                const uint16_t colour = u.apSpritePalette[m][v];
                const int at = pairs ? 2 * x : x;
                // Bit 0 set means an earlier sprite lost at this position, and every later sprite
                // is blocked there.
                if (aux[at] & 1) continue;
                const int stored = pairs ? aux[at] | aux[at + 1] << 8 : aux[at];
                const int depth = pairs ? s.nDepth * 0x101 : s.nDepth;
                // The sprite draws only if it is above the stored depth with bit 0 ignored.
                // Otherwise the position is marked. Stored 20 against sprite 9 gives 21 < 9, which
                // fails, so the depth becomes 21.
                if ((stored | 1) < depth) {
                    aux[at] = s.nDepth, out[at] = colour;
                    if (pairs) aux[at + 1] = s.nDepth, out[at + 1] = colour;
                } else {
                    aux[at] |= 1;
                }
            }
        }
}

void randomSprites(KPPU& k, std::mt19937& rng) {
    std::vector<uint16_t> words(0x8000);
    // About a third of the VRAM words are zero, which leaves transparent pixels among the set
    // ones.
    for (auto& w : words) w = rng() % 3 ? static_cast<uint16_t>(rng()) : 0;
    writeVramWords(k, 0, words.data(), 0x8000);
    Oam oam;
    for (int i = 0; i < 544; ++i) oam.bytes[i] = static_cast<uint8_t>(rng());
    // Most sprites on the picture's lines, so lines fill up to the 32-sprite and 34-tile limits.
    for (int i = 0; i < 128; ++i) oam.bytes[4 * i + 1] = static_cast<uint8_t>(rng() % 240);
    // OBSEL is random as well, so sprite sizes and name bases vary between rounds.
    loadOam(k, oam, rng() & 0xFF);
    // Random window selects, edges and logic, with only sprites on the main screen, and bit 4 of
    // the main window mask set or cleared at random.
    writeRegister(k, 0x23, rng() & 0xFF);
    writeRegister(k, 0x24, rng() & 0xFF);
    writeRegister(k, 0x25, rng() & 0xFF);
    for (int reg = 0x26; reg <= 0x2B; ++reg) writeRegister(k, reg, rng() & 0xFF);
    writeRegister(k, 0x2C, 0x10);
    writeRegister(k, 0x2E, rng() & 0x10);
}

TEST(SpritesVsReference, RandomOam) {
    std::mt19937 rng(30);
    int drawn = 0, dropped = 0;
    for (int round = 0; round < 40; ++round) {
        auto owner = spriteScene();
        KPPU& k = owner->ppu;
        randomSprites(k, rng);
        for (int line = 0; line < 239; ++line) {
            dropped += k.sprites.aLineDropCount[line];
            for (bool pairs : {false, true}) {
                SpriteLine before;
                // Stored depths are even, from 0 to 46, so bit 0 starts clear and both outcomes of
                // the depth test occur.
                for (int x = 0; x < 512; ++x) before.depth[x] = static_cast<uint8_t>(2 * (rng() % 24));
                SpriteLine expected = before;
                slowSprites(k, line, pairs, expected.colour.data(), expected.depth.data());
                const SpriteLine actual = drawSprites(k, pairs ? KPPU::renderLine_04 : KPPU::renderLine_03, line, before);
                for (int x = 0; x < 512; ++x) {
                    ASSERT_EQ(actual.colour[x], expected.colour[x]) << "round " << round << " line " << line << " x " << x << " pairs " << pairs;
                    ASSERT_EQ(actual.depth[x], expected.depth[x]) << "round " << round << " line " << line << " x " << x << " pairs " << pairs;
                    drawn += actual.colour[x] != before.colour[x];
                }
            }
        }
    }
    // Sanity checks that the random scenes drew often and hit the drop limit.
    EXPECT_GT(drawn, 10000);
    EXPECT_GT(dropped, 0) << "the 34-tile limit must be reached";
}

// The band member drawing bands of random height from 1 to 8 must match renderLine_03 drawing one
// line at a time over the same 239 consecutive 256-entry lines.
TEST(SpritesVsReference, BandMemberEqualsLineByLine) {
    std::mt19937 rng(31);
    for (int round = 0; round < 20; ++round) {
        auto owner = spriteScene();
        KPPU& k = owner->ppu;
        randomSprites(k, rng);
        std::vector<uint16_t> bandColour(239 * 256, 0x7FFF), lineColour(239 * 256, 0x7FFF);
        std::vector<uint8_t> bandDepth(239 * 256), lineDepth(239 * 256);
        for (size_t i = 0; i < bandDepth.size(); ++i) bandDepth[i] = lineDepth[i] = static_cast<uint8_t>(2 * (rng() % 24));
        KPPU::LayerState& l = k.layers[4];
        l.pBandColour = bandColour.data();
        l.pBandDepth = bandDepth.data();
        l.nBandRemaining = 239;
        k.nRenderedLine = 0;
        while (l.nBandRemaining > 0) {
            // The last band is cut to the lines that remain.
            l.nBandHeight = static_cast<uint16_t>(std::min<int>(1 + rng() % 8, l.nBandRemaining));
            KPPU::renderLine_06(k, k.mainScreen, 4);
        }
        EXPECT_EQ(k.nRenderedLine, 239);
        for (int line = 0; line < 239; ++line) {
            k.mainScreen.pOut = lineColour.data() + 256 * line;
            k.mainScreen.pAux = lineDepth.data() + 256 * line;
            k.nRenderedLine = static_cast<int16_t>(line);
            KPPU::renderLine_03(k, k.mainScreen, 4);
        }
        ASSERT_EQ(bandColour, lineColour) << "round " << round;
        ASSERT_EQ(bandDepth, lineDepth) << "round " << round;
    }
}

// Title 4294 in interlaced mode 5 with sprites on every line: renderer 2 gives the sprite renderer
// line numbers up to 478; under the sanitizers nothing is read outside the lists and records.
TEST(SpriteRenderers, InterlacedHiresFrameStaysInBounds) {
    const int32_t savedTitle = nTitleNumber;
    // The title is a global, so it is restored at the end.
    nTitleNumber = 4294;
    std::mt19937 rng(32);
    auto owner = spriteScene();
    KPPU& k = owner->ppu;
    randomSprites(k, rng);
    // Mode 5, BG1 plus sprites on the main screen, and $2100 = 0x0F. Interlace is forced on the
    // unit directly.
    writeRegister(k, 0x05, 0x05);
    writeRegister(k, 0x2C, 0x11);
    writeRegister(k, 0x00, 0x0F);
    k.bInterlace = 1;
    renderFrame(k, KPPU::renderLines2, 239, {100});
    EXPECT_EQ(k.nRenderedLine, 239);
    nTitleNumber = savedTitle;
}

} // namespace
} // namespace KMRD::test
