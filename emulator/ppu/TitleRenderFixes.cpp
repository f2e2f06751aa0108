// Render-state fixes of single titles: the colour-maths state machine of titles 4292/4293, the
// VRAM scene test of 4332/4333 and the palette fix of 4272.
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleRenderData.h"

namespace KMRD {

namespace ppu {

// Every pointer starts null and the colour record zeroed, so matchesTitle4332Screen returns false
// and fixTitle4272Palette returns at its `present` test until the data is filled in.
const uint8_t* g_title4332Patterns[2] = {nullptr, nullptr};
const ScreenEntry* pTitle4272_ScreenData1 = nullptr;
const ScreenEntry* pTitle4272_ScreenData2 = nullptr;
const ScreenEntry* pTitle4272_ScreenData3 = nullptr;
const ScreenEntry* pTitle4272_ScreenData4 = nullptr;
Title4272Colours g_title4272Colours = {};

// True when the first 32 bytes of VRAM equal either non-null pattern; with both entries null the
// result is false.
bool matchesTitle4332Screen(const KPPU& k) {
    for (const uint8_t* pattern : g_title4332Patterns)
        if (pattern && std::memcmp(k.pVram, pattern, 32) == 0) return true;
    return false;
}

} // namespace ppu

namespace {

// Stores one colour in all three CGRAM copies.
void setColour(KPPU& k, int entry, uint16_t colour) {
    k.aCgram[entry] = colour;
    // The maths copy clears bit 15 and the no-maths copy sets it, so the three copies differ only
    // in that bit.
    k.aCgramMath[entry] = colour & 0x7FFF;
    k.aCgramNoMath[entry] = colour | 0x8000;
}

// Compares entries of layer 1's first 32x32 map quadrant on bits 0-9 only. An index of 1024 or
// more counts as a mismatch, a null list never matches, and a list whose first index is 0xFFFF
// always matches.
bool screenMatches(const KPPU& k, const ppu::ScreenEntry* screen) {
    if (!screen) return false;
    const uint16_t* map = k.layers[1].apMapQuadrant[0];
    for (; screen->index != 0xFFFF; ++screen)
        if (screen->index >= 1024 || ((map[screen->index] ^ screen->entry) & 0x3FF) != 0) return false;
    return true;
}

} // namespace

void KPPU::titleColourMathFix(KPPU& k) {
    // Leaving state 0 needs the fixed colour 0x6318. Once the state is 1 or 2 the fixed colour is
    // no longer checked, so the sequence keeps going after that colour changes. Bit 21 of
    // nWindowSel is ignored.
    const bool conditions =
        (k.nTitleMathState != 0 || ppu::fixedColour(k) == 0x6318) && k.nBgModeReg == 9 &&
        k.layers[0].nMapBase == 0xE800 && k.layers[1].nMapBase == 0xF000 && k.layers[2].nMapBase == 0xF800 &&
        k.layers[0].nCharBase == 2 && k.layers[1].nCharBase == 2 && k.layers[2].nCharBase == 0 &&
        k.layers[0].nHofs == 0 && k.layers[0].nVofs == 0 && k.layers[1].nHofs == 0 && k.layers[1].nVofs == 0 &&
        k.layers[2].nHofs == 0 && k.layers[2].nVofs == 0 && (k.nWindowSel & ~(1u << 21)) == 0x800000 &&
        k.nWindowLogic == 0 && k.mainScreen.nLayersReg == 0x17 && k.subScreen.nLayersReg == 0x17 &&
        k.mainScreen.nWindowLayers == 0x20 && k.subScreen.nWindowLayers == 0x20 && k.nMathReg == 1;
    const int mainMode = k.mainScreen.nColourWindowMode, subMode = k.subScreen.nColourWindowMode;
    // Moves between three states. State 1 needs main colour-window mode 2, sub mode 1 and no
    // sub-screen addition, and it also writes colour-maths select 0x12. State 2 needs main mode 0
    // and sub mode 1 with addition. Any other case resets the state to 0.
    if (conditions && mainMode == 2 && subMode == 1 && !k.bAddSubScreen && !k.bDirectColour) {
        setColourMathSelect(k, 0x12);
        k.nTitleMathState = 1;
    } else if (conditions && mainMode == 0 && subMode == 1 && k.bAddSubScreen && !k.bDirectColour) {
        k.nTitleMathState = 2;
    } else {
        k.nTitleMathState = 0;
    }
}

void KPPU::fixTitle4272Palette(KPPU& k, int entry) {
    const ppu::Title4272Colours& c = ppu::g_title4272Colours;
    if (!c.present) return;
    // Fires only when `entry` is 27 or 144 and that CGRAM entry now holds its trigger value.
    const bool triggered = (entry == 27 && k.aCgram[27] == c.triggerEntry27) ||
                           (entry == 144 && k.aCgram[144] == c.triggerEntry144);
    if (!triggered) return;
    // In mode 5, the first of the four reference screens that matches layer 1's map sets colours 2
    // and 3 to the first pair, and nothing changes if none matches. In any other mode, colours 2
    // and 3 are replaced by the second pair only while they still hold the first pair.
    if (k.nBgMode == 5) {
        for (const ppu::ScreenEntry* screen : {ppu::pTitle4272_ScreenData1, ppu::pTitle4272_ScreenData2,
                                               ppu::pTitle4272_ScreenData3, ppu::pTitle4272_ScreenData4})
            if (screenMatches(k, screen)) {
                setColour(k, 2, c.firstPair[0]);
                setColour(k, 3, c.firstPair[1]);
                return;
            }
    } else if (k.aCgram[2] == c.firstPair[0] && k.aCgram[3] == c.firstPair[1]) {
        setColour(k, 2, c.secondPair[0]);
        setColour(k, 3, c.secondPair[1]);
    }
}

} // namespace KMRD
