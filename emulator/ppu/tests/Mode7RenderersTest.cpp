// Mode 7 renderers: the plane mapping as cases, and a per-pixel model of the plane coordinates
// (64-bit arithmetic) against the four members over random matrices, scrolls and settings.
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

// The plane as the test knows it: 128x128 tile numbers and 256 tiles of 8x8 byte pixels.
struct PlaneData {
    // The map holds 128x128 one-byte tile numbers, and pixels holds 256 tiles of 64 bytes each.
    std::vector<uint8_t> map = std::vector<uint8_t>(128 * 128);
    std::vector<uint8_t> pixels = std::vector<uint8_t>(256 * 64);
    // x >> 3 picks the tile column, and & 127 wraps it at 128 tiles, which is 1024 pixels. For
    // example, x 1030 gives tile column (128 + 0) & 127 = 0 and pixel column 1030 & 7 = 6.
    uint8_t at(int64_t x, int64_t y) const { // plane pixel coordinates, wrapping at 1024
        const int tile = map[((y >> 3) & 127) * 128 + ((x >> 3) & 127)];
        return pixels[tile * 64 + (y & 7) * 8 + (x & 7)];
    }
    void upload(KPPU& k) const {
        std::vector<uint16_t> words(0x4000);
        // VRAM word i carries map[i] in its low byte and pixels[i] in its high byte. Both arrays
        // have exactly 0x4000 entries.
        for (int i = 0; i < 0x4000; ++i) words[i] = static_cast<uint16_t>(map[i] | pixels[i] << 8);
        writeVramWords(k, 0, words.data(), 0x4000);
    }
};

PlaneData randomPlane(std::mt19937& rng) {
    PlaneData p;
    for (auto& t : p.map) t = static_cast<uint8_t>(rng());
    // About one pixel in five is 0, which the model leaves undrawn.
    for (auto& v : p.pixels) v = rng() % 5 == 0 ? 0 : static_cast<uint8_t>(rng());
    return p;
}

struct Mode7 {
    // Matrix entries carry 8 fraction bits in the model, so a = d = 256 with b = c = 0 maps X = x.
    // mosaic 1 leaves pixels unenlarged.
    int a = 256, b = 0, c = 0, d = 256;
    int centreX = 0, centreY = 0, scrollX = 0, scrollY = 0;
    int flipH = 0, flipV = 0, over = 0, mosaic = 1;
    bool extBg = false, direct = false;
};

std::unique_ptr<PpuOwner> mode7Scene(const PlaneData& plane, const Mode7& m) {
    // Uploads the plane and sets CGRAM entry i to 3i. It then writes mode 7 to 0x05 and sets 0x33,
    // 0x2C and 0x30 from extBg and direct.
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    plane.upload(k);
    std::vector<uint16_t> colours(256);
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(i * 3);
    writeColours(k, 0, colours.data(), 256);
    writeRegister(k, 0x05, 0x07);
    writeRegister(k, 0x33, m.extBg ? 0x40 : 0);
    writeRegister(k, 0x2C, m.extBg ? 0x03 : 0x01);
    writeRegister(k, 0x30, m.direct ? 1 : 0);
    // The matrix, centre, scroll, flip, over and mosaic fields go straight into the record after
    // the register writes, so those writes cannot change them afterward.
    k.nM7A = static_cast<int16_t>(m.a), k.nM7B = static_cast<int16_t>(m.b);
    k.nM7C = static_cast<int16_t>(m.c), k.nM7D = static_cast<int16_t>(m.d);
    k.nM7CentreX = static_cast<int16_t>(m.centreX), k.nM7CentreY = static_cast<int16_t>(m.centreY);
    k.layers[0].nScrollX = static_cast<int16_t>(m.scrollX), k.layers[0].nScrollY = static_cast<int16_t>(m.scrollY);
    k.nM7FlipH = static_cast<uint8_t>(m.flipH), k.nM7FlipV = static_cast<uint8_t>(m.flipV);
    k.nM7Over = static_cast<uint8_t>(m.over);
    k.nMosaicSize = static_cast<uint8_t>(m.mosaic);
    return owner;
}

struct Mode7Line {
    std::vector<uint16_t> colour = std::vector<uint16_t>(256, 0x7FFF);
    std::vector<uint8_t> depth = std::vector<uint8_t>(256, 0);
};

// The line drawn over `out` (default: white at depth 0).
Mode7Line drawMode7(KPPU& k, KPPU::LayerRenderFn renderer, int layer, int line, Mode7Line out = {}) {
    // Output and depth point into out's vectors, and the renderer draws the given line once.
    // Pixels it skips keep their incoming colour and depth.
    k.mainScreen.pOut = out.colour.data();
    k.mainScreen.pAux = out.depth.data();
    k.nRenderedLine = static_cast<int16_t>(line);
    renderer(k, k.mainScreen, layer);
    return out;
}

// Palette entry of a value on the main screen without maths (CGRAM entry n holds 3n).
uint16_t paletteColour(int value) { return static_cast<uint16_t>(0x8000 | (value * 3)); }

TEST(Mode7Renderers, Cases) {
    PlaneData plane;
    // Map tiles run from 1 to 200 and pixels from 1 to 255, so every pixel draws except where a
    // case sets otherwise. Pixel 0 is set to 0x85.
    for (int i = 0; i < 128 * 128; ++i) plane.map[i] = static_cast<uint8_t>(1 + i % 200);
    for (int i = 0; i < 256 * 64; ++i) plane.pixels[i] = static_cast<uint8_t>(1 + (i * 7) % 255);
    plane.pixels[0] = 0x85; // tile 0, pixel (0, 0)

    {
        SCOPED_TRACE("identity: x shows plane pixel (x, line + nScrollY)");
        Mode7 m;
        m.scrollY = 11;
        auto o = mode7Scene(plane, m);
        const Mode7Line line = drawMode7(o->ppu, KPPU::renderLine_28, 0, 5);
        for (int x : {0, 1, 100, 255}) EXPECT_EQ(line.colour[x], paletteColour(plane.at(x, 16))) << x;
        EXPECT_EQ(line.depth[0], o->ppu.layers[0].nDepthLow);
    }
    {
        SCOPED_TRACE("flip H: x 0 shows what x 255 shows without it; flip V: line 1 is drawn as L 254");
        Mode7 m;
        auto plain = mode7Scene(plane, m);
        const Mode7Line unflipped = drawMode7(plain->ppu, KPPU::renderLine_28, 0, 9);
        const Mode7Line line254 = drawMode7(plain->ppu, KPPU::renderLine_28, 0, 254);
        m.flipH = 1;
        auto o = mode7Scene(plane, m);
        EXPECT_EQ(drawMode7(o->ppu, KPPU::renderLine_28, 0, 9).colour[0], unflipped.colour[255]);
        m.flipH = 0, m.flipV = 1;
        auto v = mode7Scene(plane, m);
        EXPECT_EQ(drawMode7(v->ppu, KPPU::renderLine_28, 0, 1).colour, line254.colour);
    }
    {
        SCOPED_TRACE("plane X 1024: over 2 undrawn, over 0 wraps to X 0, over 3 tile 0's pixel (bit 7 cleared)");
        Mode7 m;
        // Column x maps to plane X = 1000 + x, so x 23 reaches 1023 and x 24 reaches 1024, just
        // past the plane.
        m.scrollX = 1000; // x 24 reaches X = 1024
        for (int over : {0, 1, 2, 3}) {
            m.over = over;
            auto o = mode7Scene(plane, m);
            const Mode7Line line = drawMode7(o->ppu, KPPU::renderLine_28, 0, 0);
            const int y = 0 + o->ppu.layers[0].nScrollY;
            if (over == 1) {
                EXPECT_EQ(line.colour[23], 0x7FFF) << "over 1 draws nothing";
                continue;
            }
            EXPECT_EQ(line.colour[23], paletteColour(plane.at(1023, y)));
            if (over == 0) {
                EXPECT_EQ(line.colour[24], paletteColour(plane.at(0, y)));
            } else if (over == 2) {
                EXPECT_EQ(line.colour[24], 0x7FFF);
            } else {
                // Outside the plane, over 3 fetches tile 0 at row y & 7 and column 1024 & 7 = 0.
                // With y 0 that is pixels[0] = 0x85, masked to 5.
                EXPECT_EQ(line.colour[24], paletteColour(plane.pixels[(y & 7) * 8] & 0x7F));
            }
        }
    }
    {
        SCOPED_TRACE("external background: 0x80 transparent, bit 7 the priority; over 3 keeps bit 7");
        PlaneData p = plane;
        // Map entry 0 is set to tile 0, so plane pixels x 0-2 read 0x80, 0x81 and 0x02. The low
        // seven bits of 0x80 are 0, so it is transparent; 0x81 draws value 1 at high depth; and
        // 0x02 draws at low depth.
        p.map[0] = 0;
        p.pixels[0] = 0x80, p.pixels[1] = 0x81, p.pixels[2] = 0x02;
        Mode7 m;
        m.extBg = true; // nScrollY 0: line 0 shows plane row 0
        auto o = mode7Scene(p, m);
        KPPU& k = o->ppu;
        const Mode7Line line = drawMode7(k, KPPU::renderLine_29, 1, 0);
        EXPECT_EQ(line.colour[0], 0x7FFF);
        EXPECT_EQ(line.colour[1], paletteColour(1));
        EXPECT_EQ(line.depth[1], k.layers[1].nDepthHigh);
        EXPECT_EQ(line.depth[2], k.layers[1].nDepthLow);
        m.over = 3;
        // x 1 maps to X -7. In 8.8 form (-1792 >> 8) & 1023 = 1017, and 1017 & 7 = 1, so it
        // fetches tile 0 pixel 1, 0x81, with bit 7 kept.
        m.scrollX = -8; // x 8.. inside; x 0-7 outside show tile 0's row 0
        auto outside = mode7Scene(p, m);
        const Mode7Line out = drawMode7(outside->ppu, KPPU::renderLine_29, 1, 0);
        EXPECT_EQ(out.colour[1], paletteColour(1));
        EXPECT_EQ(out.depth[1], outside->ppu.layers[1].nDepthHigh);
    }
    {
        SCOPED_TRACE("mosaic 4, segment from x 6: x 6 and 7 show the value fetched at x 4");
        Mode7 m;
        m.mosaic = 4;
        auto o = mode7Scene(plane, m);
        KPPU& k = o->ppu;
        uint8_t* w = k.mainScreen.aLayerWindow[0];
        w[1] = 1, w[2] = 6, w[3] = 20;
        const int y = 8 / 4 * 4 + k.layers[0].nScrollY; // line 9 cut to 8
        const Mode7Line line = drawMode7(k, KPPU::renderLine_2B, 0, 9);
        EXPECT_EQ(line.colour[5], 0x7FFF);
        EXPECT_EQ(line.colour[6], paletteColour(plane.at(4, y)));
        EXPECT_EQ(line.colour[7], paletteColour(plane.at(4, y)));
        EXPECT_EQ(line.colour[8], paletteColour(plane.at(8, y)));
    }
    {
        SCOPED_TRACE("without bMode7ExtFlips the flips change BG1 but not the external background");
        // The global flag must be 0 here, since the expectation depends on it.
        ASSERT_EQ(bMode7ExtFlips, 0u);
        Mode7 m;
        m.extBg = true;
        auto plain = mode7Scene(plane, m);
        const Mode7Line bg1 = drawMode7(plain->ppu, KPPU::renderLine_28, 0, 3);
        const Mode7Line bg2 = drawMode7(plain->ppu, KPPU::renderLine_29, 1, 3);
        m.flipH = m.flipV = 1;
        auto flipped = mode7Scene(plane, m);
        EXPECT_NE(drawMode7(flipped->ppu, KPPU::renderLine_28, 0, 3).colour, bg1.colour);
        EXPECT_EQ(drawMode7(flipped->ppu, KPPU::renderLine_29, 1, 3).colour, bg2.colour);
    }
    {
        SCOPED_TRACE("direct colour 0x40 gives 0xA000; the mosaic member stays with the palette");
        PlaneData p = plane;
        for (auto& v : p.pixels) v = 0x40;
        Mode7 m;
        m.direct = true;
        auto o = mode7Scene(p, m);
        // The plain member uses the direct-colour table at 0x40, while the mosaic member reads
        // palette entry 0x40, which is 0x8000 | 0xC0.
        EXPECT_EQ(KPPU::s_directColour[0x40], 0xA000);
        EXPECT_EQ(drawMode7(o->ppu, KPPU::renderLine_28, 0, 0).colour[0], 0xA000);
        EXPECT_EQ(drawMode7(o->ppu, KPPU::renderLine_2B, 0, 0).colour[0], paletteColour(0x40));
    }
}

TEST(Mode7Renderers, QuarterTurnMapsPlaneRowsToScreenColumns) {
    // A = 0, B = 256, C = -256, D = 0, centre and scrolls 0: X = L, Y = -x, so screen column x
    // shows plane row -x (1024 - x, wrapped) and screen line L shows plane column L.
    std::mt19937 rng(47);
    const PlaneData plane = randomPlane(rng);
    Mode7 m;
    m.a = 0, m.b = 256, m.c = -256, m.d = 0;
    auto o = mode7Scene(plane, m);
    for (int line : {0, 37, 200}) {
        const Mode7Line drawn = drawMode7(o->ppu, KPPU::renderLine_28, 0, line);
        for (int x : {0, 1, 64, 255}) {
            // A zero plane value is left undrawn, so the expected colour stays 0x7FFF.
            const int value = plane.at(line, -x);
            EXPECT_EQ(drawn.colour[x], value ? paletteColour(value) : 0x7FFF) << "line " << line << " x " << x;
        }
    }
}

// ---- The per-pixel model

int64_t clip64(int64_t a) { return (a & 0x3FF) + (a >> 13) * 1024; }

void modelLine(const KPPU& k, const PlaneData& plane, int layerIndex, bool ext, bool mosaic, int line, Mode7Line& out) {
    // Over 1 draws nothing on the line. The flips apply to BG1 always, but to the external
    // background only when bMode7ExtFlips is set.
    if (k.nM7Over == 1) return;
    const bool flips = !ext || bMode7ExtFlips;
    int l = line;
    if (flips && k.nM7FlipV) l ^= 0xFF;
    const int n = mosaic ? std::max<int>(1, k.nMosaicSize) : 1;
    l = l / n * n;
    // clip64 keeps the low 10 bits and adds bits 13 and up, times 1024. For example, -5 gives 1019
    // + (-1) * 1024 = -5, and 5000 gives 904 + 0 = 904.
    const int64_t h = clip64(k.layers[0].nScrollX - k.nM7CentreX);
    const int64_t v = clip64(k.layers[0].nScrollY - k.nM7CentreY) + l;
    const auto coords = [&](int x, int64_t& X, int64_t& Y) {
        const int xp = flips && k.nM7FlipH ? 255 - x : x;
        // 64-bit products keep the model exact even for -32768 or 32767 matrix entries. X and Y
        // carry 8 fraction bits; with the identity matrix and zero centre and scroll, X = 256 * x.
        X = int64_t(k.nM7A) * h + int64_t(k.nM7B) * v + int64_t(k.nM7CentreX) * 256 + int64_t(k.nM7A) * xp;
        Y = int64_t(k.nM7C) * h + int64_t(k.nM7D) * v + int64_t(k.nM7CentreY) * 256 + int64_t(k.nM7C) * xp;
    };
    // A point is inside when both integer coordinates fall in 0-1023, that is, below 1024 * 256 in
    // 8.8 form.
    const auto inside = [](int64_t X, int64_t Y) { return X >= 0 && Y >= 0 && X < 1024 * 256 && Y < 1024 * 256; };
    const uint8_t* w = k.mainScreen.aLayerWindow[layerIndex];
    const KPPU::LayerState& layer = k.layers[layerIndex];
    for (int s = 0; s < w[1]; ++s)
        for (int x = w[2 + 2 * s]; x <= w[3 + 2 * s]; ++x) {
            int64_t X, Y, ownX, ownY;
            // The value is fetched at the mosaic cell's first x, but over 2's inside test uses the
            // pixel's own coordinates.
            coords(x / n * n, X, Y);
            coords(x, ownX, ownY);
            const int px = int((X >> 8) & 1023), py = int((Y >> 8) & 1023);
            int value;
            if (k.nM7Over == 0) value = plane.at(px, py);
            else if (k.nM7Over == 2) {
                if (!inside(ownX, ownY)) continue;
                value = plane.at(px, py);
            } else if (inside(X, Y)) value = plane.at(px, py);
            else value = plane.pixels[(py & 7) * 8 + (px & 7)] & (ext ? 0xFF : 0x7F);
            uint16_t colour;
            uint8_t depth;
            if (ext) {
                if ((value & 0x7F) == 0) continue;
                colour = k.mainScreen.apPalette[layerIndex][value & 0x7F];
                depth = value & 0x80 ? layer.nDepthHigh : layer.nDepthLow;
            } else {
                if (value == 0) continue;
                // Direct colour applies only to the non-mosaic BG1 member. The mosaic member keeps
                // the palette.
                const bool direct = !mosaic && k.bDirectColour;
                colour = direct ? KPPU::s_directColour[value] : k.mainScreen.apPalette[layerIndex][value];
                depth = layer.nDepthLow;
            }
            // The depth test is strict, so at equal depth the pixel already there stays.
            if (depth > out.depth[x]) out.colour[x] = colour, out.depth[x] = depth;
        }
}

TEST(Mode7Affine, MembersEqualTheModel) {
    std::mt19937 rng(7);
    const auto any16 = [&] { return int(int16_t(rng())); };
    // One draw in four is an extreme value, -32768 or 32767. signed13 covers -4096 to 4095.
    const auto edge16 = [&] { return rng() % 4 == 0 ? (rng() % 2 ? -32768 : 32767) : any16(); };
    const auto signed13 = [&] { return int(rng() % 8192) - 4096; };
    for (int round = 0; round < 150; ++round) {
        const PlaneData plane = randomPlane(rng);
        Mode7 m;
        m.a = edge16(), m.b = edge16(), m.c = edge16(), m.d = edge16();
        // Every fifth round uses a plain scale of 256-319 with no rotation.
        if (round % 5 == 0) m.a = 256 + int(rng() % 64), m.b = 0, m.c = 0, m.d = m.a;
        m.centreX = signed13(), m.centreY = signed13(), m.scrollX = signed13(), m.scrollY = signed13();
        m.flipH = rng() % 2, m.flipV = rng() % 2, m.over = rng() % 4, m.mosaic = 1 + rng() % 16;
        // extBg is always on, so both layers are enabled and all four members can be tried against
        // the same scene.
        m.extBg = true;
        m.direct = rng() % 2;
        auto o = mode7Scene(plane, m);
        KPPU& k = o->ppu;
        const uint32_t extFlips = bMode7ExtFlips;
        // The global flag is randomised per round and restored at the end of the round, so later
        // tests see the original value.
        bMode7ExtFlips = rng() % 2;
        for (int layer : {0, 1}) {
            uint8_t* w = k.mainScreen.aLayerWindow[layer];
            const int a0 = rng() % 256, a1 = rng() % 256;
            // Each layer gets one span [min, max], or two spans [min, max] and [max + 1, 255]. For
            // example, 40 and 100 give {40, 100} and {101, 255}. When max is 255 there is no room
            // for a second span, so the count drops to 1.
            w[1] = 1 + rng() % 2;
            w[2] = uint8_t(std::min(a0, a1)), w[3] = uint8_t(std::max(a0, a1));
            w[4] = uint8_t(std::max(a0, a1)), w[5] = 255;
            if (w[1] == 2 && w[3] == 255) w[1] = 1;
            if (w[1] == 2) w[4] = uint8_t(w[3] + 1);
        }
        struct Member {
            KPPU::LayerRenderFn fn;
            int layer;
            bool ext, mosaic;
        };
        // The members are BG1 plain and mosaic (renderLine_28, renderLine_2B) and the external
        // background plain and mosaic (renderLine_29, renderLine_2A).
        const Member members[] = {{KPPU::renderLine_28, 0, false, false}, {KPPU::renderLine_2B, 0, false, true},
                                  {KPPU::renderLine_29, 1, true, false}, {KPPU::renderLine_2A, 1, true, true}};
        for (const Member& member : members)
            for (int line = 0; line < 224; line += 1 + int(rng() % 16)) {
                // Every other line over layers drawn before, some of their pixels in front.
                Mode7Line under;
                // Odd lines start from random colours at depths 0-31, so the depth test decides
                // each pixel. Even lines start white at depth 0.
                if (line % 2)
                    for (int x = 0; x < 256; ++x) under.colour[x] = uint16_t(rng()), under.depth[x] = uint8_t(rng() % 0x20);
                Mode7Line expected = under;
                modelLine(k, plane, member.layer, member.ext, member.mosaic, line, expected);
                const Mode7Line actual = drawMode7(k, member.fn, member.layer, line, under);
                ASSERT_EQ(actual.colour, expected.colour) << "round " << round << " renderer " << std::hex
                                                          << reinterpret_cast<uintptr_t>(member.fn) << std::dec
                                                          << " line " << line;
                ASSERT_EQ(actual.depth, expected.depth) << "round " << round << " line " << line;
            }
        bMode7ExtFlips = extFlips;
    }
}

} // namespace
} // namespace KMRD::test
