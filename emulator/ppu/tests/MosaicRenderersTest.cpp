// Mosaic renderers: the block rule's worked example and edges as cases, and a per-pixel model of
// the block rule (pixels from the VRAM bit planes) against every member.
#include <functional>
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

// One output line of 512 pixels: colours start at 0x7FFF so the tests can tell untouched pixels,
// and depth 0 lets any layer pixel with a nonzero depth win the strict depth test.
struct MosaicLine {
    std::vector<uint16_t> colour = std::vector<uint16_t>(512, 0x7FFF);
    std::vector<uint8_t> depth = std::vector<uint8_t>(512, 0);
};

// The line is taken by value, so the renderer writes into this function's copy, which is returned,
// and the caller's line stays as it was; the random test relies on this to feed the same starting
// line to the model and the renderer.
MosaicLine drawMosaic(KPPU& k, KPPU::LayerRenderFn renderer, int layer, int lineNumber, MosaicLine line = {}) {
    k.mainScreen.pOut = line.colour.data();
    k.mainScreen.pAux = line.depth.data();
    k.nRenderedLine = static_cast<int16_t>(lineNumber);
    renderer(k, k.mainScreen, layer);
    return line;
}

// Byte 1 of the layer window holds the span count and each span is a start/end byte pair from byte
// 2 on; the model reads the end as inclusive, so {5, 13} covers columns 5 to 13.
void setSpans(KPPU& k, int layer, std::vector<std::pair<int, int>> spans) {
    uint8_t* w = k.mainScreen.aLayerWindow[layer];
    w[1] = static_cast<uint8_t>(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) w[2 + 2 * i] = uint8_t(spans[i].first), w[3 + 2 * i] = uint8_t(spans[i].second);
}

// Mode 1 BG1 (4 bpp), map at word 0x1000: every entry tile 1 whose pixel in column x is x + 1
// (row 0) or x + 9 (other rows); CGRAM entry n holds n.
std::unique_ptr<PpuOwner> columnScene() {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    writeRegister(k, 0x05, 0x01);
    writeRegister(k, 0x07, 0x10);
    writeRegister(k, 0x2C, 0x01);
    std::vector<uint16_t> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(i);
    writeColours(k, 0, colours.data(), 256);
    std::vector<uint16_t> words(16, 0);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            // Other rows hold x + 8, which is what columnColour returns; row 0 differs so that a
            // renderer sampling the wrong row shows up.
            const int v = row == 0 ? x + 1 : x + 8;
            // Planes 0 and 1 go to the low and high bytes of words 0-7 and planes 2 and 3 to words
            // 8-15, with column 0 in bit 7; for example row 1, x = 1 (value 9) sets 0x40 in word 1
            // and 0x4000 in word 9.
            for (int plane = 0; plane < 4; ++plane)
                if ((v >> plane) & 1) words[8 * (plane >> 1) + row] |= static_cast<uint16_t>((0x80 >> x) << (8 * (plane & 1)));
        }
    // A 4 bpp tile takes 16 words, so tile 1 of a set at word 0 fills words 16-31.
    writeVramWords(k, 16, words.data(), 16);
    // Every entry is tile 1 with palette 0, no flip and the low depth, so the colour index equals
    // the pixel value and CGRAM makes the colour that index.
    std::vector<uint16_t> map(1024, 0x0001);
    writeVramWords(k, 0x1000, map.data(), 1024);
    return owner;
}

// Colour of layer column x (tile 1 stripes) on a row other than 0.
uint16_t columnColour(int x) { return static_cast<uint16_t>(0x8000 | ((x & 7) + 8)); }

TEST(MosaicRenderers, Cases) {
    {
        // Blocks are 4 columns wide and counted from screen column 0: column 5 lies in block [4,
        // 8), whose left edge plus scroll 1 samples layer column 5; [8, 12) samples 9; [12, 16)
        // samples 13 but is cut at the span's inclusive end 13.
        SCOPED_TRACE("M 4, scroll 1, span {5, 13}: [5, 8) column 5, [8, 12) column 9, [12, 14) column 13");
        auto o = columnScene();
        KPPU& k = o->ppu;
        k.nMosaicSize = 4;
        k.layers[0].nScrollX = 1;
        setSpans(k, 0, {{5, 13}});
        const MosaicLine line = drawMosaic(k, KPPU::renderLine_0F, 0, 10);
        EXPECT_EQ(line.colour[4], 0x7FFF);
        for (int x = 5; x < 8; ++x) EXPECT_EQ(line.colour[x], columnColour(5)) << x;
        for (int x = 8; x < 12; ++x) EXPECT_EQ(line.colour[x], columnColour(9)) << x;
        for (int x = 12; x < 14; ++x) EXPECT_EQ(line.colour[x], columnColour(13)) << x;
        EXPECT_EQ(line.colour[14], 0x7FFF) << "nothing past the span's end";
    }
    {
        // With M = 8 every column of block [0, 8) copies the block's first sample, which is value
        // 0, so none of the 7 columns holding value 3 is written.
        SCOPED_TRACE("a block whose sample is 0 writes nothing; equal depth stays");
        auto o = columnScene();
        KPPU& k = o->ppu;
        // Tile 2: row 1 has value 3 in columns 1-7 and 0 in column 0.
        std::vector<uint16_t> empty(16, 0);
        empty[1] = 0x7F7F; // row 1, planes 0/1: columns 1-7 value 3, column 0 value 0
        writeVramWords(k, 32, empty.data(), 16);
        std::vector<uint16_t> map(1024, 0x0002);
        writeVramWords(k, 0x1000, map.data(), 1024);
        k.nMosaicSize = 8;
        const MosaicLine line = drawMosaic(k, KPPU::renderLine_0F, 0, 0); // y = 1: row 1
        EXPECT_EQ(line.colour[0], 0x7FFF);
        EXPECT_EQ(line.colour[7], 0x7FFF);
        // All depths already equal the layer's low depth; since a pixel is written only when its
        // depth is strictly greater, even column 1's value 3 leaves the colour alone.
        MosaicLine same;
        for (auto& d : same.depth) d = k.layers[0].nDepthLow;
        k.nMosaicSize = 1;
        EXPECT_EQ(drawMosaic(k, KPPU::renderLine_0F, 0, 0, same).colour[1], 0x7FFF);
    }
    {
        SCOPED_TRACE("mosaic 1 with the width factor 2: pairs show the even output column's pixel");
        auto o = columnScene();
        KPPU& k = o->ppu;
        writeRegister(k, 0x05, 0x05);
        ASSERT_EQ(k.nRenderState, 2);
        k.nMosaicSize = 1;
        // Output columns are twice the layer columns here, so a block is M × 2 = 2 output columns
        // and both take the pixel at the block's even column.
        const MosaicLine line = drawMosaic(k, KPPU::renderLine_20, 0, 10);
        // 16-wide tiles: columns 0-7 tile 1, 8-15 tile 2 (empty here).
        EXPECT_EQ(line.colour[0], columnColour(0));
        EXPECT_EQ(line.colour[1], columnColour(0));
        // Output column 2 is the start of the second pair, which samples layer column 2.
        EXPECT_EQ(line.colour[2], columnColour(2));
        EXPECT_EQ(line.colour[3], columnColour(2));
        EXPECT_EQ(line.colour[8], 0x7FFF);
    }
    {
        SCOPED_TRACE("start-line form (4310): blocks counted from nMosaicStartLine");
        auto o = columnScene();
        KPPU& k = o->ppu;
        writeRegister(k, 0x05, 0x00);
        std::vector<uint16_t> tile2(8);
        for (int row = 0; row < 8; ++row) tile2[row] = static_cast<uint16_t>(row & 1 ? 0x00FF : 0xFF00); // odd rows 1, even rows 2
        writeVramWords(k, 8, tile2.data(), 8);
        // 2 bpp tile 1: value 1 on odd rows, 2 on even rows. Line 2, M = 4: the screen form samples
        // line 0 (y 1, value 1); from start line 1 the block starts at line 1 (y 2, value 2).
        k.nMosaicSize = 4;
        k.nMosaicStartLine = 1;
        // bMosaicStartLine is global, so it is restored after both draws to leave other tests
        // unaffected.
        const uint32_t saved = bMosaicStartLine;
        bMosaicStartLine = 0;
        const MosaicLine screenForm = drawMosaic(k, KPPU::renderLine_09, 0, 2); // block at line 0 -> y 1 -> value 1
        bMosaicStartLine = 1;
        const MosaicLine startForm = drawMosaic(k, KPPU::renderLine_09, 0, 2); // block at line 1 -> y 2 -> value 2
        bMosaicStartLine = saved;
        EXPECT_EQ(screenForm.colour[0], 0x8000 | 1);
        EXPECT_EQ(startForm.colour[0], 0x8000 | 2);
    }
}

// ---- Per-pixel model of the block rule

struct Member {
    // The renderer under test; bpp sets the tile's size in VRAM and the palette group size, and
    // wide selects 16-pixel tiles and the width factor.
    KPPU::LayerRenderFn fn;
    int bpp;
    bool wide;
};

// Recomputes the renderer's result pixel by pixel: each output column in each window span is
// mapped to its block's first column and line, the tile map entry and flips are applied, and the
// pixel is read straight from the VRAM bit planes, then written only if it is nonzero and its
// depth beats the one in out.
void modelLine(const KPPU& k, const Member& m, int layerIndex, int line, MosaicLine& out) {
    const KPPU::LayerState& layer = k.layers[layerIndex];
    // A mosaic size of 0 counts as 1, which also keeps the modulo below away from zero.
    const int M = std::max<int>(1, k.nMosaicSize);
    const int W = m.wide ? k.nRenderState : 1;
    const int B = M * W;
    const int y = layer.nScrollY + line - line % M;
    // Tiles are 16 tall only for wide members and only when nHMask is not 0x1FF.
    const int tw = m.wide ? 16 : 8, th = m.wide && layer.nHMask != 0x1FF ? 16 : 8;
    const uint8_t* win = k.mainScreen.aLayerWindow[layerIndex];
    for (int s = 0; s < win[1]; ++s)
        for (int q = win[2 + 2 * s] * W; q < (win[3 + 2 * s] + 1) * W; ++q) {
            // Example: W = 2, M = 3 gives B = 6, so output column 7 samples scrollX × 2 + 6.
            const int x = layer.nScrollX * W + (q - q % B);
            const int row = (y / th) & 31, col = (x / tw) & 31;
            // Each map quadrant covers 32 tiles, i.e. 256 pixels for 8-pixel tiles and 512 for
            // 16-pixel ones, so bit 8 or bit 9 of y and x picks the lower and right quadrant.
            const int quadrant = ((y >> (th == 8 ? 8 : 9)) & 1) * 2 + ((x >> (tw == 8 ? 8 : 9)) & 1);
            const uint16_t e = layer.apMapQuadrant[quadrant][row * 32 + col];
            int fx = ((x % tw) + tw) % tw, fy = ((y % th) + th) % th;
            if (e & 0x4000) fx = tw - 1 - fx;
            if (e & 0x8000) fy = th - 1 - fy;
            // The lower half of a 16-tall tile is 16 tiles on and the right half one tile on,
            // wrapped to 10 bits: entry tile 0x3FF with fy = 9 gives (0x3FF + 16) & 0x3FF = 15,
            // plus 1 when fx >= 8.
            const uint32_t tile = (((e & 0x3FF) + (fy >= 8 ? 16 : 0)) & 0x3FF) + (fx >= 8);
            const uint32_t address = (layer.nCharBase * 8192u + tile * 8 * m.bpp) & 0xFFFF;
            const int v = slowPixel(k.pVram, m.bpp, address, fy & 7, fx & 7);
            // Value 0 is transparent and writes neither colour nor depth.
            if (v == 0) continue;
            // 8 bpp uses the value directly; otherwise the 3 palette bits pick a group of 2^bpp
            // entries, so 4 bpp palette 3 with value 5 gives index 53.
            const int index = m.bpp == 8 ? v : ((e >> 10) & 7) * (1 << m.bpp) + v;
            const uint8_t d = (e & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            // Strictly greater, so a pixel at equal depth keeps what was already there.
            if (d > out.depth[q]) out.colour[q] = k.mainScreen.apPalette[layerIndex][index], out.depth[q] = d;
        }
}

TEST(MosaicOptVsReference, MosaicMembersEqualTheBlockRule) {
    // A fixed seed makes every failing round reproducible from the printed round number.
    std::mt19937 rng(48);
    const Member members[] = {{KPPU::renderLine_09, 2, false}, {KPPU::renderLine_1B, 2, true},
                              {KPPU::renderLine_0F, 4, false}, {KPPU::renderLine_20, 4, true},
                              {KPPU::renderLine_16, 8, false}};
    for (int round = 0; round < 60; ++round) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        std::vector<uint16_t> words(0x8000);
        // About one word in four is zero so that transparent pixels are common.
        for (auto& w : words) w = rng() % 4 ? static_cast<uint16_t>(rng()) : 0;
        writeVramWords(k, 0, words.data(), 0x8000);
        std::vector<uint16_t> colours(256);
        for (auto& c : colours) c = static_cast<uint16_t>(rng());
        writeColours(k, 0, colours.data(), 256);
        // Rounds cycle through modes 5, 1 and 3; the random high nibble varies the register's
        // other bits.
        const int mode = round % 3 == 0 ? 5 : (round % 3 == 1 ? 1 : 3);
        writeRegister(k, 0x05, mode | (rng() & 0xF0));
        writeRegister(k, 0x07, rng() & 0xFF);
        writeRegister(k, 0x0B, rng() & 0xFF);
        writeRegister(k, 0x0D, rng() & 0xFF);
        writeRegister(k, 0x0D, rng() & 7);
        writeRegister(k, 0x0E, rng() & 0xFF);
        writeRegister(k, 0x0E, rng() & 7);
        writeRegister(k, 0x2C, 0x01);
        // Mosaic sizes 1 to 16.
        k.nMosaicSize = static_cast<uint8_t>(1 + rng() % 16);
        const int a0 = rng() % 256, a1 = rng() % 256, lo = std::min(a0, a1), hi = std::max(a0, a1);
        // Half the time, when room allows, a second span starts one column after the first ends,
        // leaving a one-column gap.
        if (rng() % 2 && hi < 250) setSpans(k, 0, {{lo, hi}, {hi + 2, 255}});
        else setSpans(k, 0, {{lo, hi}});
        for (const Member& m : members) {
            // Mode 5 runs only the wide members; modes 1 and 3 run every narrow member whatever
            // bit depth the mode gives the layer.
            if (m.wide != (mode == 5) && m.wide) continue;
            if (!m.wide && mode == 5) continue;
            // Lines advance by a random step of 1 to 20 so that different lines within a block are
            // tried.
            for (int line = 0; line < 224; line += 1 + int(rng() % 20)) {
                MosaicLine before;
                // Random prior depths of 0-39 make some layer pixels lose the depth test.
                for (auto& d : before.depth) d = static_cast<uint8_t>(rng() % 40);
                MosaicLine expected = before;
                modelLine(k, m, 0, line, expected);
                const MosaicLine actual = drawMosaic(k, m.fn, 0, line, before);
                ASSERT_EQ(actual.colour, expected.colour) << "round " << round << " bpp " << m.bpp << " wide " << m.wide
                                                          << " M " << int(k.nMosaicSize) << " line " << line;
                ASSERT_EQ(actual.depth, expected.depth) << "round " << round << " line " << line;
            }
        }
    }
}

} // namespace
} // namespace KMRD::test
