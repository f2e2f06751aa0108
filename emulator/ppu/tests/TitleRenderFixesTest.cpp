// The per-title render-state rules with synthetic title data (the real data ships with the titles).
#include <cstring>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleRenderData.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// Installs a 32-byte pattern as slot 1 for title 4332. Under that title, the same $212C write of
// 0x11 is stored as 0x12, with BG2 depths 10 and 0x1A, only once VRAM starts with the pattern. The
// slot is cleared at the end so later tests find no pattern.
TEST(TitleRenderFixes, Title4332SceneSetsBg2DepthsAndShowsBg2) {
    uint8_t pattern[32];
    for (int i = 0; i < 32; ++i) pattern[i] = static_cast<uint8_t>(i * 5 + 1);
    ppu::g_title4332Patterns[1] = pattern;
    {
        TitleScope title(4332);
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        KPPU::setMainLayers(k, 0x11); // no pattern yet: stored as written
        EXPECT_EQ(k.mainScreen.nLayersReg, 0x11);
        std::memcpy(k.pVram, pattern, 32);
        KPPU::setMainLayers(k, 0x11);
        EXPECT_EQ(k.mainScreen.nLayersReg, 0x12);
        EXPECT_EQ(k.layers[1].nDepthLow, 10);
        EXPECT_EQ(k.layers[1].nDepthHigh, 0x1A);
        // Writing 0x12 directly is also matched, and then gives BG2 depths of 6 and 6.
        KPPU::setMainLayers(k, 0x12);
        EXPECT_EQ(k.layers[1].nDepthLow, 6);
        EXPECT_EQ(k.layers[1].nDepthHigh, 6);
    }
    {
        // The same VRAM bytes under title 4331 must leave the register as written.
        TitleScope title(4331);
        auto owner = makePoweredOn();
        std::memcpy(owner->ppu.pVram, pattern, 32);
        KPPU::setMainLayers(owner->ppu, 0x11);
        EXPECT_EQ(owner->ppu.mainScreen.nLayersReg, 0x11);
    }
    ppu::g_title4332Patterns[1] = nullptr;
}

TEST(TitleRenderFixes, Title4272PaletteFix) {
    // Screen entries are {map index, value}, ending with index 0xFFFF. Map word 3 holds 0xFD55 yet
    // matches 0x0155, because only bits 0-9 are compared.
    const ppu::ScreenEntry screen[] = {{3, 0x0155}, {40, 0x02AA}, {0xFFFF, 0}};
    ppu::pTitle4272_ScreenData3 = screen;
    ppu::g_title4272Colours = {true, 0x1234, 0x4321, {0x0011, 0x0022}, {0x0033, 0x0044}};
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    KPPU::setBGMode(k, 5);
    KPPU::setScreenBase(k, 1, 0x10); // BG2 map at 0x2000
    uint16_t* map = reinterpret_cast<uint16_t*>(k.pVram + 0x2000);
    map[3] = 0xFD55; // bits 0-9 match, others differ
    map[40] = 0x02AA;
    k.aCgram[27] = 0x1234;
    // The fix only reacts to the trigger colour 0x1234 at entry 27, so entry 26 leaves colour 2
    // unchanged.
    KPPU::fixTitle4272Palette(k, 26); // not a trigger entry
    EXPECT_NE(k.aCgram[2], 0x0011);
    // In mode 5 the first colour pair goes to entries 2 and 3. The no-math copy gets bit 15 set
    // (0x8022), while the math copy stays plain.
    KPPU::fixTitle4272Palette(k, 27);
    EXPECT_EQ(k.aCgram[2], 0x0011);
    EXPECT_EQ(k.aCgram[3], 0x0022);
    EXPECT_EQ(k.aCgramMath[3], 0x0022);
    EXPECT_EQ(k.aCgramNoMath[3], 0x8022);
    // In mode 1, colour 0x4321 at entry 144 selects the second pair instead.
    KPPU::setBGMode(k, 1);
    k.aCgram[144] = 0x4321;
    KPPU::fixTitle4272Palette(k, 144);
    EXPECT_EQ(k.aCgram[2], 0x0033);
    EXPECT_EQ(k.aCgramNoMath[2], 0x8033);
    ppu::pTitle4272_ScreenData3 = nullptr;
    ppu::g_title4272Colours = {};
}

// The first titleColourMathFix call enters state 1 and rewrites the colour-window modes and
// sub-screen addition. A second call moves to state 2, and a BG1 horizontal scroll write makes the
// next call return to state 0.
TEST(TitleRenderFixes, ColourMathStateOfTitles4292And4293) {
    TitleScope title(4292);
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    KPPU::setBGMode(k, 9);
    KPPU::setScreenBase(k, 0, 0x74);
    KPPU::setScreenBase(k, 1, 0x78);
    KPPU::setScreenBase(k, 2, 0x7C);
    KPPU::setCharBase12(k, 0x22);
    KPPU::setCharBase34(k, 0x00);
    KPPU::setWindowSelect(k, 2, 0xA0); // bit 21 is ignored by the test
    KPPU::setMainLayers(k, 0x17);
    KPPU::setSubLayers(k, 0x17);
    KPPU::setMainWindowLayers(k, 0x20);
    KPPU::setSubWindowLayers(k, 0x20);
    KPPU::setColourMathLayers(k, 0x01);
    k.aCgram[256] = 0x6318;
    KPPU::setColourMathSelect(k, 0x90); // main mode 2, sub mode 1, fixed colour
    KPPU::titleColourMathFix(k);
    EXPECT_EQ(k.nTitleMathState, 1u);
    EXPECT_EQ(k.mainScreen.nColourWindowMode, 0); // $2130 = 0x12 written
    EXPECT_EQ(k.subScreen.nColourWindowMode, 1);
    EXPECT_EQ(k.bAddSubScreen, 1);
    KPPU::titleColourMathFix(k);
    EXPECT_EQ(k.nTitleMathState, 2u);
    KPPU::writeBGHOFS(k, 0, 1);
    KPPU::titleColourMathFix(k);
    EXPECT_EQ(k.nTitleMathState, 0u);
}

} // namespace
} // namespace KMRD::test
