#pragma once
// Family 4363 (titles 4363-4365): the flashes and fades of many screens of one game. A scene number,
// set from work-RAM bytes, script pointers and register values at known instructions, decides how a
// brightness or colour value about to be stored is changed; palette entries fade toward built-in
// colours, flashes to white become slightly brightened colours, single colour bytes are patched, the
// flash compensation is armed, two stores wait while a large DMA is pending in forced blank, and one
// block move runs in a single instruction. The source palette is work RAM $2000-$21FF, the working
// palette $2200-$23FF.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 24-bit instruction addresses.
inline uint32_t addr4363_paletteKeySite;
inline uint32_t addr4363_whitenSite;
inline uint32_t addr4363_brightenSite;
inline uint32_t addr4363_brightenReturn;
inline uint32_t addr4363_whiteFixSite;
inline uint32_t addr4363_sceneByteSite;
inline uint32_t addr4363_sceneWordSiteA;
inline uint32_t addr4363_sceneWordSiteB;
inline uint32_t addr4363_countdownSite;
inline uint32_t addr4363_waitStoreA;
inline uint32_t addr4363_waitStoreB;
inline uint32_t addr4363_intensitySite;
inline uint32_t addr4363_counterSite;
inline uint32_t addr4363_sceneEndSite;
inline uint32_t addr4363_resetCall;
inline uint32_t addr4363_blockMoveA;
inline uint32_t addr4363_blockMoveB;

// A palette signature: `length` bytes compared from work RAM $20C2 + `first`.
struct PaletteSignature4363 {
    uint8_t first;
    uint8_t length;
    std::array<uint8_t, 62> bytes;
};

// A brightness mapping: values up to `last` (after the previous row's) become `value`.
struct BrightnessStep4363 {
    uint8_t last;
    uint8_t value;
};

// Game data (emulator/titles/data/Family4363Data.cpp).
extern const std::array<PaletteSignature4363, 5> family4363PaletteSignatures;  // tested in this order
extern const std::array<uint16_t, 31> family4363SceneColours;  // CGRAM colours 81-111 of scene 2376
extern const std::array<uint16_t, 32> redFadeRamp;             // by a red component
extern const std::array<uint8_t, 32> dimIntensityTable;        // by an intensity
extern const std::array<std::array<uint8_t, 2>, 10> family4363Scene2376Values;  // (from, to); others kept
extern const std::array<BrightnessStep4363, 17> family4363Scene2385Steps;       // ascending `last`

// The addresses of titles 4363 and 4365.
void setTitleHookAddresses4363(uint16_t title);

// 0 when no signature matches the bytes at $20C2-$20FF, else the number (1-5) of the first that does.
int n4363_ClassifyPalette(CPU& cpu);
// 1 when it has moved PC to addr4363_brightenReturn (the load is not done), else 0.
int n4363_BrightenPaletteAndJump(CPU& cpu);
// The rest return 0: the default of the instruction follows.
int n4363_WhitenPalette(CPU& cpu);
int n4363_BrightenWhites(CPU& cpu);
int n4363_DimIntensity(CPU& cpu);
int n4363_FadeTowardRamp(CPU& cpu);
int n4363_FadeTowardDarkRed(CPU& cpu);
int n4363_SetSceneFromWord(CPU& cpu);
int n4363_SetSceneOnStore(CPU& cpu);
int n4363_SetSceneFromPointer(CPU& cpu);
int n4363_SetSceneOnScript(CPU& cpu);
int n4363_AdjustBrightnessByScene(CPU& cpu);
int n4363_AdjustStoreByScene(CPU& cpu);
int n4363_PatchPaletteBytes(CPU& cpu);
int n4363_SetSixColours(CPU& cpu);
// The whole MVN in this one instruction, through the bus; PC past it.
int n4363_BlockMoveAll(CPU& cpu);

}  // namespace KMRD::titles
