// The plain tile renderers on a test card built here: tiles with column stripes whose values are
// worked out by hand, read back through the pixel rule.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {


constexpr int kMapWord = 0x1000; // $2107 = 0x10 (+1 for a 64-column map)

// One line of one layer drawn by a renderer into a line prefilled with 0x7FFF and depth `depth0`.
struct DrawnLine {
    std::vector<uint16_t> colour;
    std::vector<uint8_t> depth;
};
// Output pointers go into the vectors, whose buffers move with the returned struct. The default of
// 512 entries leaves room for the wide modes.
DrawnLine drawLine(KPPU& k, KPPU::LayerRenderFn renderer, int layer, int line, int entries = 512, uint8_t depth0 = 0) {
    DrawnLine out{std::vector<uint16_t>(entries, 0x7FFF), std::vector<uint8_t>(entries, depth0)};
    KPPU::ScreenState& screen = k.mainScreen;
    screen.pOut = out.colour.data();
    screen.pAux = out.depth.data();
    // The renderer takes the line to draw from nRenderedLine, so it is set before the call.
    k.nRenderedLine = static_cast<int16_t>(line);
    renderer(k, screen, layer);
    return out;
}

// Byte 1 of the layer window is the span count, with inclusive start/end pairs from byte 2; byte 0
// is left alone.
void setSegments(KPPU& k, int layer, std::vector<std::pair<int, int>> segments) {
    uint8_t* w = k.mainScreen.aLayerWindow[layer];
    w[1] = static_cast<uint8_t>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) w[2 + 2 * i] = uint8_t(segments[i].first), w[3 + 2 * i] = uint8_t(segments[i].second);
}

// Mode 1 card: BG1 4 bpp, tile 1 = stripes v = column + 1 + 7 x (row & 1); map entry at column 0 of
// row 0 is given per case; every other entry is tile 0 (empty). A vertical scroll of 0 shows layer
// line + 1, so line 0 reads tile row 1 (values column + 8).
std::unique_ptr<PpuOwner> mode1Card(uint16_t entry, int scrollX = 0, int screenReg = 0x10) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // Mode 1.
    writeRegister(k, 0x05, 0x01);
    // 0x10 puts the map at word 0x1000; 0x11 makes it 64 columns wide.
    writeRegister(k, 0x07, screenReg);
    writeRegister(k, 0x0B, 0x00);
    writeRegister(k, 0x2C, 0x01);
    identityPalette(k);
    putTile(k, 4, 0, 1, [](int row, int x) { return x + 1 + 7 * (row & 1); });
    putMapEntry(k, kMapWord, 0, 0, entry);
    // Scroll is written low byte then high byte to the same register.
    writeRegister(k, 0x0D, scrollX & 0xFF);
    writeRegister(k, 0x0D, scrollX >> 8);
    return owner;
}

struct PixelCase {
    std::string what;
    std::function<void()> run;
};

TEST(PlainRenderers, PixelRuleCases) {
    const std::vector<PixelCase> cases = {
        {"nScrollX 3 puts tile column 3 at pixel 0 (value 11, palette 2)", [] {
             // 0x0801 is tile 1 with palette bits 0x0800 >> 10 = 2, so pixel 0 is 2 × 16 + 11
             // under the identity palette.
             auto o = mode1Card(0x0801, 3);
             const auto line = drawLine(o->ppu, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | (2 * 16 + 11));
             EXPECT_EQ(line.colour[4], 0x8000 | (2 * 16 + 15));
             EXPECT_EQ(line.colour[5], 0x7FFF) << "tile 0 is empty";
             EXPECT_EQ(line.depth[0], o->ppu.layers[0].nDepthLow);
         }},
        {"... and column 4 under the horizontal flip", [] {
             // Flipped, pixel 0 reads column 7 - 3 = 4, value 12; pixel 4 reads column 0, value 8.
             auto o = mode1Card(0x4001, 3);
             const auto line = drawLine(o->ppu, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 12);
             EXPECT_EQ(line.colour[4], 0x8000 | 8);
         }},
        {"vertical flip reads row 6 on line 0; priority bit stores nDepthHigh", [] {
             auto o = mode1Card(0xA001);
             const auto line = drawLine(o->ppu, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 1);
             EXPECT_EQ(line.depth[0], o->ppu.layers[0].nDepthHigh);
         }},
        {"segments are inclusive: {2, 2} draws one pixel", [] {
             auto o = mode1Card(0x0001);
             setSegments(o->ppu, 0, {{2, 2}});
             const auto line = drawLine(o->ppu, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[1], 0x7FFF);
             // 2 + 8 = 10.
             EXPECT_EQ(line.colour[2], 0x8000 | 10);
             EXPECT_EQ(line.colour[3], 0x7FFF);
         }},
        {"segment count 0 draws nothing", [] {
             auto o = mode1Card(0x0001);
             setSegments(o->ppu, 0, {});
             const auto line = drawLine(o->ppu, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[0], 0x7FFF);
         }},
        {"an equal depth is not drawn; 0x10 stores without comparing", [] {
             auto o = mode1Card(0x0001);
             const uint8_t d = o->ppu.layers[0].nDepthLow;
             // A prefilled depth equal to nDepthLow blocks the pixel, so a pixel wins only with a
             // greater depth.
             EXPECT_EQ(drawLine(o->ppu, KPPU::renderLine_0E, 0, 0, 512, d).colour[0], 0x7FFF);
             // Renderer 0x10 overwrites even a prefilled depth of 0xFF.
             const auto stored = drawLine(o->ppu, KPPU::renderLine_10, 0, 0, 512, 0xFF);
             EXPECT_EQ(stored.colour[0], 0x8000 | 8);
             EXPECT_EQ(stored.depth[0], d);
         }},
        {"value 0 is never drawn, whatever the depth", [] {
             auto o = mode1Card(0x0001);
             putTile(o->ppu, 4, 0, 1, [](int, int x) { return x == 3 ? 0 : 9; });
             const auto line = drawLine(o->ppu, KPPU::renderLine_10, 0, 0);
             EXPECT_EQ(line.colour[2], 0x8000 | 9);
             EXPECT_EQ(line.colour[3], 0x7FFF);
             // The skipped pixel leaves both colour and depth as prefilled.
             EXPECT_EQ(line.depth[3], 0);
         }},
        {"8 bpp value 255 uses palette entry 255, palette bits ignored", [] {
             auto o = makePoweredOn();
             KPPU& k = o->ppu;
             writeRegister(k, 0x05, 0x03);
             writeRegister(k, 0x07, 0x10);
             writeRegister(k, 0x2C, 0x01);
             identityPalette(k);
             putTile(k, 8, 0, 1, [](int, int x) { return x == 0 ? 255 : x * 30; });
             // 0x1C01 has palette bits 7, which the 8-bpp renderer ignores.
             putMapEntry(k, kMapWord, 0, 0, 0x1C01);
             const auto line = drawLine(k, KPPU::renderLine_15, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 255);
             EXPECT_EQ(line.colour[1], 0x8000 | 30);
             EXPECT_EQ(line.colour[7], 0x8000 | 210);
         }},
        {"character base 7: 2 bpp tile 600 reads tile 88 and its non-zero entry", [] {
             auto o = makePoweredOn();
             KPPU& k = o->ppu;
             writeRegister(k, 0x05, 0x00);
             writeRegister(k, 0x07, 0x10);
             // Base 7 × 0x1000 words; tile 600 × 8 words = 0x12C0, and 0x7000 + 0x12C0 = 0x82C0
             // wraps to word 0x2C0, which is tile 88.
             writeRegister(k, 0x0B, 0x07); // BG1 characters at word 0x7000
             writeRegister(k, 0x2C, 0x01);
             identityPalette(k);
             putMapEntry(k, kMapWord, 0, 0, 600);
             EXPECT_EQ(drawLine(k, KPPU::renderLine_08, 0, 0).colour[0], 0x7FFF) << "tile 88 still empty";
             putTile(k, 2, 0, 88, [](int, int x) { return x % 3 + 1; });
             const auto line = drawLine(k, KPPU::renderLine_08, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 1);
             EXPECT_EQ(line.colour[2], 0x8000 | 3);
         }},
        {"nScrollX 250 crosses from column 31 into the right quadrant", [] {
             // Scroll 250 = column 31 × 8 + 2, on a 64-column map.
             auto o = mode1Card(0x0001, 250, 0x11);
             KPPU& k = o->ppu;
             putTile(k, 4, 0, 2, [](int, int) { return 15; });
             putMapEntry(k, kMapWord, 31, 0, 0x0001);
             putMapEntry(k, kMapWord, 32, 0, 0x0002);
             const auto line = drawLine(k, KPPU::renderLine_0E, 0, 0);
             EXPECT_EQ(line.colour[5], 0x8000 | 15) << "x 5 = column 31 pixel 7";
             // Layer x 256 is map column 32, the first of the right quadrant.
             EXPECT_EQ(line.colour[6], 0x8000 | 15) << "x 6 = column 32, the right quadrant";
             EXPECT_EQ(line.colour[13], 0x8000 | 15);
             // x 14 is column 33, which holds tile 0.
             EXPECT_EQ(line.colour[14], 0x7FFF);
         }},
        {"f = 2, {0, 255}: positions 0-510; 0-511 with the odd span end", [] {
             auto o = makePoweredOn();
             KPPU& k = o->ppu;
             writeRegister(k, 0x05, 0x05);
             writeRegister(k, 0x07, 0x10);
             writeRegister(k, 0x2C, 0x01);
             identityPalette(k);
             putTile(k, 4, 0, 1, [](int, int) { return 3; });
             putTile(k, 4, 0, 2, [](int, int) { return 4; });
             for (int c = 0; c < 64; ++c) putMapEntry(k, kMapWord, c, 0, 0x0001);
             // Mode 5 renders each screen pixel as two positions.
             ASSERT_EQ(k.nRenderState, 2);
             auto line = drawLine(k, KPPU::renderLine_1F, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 3);
             // A 16-pixel tile reads tile 1 for columns 0-7 and tile 2 for 8-15.
             EXPECT_EQ(line.colour[8], 0x8000 | 4) << "columns 8-15 from the next tile";
             EXPECT_EQ(line.colour[510], 0x8000 | 4);
             // Position 511 is drawn only when bWideSpanEndOdd is set.
             EXPECT_EQ(line.colour[511], 0x7FFF);
             SettingScope odd(bWideSpanEndOdd, 1);
             line = drawLine(k, KPPU::renderLine_1F, 0, 0);
             EXPECT_EQ(line.colour[511], 0x8000 | 4);
         }},
        {"16x8 tiles in mode 5: layer line 8 reads map row 1, no tile 16 further", [] {
             auto o = makePoweredOn();
             KPPU& k = o->ppu;
             writeRegister(k, 0x05, 0x05);
             writeRegister(k, 0x07, 0x10);
             writeRegister(k, 0x2C, 0x01);
             identityPalette(k);
             putTile(k, 4, 0, 1, [](int, int) { return 3; });
             putTile(k, 4, 0, 17, [](int, int) { return 9; });
             putTile(k, 4, 0, 5, [](int, int) { return 6; });
             putMapEntry(k, kMapWord, 0, 0, 0x0001);
             putMapEntry(k, kMapWord, 0, 1, 0x0005);
             // The mask covers 512 layer positions in this mode.
             ASSERT_EQ(k.layers[0].nHMask, 0x1FF);
             EXPECT_EQ(drawLine(k, KPPU::renderLine_1F, 0, 6).colour[0], 0x8000 | 3);
             EXPECT_EQ(drawLine(k, KPPU::renderLine_1F, 0, 7).colour[0], 0x8000 | 6);
             writeRegister(k, 0x05, 0x15); // 16x16: layer line 8 is row 8 of tile 1, i.e. tile 17
             EXPECT_EQ(drawLine(k, KPPU::renderLine_1F, 0, 7).colour[0], 0x8000 | 9);
         }},
        {"2 bpp 16x16 in mode 0: h-flip mirrors the whole 16-pixel tile", [] {
             auto o = makePoweredOn();
             KPPU& k = o->ppu;
             writeRegister(k, 0x05, 0x10);
             writeRegister(k, 0x07, 0x10);
             writeRegister(k, 0x2C, 0x01);
             identityPalette(k);
             putTile(k, 2, 0, 1, [](int, int) { return 1; });
             putTile(k, 2, 0, 2, [](int, int) { return 2; });
             // 0x4001 flips tile 1 horizontally, so its right half, tile 2, comes first.
             putMapEntry(k, kMapWord, 0, 0, 0x4001);
             const auto line = drawLine(k, KPPU::renderLine_1A, 0, 0);
             EXPECT_EQ(line.colour[0], 0x8000 | 2);
             EXPECT_EQ(line.colour[15], 0x8000 | 1);
         }},
    };
    // Each case builds its own PPU inside `run`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

} // namespace
} // namespace KMRD::test
