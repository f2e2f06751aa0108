// Offset-per-tile renderers: which BG3 offset column each tile column reads (per form), the
// first-column rule, the counter across spans, vertical offsets, and the members that read none.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {

struct TileLine {
    std::vector<uint16_t> colour = std::vector<uint16_t>(256, 0x7FFF);
    std::vector<uint8_t> depth = std::vector<uint8_t>(256, 0);
};

TileLine drawOffset(KPPU& k, KPPU::LayerRenderFn renderer, int line) {
    TileLine out;
    k.mainScreen.pOut = out.colour.data();
    k.mainScreen.pAux = out.depth.data();
    k.nRenderedLine = static_cast<int16_t>(line);
    renderer(k, k.mainScreen, 0);
    return out;
}

void setSpans(KPPU& k, std::vector<std::pair<int, int>> spans) {
    uint8_t* w = k.mainScreen.aLayerWindow[0];
    w[1] = static_cast<uint8_t>(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) w[2 + 2 * i] = uint8_t(spans[i].first), w[3 + 2 * i] = uint8_t(spans[i].second);
}

// Mode 2: BG1 (64-column map at word 0x1000) shows in layer tile column j a solid tile whose colour
// is (j & 7) x 16 + (j >> 3) + 1, so a drawn pixel names the tile column it came from. BG3's map (64
// columns, word 0x1800) holds horizontal entries in row 0: column c moves BG1 by 16 x c pixels.
constexpr int kBg3Map = 0x1800;

std::unique_ptr<PpuOwner> optScene(int h3) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    writeRegister(k, 0x05, 0x02);
    writeRegister(k, 0x07, 0x11);
    writeRegister(k, 0x09, 0x19);
    writeRegister(k, 0x2C, 0x01);
    std::vector<uint16_t> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(i);
    writeColours(k, 0, colours.data(), 256);
    for (int t = 1; t <= 8; ++t) {
        std::vector<uint16_t> words(16);
        for (int row = 0; row < 8; ++row) {
            words[row] = static_cast<uint16_t>(((t & 1) ? 0xFF : 0) | ((t & 2) ? 0xFF00 : 0));
            words[8 + row] = static_cast<uint16_t>(((t & 4) ? 0xFF : 0) | ((t & 8) ? 0xFF00 : 0));
        }
        writeVramWords(k, static_cast<uint16_t>(16 * t), words.data(), 16);
    }
    for (int quadrant = 0; quadrant < 2; ++quadrant) {
        std::vector<uint16_t> map(1024);
        for (int i = 0; i < 1024; ++i) {
            const int j = quadrant * 32 + (i & 31);
            map[i] = static_cast<uint16_t>((1 + (j >> 3)) | (j & 7) << 10);
        }
        writeVramWords(k, static_cast<uint16_t>(0x1000 + quadrant * 0x400), map.data(), 1024);
        std::vector<uint16_t> offsets(32);
        for (int c = 0; c < 32; ++c) offsets[c] = static_cast<uint16_t>(0x2000 | (((quadrant * 32 + c) * 16) & 0x3F8));
        writeVramWords(k, static_cast<uint16_t>(kBg3Map + quadrant * 0x400), offsets.data(), 32);
    }
    writeRegister(k, 0x11, h3 & 0xFF);
    writeRegister(k, 0x11, h3 >> 8);
    return owner;
}

// The layer tile column a drawn colour came from.
int columnOf(uint16_t colour) { return ((colour & 0x7F) >> 4) + 8 * ((colour & 15) - 1); }

TEST(OffsetPerTile, OffsetColumnsPerForm) {
    struct Form {
        const char* name;
        uint32_t fullRow, fromX, lead7;
        int firstColumn; // offset column read by screen tile column 1 for H3 = 17
    };
    const Form forms[] = {{"default", 0, 0, 0, 3}, {"full row", 1, 0, 0, 3}, {"column from x", 1, 1, 0, 3},
                          {"column from x - 7", 1, 1, 1, 2}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        SettingScope a(bOptFullRow, form.fullRow), b(bOptColumnFromX, form.fromX), c(bOptColumnLead7, form.lead7);
        auto o = optScene(17);
        KPPU& k = o->ppu;
        const TileLine line = drawOffset(k, KPPU::renderLine_11, 10);
        EXPECT_EQ(columnOf(line.colour[0]), 0) << "column 0 of a span from x 0 keeps the layer's scroll";
        for (int column = 1; column < 20; ++column) {
            const int c = form.firstColumn + column - 1;
            EXPECT_EQ(columnOf(line.colour[8 * column]), (column + 2 * c) & 63) << "screen column " << column;
        }
    }
}

TEST(OffsetPerTile, SpansCounterAndFirstColumn) {
    {
        SCOPED_TRACE("default form: the counter runs on into the second span");
        auto o = optScene(17);
        KPPU& k = o->ppu;
        setSpans(k, {{0, 99}, {120, 255}});
        const TileLine line = drawOffset(k, KPPU::renderLine_11, 10);
        // 12 whole columns in the first span: counter 2 + 12 = 14; (120 + 16 x 14) / 8 = 43.
        EXPECT_EQ(columnOf(line.colour[120]), 43);
    }
    {
        SCOPED_TRACE("a span inside one tile column takes offsets; a longer one from x 0 does not");
        auto o = optScene(17);
        KPPU& k = o->ppu;
        setSpans(k, {{0, 3}});
        TileLine line = drawOffset(k, KPPU::renderLine_11, 10);
        EXPECT_EQ(columnOf(line.colour[0]), 4) << "(0 + 16 x 2) / 8";
        EXPECT_EQ(line.colour[4], 0x7FFF);
        setSpans(k, {{0, 7}});
        line = drawOffset(k, KPPU::renderLine_11, 10);
        EXPECT_EQ(columnOf(line.colour[0]), 0);
    }
    {
        SCOPED_TRACE("vertical entry 0x3FF with the layer's bit: y = line + 0x400");
        auto o = optScene(17);
        KPPU& k = o->ppu;
        // Horizontal entries without the bit; vertical entries (row 1) 0x23FF.
        std::vector<uint16_t> none(32, 0), vertical(32, 0x23FF);
        writeVramWords(k, kBg3Map, none.data(), 32);
        writeVramWords(k, kBg3Map + 32, vertical.data(), 32);
        // Make the rows tell apart: map row 1 of BG1 uses tile 8 throughout.
        std::vector<uint16_t> row1(32, 0x0008);
        writeVramWords(k, 0x1000 + 32, row1.data(), 32);
        const TileLine offset = drawOffset(k, KPPU::renderLine_11, 8); // y = 8 + 0x400: map row 1
        k.layers[0].nScrollY = 0x400;
        const TileLine plain = drawOffset(k, KPPU::renderLine_0E, 8);
        for (int x = 8; x < 256; ++x) ASSERT_EQ(offset.colour[x], plain.colour[x]) << x;
        EXPECT_EQ(offset.colour[8], 0x8000 | 8);
    }
}

TEST(OffsetPerTile, WithoutLayerBitsEqualsPlain) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        SettingScope a(bOptFullRow, rng() % 2), b(bOptColumnFromX, rng() % 2), c(bOptColumnLead7, rng() % 4 == 0);
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        std::vector<uint16_t> words(0x8000);
        for (auto& w : words) w = static_cast<uint16_t>(rng());
        writeVramWords(k, 0, words.data(), 0x8000);
        writeRegister(k, 0x05, 0x02);
        for (int reg : {0x07, 0x08, 0x09, 0x0B, 0x0C}) writeRegister(k, reg, rng() & 0xFF);
        for (int reg = 0x0D; reg <= 0x14; ++reg) {
            writeRegister(k, reg, rng() & 0xFF);
            writeRegister(k, reg, rng() & 3);
        }
        writeRegister(k, 0x2C, 0x03);
        // Clear the BG1/BG2 bits of every entry BG3's map can hold.
        for (int q = 0; q < 4; ++q) {
            const uint16_t* quadrant = k.layers[2].apMapQuadrant[q];
            const uint16_t word = static_cast<uint16_t>((reinterpret_cast<const uint8_t*>(quadrant) - k.pVram) / 2);
            std::vector<uint16_t> cleared(1024 + 32);
            for (int i = 0; i < 1024 + 32; ++i) cleared[i] = static_cast<uint16_t>(rng() & 0x9FFF);
            writeVramWords(k, word, cleared.data(), int(cleared.size()));
        }
        for (int layer = 0; layer < 2; ++layer) {
            const int a0 = rng() % 256, a1 = rng() % 256;
            uint8_t* w = k.mainScreen.aLayerWindow[layer];
            w[1] = 1, w[2] = uint8_t(std::min(a0, a1)), w[3] = uint8_t(std::max(a0, a1));
            for (int line = 0; line < 224; line += 1 + int(rng() % 30)) {
                TileLine optLine, plainLine;
                k.nRenderedLine = static_cast<int16_t>(line);
                k.mainScreen.pOut = optLine.colour.data(), k.mainScreen.pAux = optLine.depth.data();
                KPPU::renderLine_11(k, k.mainScreen, layer);
                k.mainScreen.pOut = plainLine.colour.data(), k.mainScreen.pAux = plainLine.depth.data();
                KPPU::renderLine_0E(k, k.mainScreen, layer);
                ASSERT_EQ(optLine.colour, plainLine.colour) << "round " << round << " layer " << layer << " line " << line;
                ASSERT_EQ(optLine.depth, plainLine.depth);
            }
        }
    }
}

// 16-pixel tiles: without layer bits 0x21 draws as the plain 16-pixel member, in mode 2 with 16x16
// tiles (256 entries) and in mode 6 (512 entries, 16x8 or 16x16), where a half-wide picture would
// show at once.
TEST(OffsetPerTile, WideMemberWithoutLayerBitsEqualsPlainWide) {
    std::mt19937 rng(13);
    for (int round = 0; round < 30; ++round) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        std::vector<uint16_t> words(0x8000);
        for (auto& w : words) w = static_cast<uint16_t>(rng());
        writeVramWords(k, 0, words.data(), 0x8000);
        const bool mode6 = round % 2;
        writeRegister(k, 0x05, mode6 ? (0x06 | (rng() & 0x10)) : 0x12);
        for (int reg : {0x07, 0x09, 0x0B, 0x0C}) writeRegister(k, reg, rng() & 0xFF);
        for (int reg = 0x0D; reg <= 0x12; ++reg) {
            writeRegister(k, reg, rng() & 0xFF);
            writeRegister(k, reg, rng() & 3);
        }
        writeRegister(k, 0x2C, 0x01);
        ASSERT_EQ(k.mainScreen.aRendererId[0], 0x21);
        ASSERT_EQ(k.nRenderState, mode6 ? 2 : 1);
        for (int q = 0; q < 4; ++q) {
            const uint16_t* quadrant = k.layers[2].apMapQuadrant[q];
            const uint16_t word = static_cast<uint16_t>((reinterpret_cast<const uint8_t*>(quadrant) - k.pVram) / 2);
            std::vector<uint16_t> cleared(1024 + 32);
            for (auto& e : cleared) e = static_cast<uint16_t>(rng() & 0x9FFF);
            writeVramWords(k, word, cleared.data(), int(cleared.size()));
        }
        const int a0 = rng() % 256, a1 = rng() % 256;
        uint8_t* w = k.mainScreen.aLayerWindow[0];
        w[1] = 1, w[2] = uint8_t(std::min(a0, a1)), w[3] = uint8_t(std::max(a0, a1));
        if (round % 3 == 0) w[2] = 0, w[3] = 255;
        for (int line = 0; line < 224; line += 1 + int(rng() % 30)) {
            std::vector<uint16_t> opt(512, 0x7FFF), plain(512, 0x7FFF);
            std::vector<uint8_t> optDepth(512), plainDepth(512);
            k.nRenderedLine = static_cast<int16_t>(line);
            k.mainScreen.pOut = opt.data(), k.mainScreen.pAux = optDepth.data();
            KPPU::renderLine_21(k, k.mainScreen, 0);
            k.mainScreen.pOut = plain.data(), k.mainScreen.pAux = plainDepth.data();
            KPPU::renderLine_1F(k, k.mainScreen, 0);
            ASSERT_EQ(opt, plain) << "round " << round << " mode " << (mode6 ? 6 : 2) << " line " << line;
        }
    }
}

TEST(OffsetPerTile, MosaicWithOffsetsStaysInItsSpans) {
    auto o = optScene(17);
    KPPU& k = o->ppu;
    writeRegister(k, 0x0D, 0x03);
    writeRegister(k, 0x0D, 0x00);
    for (int size : {1, 3, 7, 16}) {
        k.nMosaicSize = static_cast<uint8_t>(size);
        setSpans(k, {{5, 40}, {60, 61}, {100, 200}});
        const TileLine line = drawOffset(k, KPPU::renderLine_12, 10);
        for (int x = 0; x < 256; ++x) {
            const bool inside = (x >= 5 && x <= 40) || (x >= 60 && x <= 61) || (x >= 100 && x <= 200);
            if (!inside) {
                ASSERT_EQ(line.colour[x], 0x7FFF) << "size " << size << " x " << x;
            } else {
                ASSERT_NE(line.colour[x], 0x7FFF) << "size " << size << " x " << x << " (solid tiles)";
            }
        }
        // Blocks follow the scrolled layer: with scroll 3 a block starts where x + 3 is a multiple of size.
        for (int x = 6; x <= 40; ++x) {
            if ((x + 3) % size != 0) {
                ASSERT_EQ(line.colour[x], line.colour[x - 1]) << "size " << size << " x " << x;
            }
        }
    }
}

// The mosaic member reads both offset entries: BG3 entries with the layer's bit move a block's
// tile column (row 0) or its map row (row 1). Mosaic size 2, BG1 unscrolled (its vertical scroll
// is 1), H3 = 17: screen column c reads offset column c + 2.
TEST(OffsetPerTile, MosaicMemberReadsTheOffsetEntries) {
    struct Row {
        const char* name;
        bool vertical;
    };
    for (const Row row : {Row{"horizontal entries: column c + 16 (c + 2) / 8", false},
                          Row{"vertical entries 0x2007: map row 1 on line 0", true}}) {
        SCOPED_TRACE(row.name);
        auto o = optScene(17);
        KPPU& k = o->ppu;
        k.nMosaicSize = 2;
        if (row.vertical) {
            std::vector<uint16_t> none(32, 0), vertical(32, 0x2007), row1(32, 0x0008);
            writeVramWords(k, kBg3Map, none.data(), 32);
            writeVramWords(k, kBg3Map + 32, vertical.data(), 32);
            writeVramWords(k, 0x1000 + 32, row1.data(), 32); // BG1 map row 1: tile 8, colour 8
        }
        const TileLine line = drawOffset(k, KPPU::renderLine_12, 0);
        for (int c = 0; c < 30; ++c) {
            for (int x = 8 * c; x < 8 * c + 8; ++x) {
                if (row.vertical) ASSERT_EQ(line.colour[x], 0x8000 | 8) << "x " << x;
                else ASSERT_EQ(columnOf(line.colour[x]), (3 * c + 4) & 63) << "x " << x;
            }
        }
    }
}

TEST(OffsetPerTile, EightBppMembers) {
    std::mt19937 rng(12);
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    std::vector<uint16_t> words(0x8000);
    for (auto& w : words) w = static_cast<uint16_t>(rng());
    writeVramWords(k, 0, words.data(), 0x8000);
    writeRegister(k, 0x05, 0x04);
    writeRegister(k, 0x07, 0x21);
    writeRegister(k, 0x0D, 0x35);
    writeRegister(k, 0x0D, 0x01);
    writeRegister(k, 0x2C, 0x01);
    setSpans(k, {{3, 200}});
    EXPECT_EQ(drawOffset(k, KPPU::renderLine_17, 30).colour, drawOffset(k, KPPU::renderLine_15, 30).colour)
        << "0x17 is the plain 8-bpp fetch, no direct colour";
    // 0x18: blocks on the scrolled layer's grid, every block cut at the span's end.
    k.nMosaicSize = 5;
    const TileLine line = drawOffset(k, KPPU::renderLine_18, 30);
    EXPECT_EQ(line.colour[2], 0x7FFF);
    EXPECT_EQ(line.colour[201], 0x7FFF) << "nothing past the span's end";
    const int h = k.layers[0].nScrollX;
    for (int x = 3; x <= 200; ++x) {
        const int blockStart = x - (((x + h) % 5) + 5) % 5; // screen x of the block's uncut start
        if (blockStart < 3) continue;
        ASSERT_EQ(line.colour[x], line.colour[blockStart]) << x;
    }
}

} // namespace
} // namespace KMRD::test
