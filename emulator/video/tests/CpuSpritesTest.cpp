// Sprites drawn by the CPU renderer on a page in memory, from a 4 x 2 atlas.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/video/SpriteDraw.h"
#include "emulator/video/cpu/CpuRenderer.h"
#include "emulator/video/cpu/CpuSprites.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace {


// Atlas pixel (x, y): blue 10 + 40x, green 20 + 100y, red 200, alpha 255 on row 0 and 128 on row 1.
std::vector<uint8_t> atlas() {
    // Each atlas pixel is four bytes in blue, green, red, alpha order, stored row by row at (y × 4
    // + x) × 4; for example, pixel (3, 1) starts at byte 28 and holds 130, 120, 200, 128.
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = &pixels[size_t(y * 4 + x) * 4];
            p[0] = uint8_t(10 + 40 * x);
            p[1] = uint8_t(20 + 100 * y);
            p[2] = 200;
            p[3] = y == 0 ? 255 : 128;
        }
    return pixels;
}

class CpuSprites : public testing::Test {
protected:
    std::vector<uint8_t> pixels = atlas();
    // Every byte starts at 100, so a pixel that no sprite wrote reads {100, 100, 100, 100}.
    std::vector<uint8_t> page = std::vector<uint8_t>(CpuRenderer::kPageBytes, 100);
    CpuSpriteBands bands;

    SpriteDraw sprite(int32_t x, int32_t yFromTop, int32_t w, int32_t h) {
        SpriteDraw s;
        s.x = x;
        // SpriteDraw counts y up from the bottom of the 720-row screen. yFromTop 18 with h 2 gives
        // y 700, which puts the sprite on page rows 18 and 19.
        s.y = 720 - yFromTop - h;
        s.w = w;
        s.h = h;
        s.pixels = pixels.data();
        s.atlasWidth = 4;
        s.atlasHeight = 2;
        return s;
    }
    int32_t draw(const SpriteList& list) {
        // build's return value is the number of sprites dropped. Every band is then drawn, so the
        // whole page is covered.
        const int32_t dropped = bands.build(list);
        for (int32_t b = 0; b < CpuSpriteBands::kBands; ++b) bands.drawBand(page.data(), b);
        return dropped;
    }
    std::vector<uint8_t> at(int32_t x, int32_t y) const {
        // The page is 1280 pixels of 4 bytes per row, and y counts from the top.
        const uint8_t* p = &page[(size_t(y) * 1280 + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

using Bytes = std::vector<uint8_t>;

TEST_F(CpuSprites, ZeroSizeSourceFillsWithTheTint) {
    SpriteList list;
    SpriteDraw s = sprite(10, 18, 3, 2);
    // With no pixels the sprite paints its tint over its whole rectangle and writes 0 to the
    // fourth byte.
    s.pixels = nullptr;
    s.red = 1.0f, s.green = 0.5f, s.blue = 0.25f;
    list.Push(s);
    draw(list);
    // trunc(0.25 x 255) = 63, 63 x 255 >> 8 = 62; 127 -> 126; 255 -> 254.
    EXPECT_EQ(at(10, 18), (Bytes{62, 126, 254, 0}));
    EXPECT_EQ(at(12, 19), (Bytes{62, 126, 254, 0}));
    // These probe one pixel past the right edge, one below and one above; they must keep the
    // starting 100s.
    EXPECT_EQ(at(13, 18), (Bytes{100, 100, 100, 100}));
    EXPECT_EQ(at(10, 20), (Bytes{100, 100, 100, 100}));
    EXPECT_EQ(at(10, 17), (Bytes{100, 100, 100, 100}));
}

TEST_F(CpuSprites, SameSizeCopiesWithAndWithoutBlend) {
    SpriteList list;
    list.Push(sprite(100, 100, 4, 2));
    SpriteDraw blended = sprite(200, 100, 4, 2);
    blended.blend = 1;
    list.Push(blended);
    draw(list);
    // Without blend: 255 x src >> 8 (10 -> 9, 20 -> 19, 200 -> 199), fourth byte 0.
    EXPECT_EQ(at(100, 100), (Bytes{9, 19, 199, 0}));
    // Atlas pixel (3, 1) unblended gives blue 130 → 129 and green 120 → 119, and alpha is not
    // carried over.
    EXPECT_EQ(at(103, 101), (Bytes{129, 119, 199, 0}));
    // Blend over 100s, alpha 255: row 0 G = 255 x 255 >> 8 = 254: blue ((255 x 10 x 254) >> 8 + 1 x 100) >> 8 = 10.
    EXPECT_EQ(at(200, 100), (Bytes{10, 20, 198, 100}));   // red: (50601 + 100) >> 8
    // Row 1 G = 127: blue (255 x 10 x 127 >> 8 = 1265, + 128 x 100) >> 8 = 54.
    EXPECT_EQ(at(200, 101)[0], 54);
    // 255 × (200 × 127) = 6477000, >> 8 = 25300; 25300 + 128 × 100 = 38100, >> 8 = 148.
    EXPECT_EQ(at(200, 101)[2], (((255 * (200 * 127)) >> 8) + 128 * 100) >> 8);
}

TEST_F(CpuSprites, ScaledSamplesNearestAndWhiteCopiesWhole) {
    SpriteList list;
    list.Push(sprite(300, 300, 8, 4));
    SpriteDraw tinted = sprite(400, 300, 8, 4);
    // The untinted sprite copies atlas bytes unchanged, alpha included. The green-0 tint takes the
    // 255 × src >> 8 path and writes 0 to the fourth byte.
    tinted.green = 0.0f;
    list.Push(tinted);
    draw(list);
    // Column i samples (2i + 1) x 4 / 16: 0, 0, 1, 1, 2, 2, 3, 3; rows likewise 0, 0, 1, 1.
    EXPECT_EQ(at(300, 300), (Bytes{10, 20, 200, 255}));
    EXPECT_EQ(at(301, 301), (Bytes{10, 20, 200, 255}));
    EXPECT_EQ(at(302, 302), (Bytes{50, 120, 200, 128}));
    EXPECT_EQ(at(307, 303), (Bytes{130, 120, 200, 128}));
    // Output column 4 samples source column 2: blue 90 gives 255 × 90 >> 8 = 89.
    EXPECT_EQ(at(404, 300), (Bytes{89, 0, 199, 0}));
}

TEST_F(CpuSprites, HalfOffTheLeftEdgeShowsTheRightHalf) {
    SpriteList list;
    // x -2 hides sprite columns 0 and 1, so page columns 0 and 1 show source columns 2 and 3.
    list.Push(sprite(-2, 50, 4, 2));
    draw(list);
    EXPECT_EQ(at(0, 50), (Bytes{89, 19, 199, 0}));    // source column 2
    EXPECT_EQ(at(1, 50), (Bytes{129, 19, 199, 0}));   // source column 3
    EXPECT_EQ(at(2, 50), (Bytes{100, 100, 100, 100}));
}

TEST_F(CpuSprites, OverlappingSpritesDrawInListOrder) {
    SpriteList list;
    // first covers rows 14–17 and columns 20–23; second covers rows 16–19 and columns 22–25.
    SpriteDraw first = sprite(20, 14, 4, 4), second = sprite(22, 16, 4, 4);   // across the band edge at 16
    first.pixels = second.pixels = nullptr;
    first.green = first.blue = 0.0f;
    second.red = second.blue = 0.0f;
    list.Push(first);
    list.Push(second);
    draw(list);
    EXPECT_EQ(at(20, 14), (Bytes{0, 0, 254, 0}));
    EXPECT_EQ(at(23, 17), (Bytes{0, 254, 0, 0}));
    // Overlap pixels on both sides of row 16 are green, so the later list entry wins in each band.
    EXPECT_EQ(at(22, 16), (Bytes{0, 254, 0, 0}));
    EXPECT_EQ(at(25, 19), (Bytes{0, 254, 0, 0}));
}

TEST_F(CpuSprites, SourceOutsideTheAtlasIsClipped) {
    SpriteList list;
    SpriteDraw s = sprite(600, 600, 4, 2);
    s.u = -1.0f;
    // u and du are in atlas widths: -1 × 4 = -4 and (-1 + 3) × 4 = 8.
    s.du = 3.0f;   // -4 to 8 pixels: clipped to 0..4, the destination's size
    s.v = 0.5f;
    // v 0.5 × 2 = 1 and (0.5 + 5) × 2 = 11. Clipping leaves only atlas row 1, stretched over both
    // destination rows.
    s.dv = 5.0f;   // 1 to 11 rows: clipped to 1..2, scaled
    list.Push(s);
    draw(list);
    EXPECT_EQ(at(600, 600), (Bytes{10, 120, 200, 128}));
    EXPECT_EQ(at(603, 601), (Bytes{130, 120, 200, 128}));
}

TEST_F(CpuSprites, ExtraSpritesAreDroppedNotWrittenPast) {
    SpriteList list;
    // All 300 one-pixel sprites sit on the same row at x 0 to 299.
    for (int32_t i = 0; i < 300; ++i) {
        SpriteDraw s = sprite(i, 40, 1, 1);
        s.pixels = nullptr;
        list.Push(s);
    }
    // 256 sprites fit the array (44 dropped); one band holds 255 of them (1 more dropped).
    EXPECT_EQ(draw(list), 45);
    // x 254 is the 255th sprite, the last one its band keeps; x 255 was dropped and shows the
    // background.
    EXPECT_EQ(at(254, 40), (Bytes{254, 254, 254, 0}));
    EXPECT_EQ(at(255, 40), (Bytes{100, 100, 100, 100}));
}

TEST(CpuRendererModes, LowLatencyAndRenderThreadGiveTheSamePages) {
    std::vector<uint8_t> frame(CpuRenderer::kPageBytes);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 31 % 65);
    std::vector<uint32_t> picture(512 * 256);
    // The alpha byte is forced to 0xFF and the other bytes vary with the index.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    const int32_t params[4] = {120, -20, 85, 10};
    std::vector<uint8_t> pages[2];
    // The same six presents run once per mode, and pages[false] and pages[true] hold the results.
    for (bool lowLatency : {false, true}) {
        zund::platform::FakeFramebufferDevice fake;
        fb_var_screeninfo info{};
        // A virtual height of 1440 gives room for two 720-row pages.
        info.xres = 1280, info.yres = 720, info.yres_virtual = 1440, info.bits_per_pixel = 32;
        fake.setVariableInfo(info);
        // The fake device must be installed before Initialize so that the renderer maps it. It is
        // cleared after Shutdown.
        CpuRenderer::setFramebufferDevice(&fake);
        CpuRenderer renderer;
        renderer.Initialize();
        ASSERT_TRUE(renderer.mapped());
        // present % 4 and present % 2 change two arguments from one present to the next.
        for (int32_t present = 0; present < 6; ++present)
            renderer.Render(frame.data(), 201, 24, 0.7f, 0.6f, 0.9f, picture.data(), 512, 224, false, present % 4,
                            present % 2 == 0, params, lowLatency, SpriteList{});
        // FinishTask is called before the pages are copied, so in the render-thread mode the last
        // present's work is done first.
        renderer.FinishTask();
        // Both pages are copied as one block starting at page(0).
        pages[lowLatency].assign(renderer.page(0), renderer.page(0) + 2 * CpuRenderer::kPageBytes);
        // Each of the six presents pans the fake device once.
        EXPECT_EQ(fake.pans().size(), 6u);
        renderer.Shutdown();
        CpuRenderer::setFramebufferDevice(nullptr);
    }
    EXPECT_TRUE(pages[0] == pages[1]);
}

} // namespace
