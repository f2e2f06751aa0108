// Per-title data of the render-state fixes. The values are game data that ships with those titles;
// every table is empty by default, so the rules never fire until it is filled.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD::ppu {

// Titles 4332/4333: the two 32-byte VRAM patterns at address 0 that mark the scene (null = none).
extern const uint8_t* g_title4332Patterns[2];
bool matchesTitle4332Screen(const KPPU& k);

// Title 4272: a reference screen is a list of {tilemap entry index, expected entry} compared on
// entry bits 0-9, ended by index 0xFFFF.
struct ScreenEntry {
    uint16_t index;
    uint16_t entry;
};
extern const ScreenEntry* pTitle4272_ScreenData1;
extern const ScreenEntry* pTitle4272_ScreenData2;
extern const ScreenEntry* pTitle4272_ScreenData3;
extern const ScreenEntry* pTitle4272_ScreenData4;

struct Title4272Colours {
    bool present;              // false: the fix never fires
    uint16_t triggerEntry27;   // colour 27's value that triggers the fix
    uint16_t triggerEntry144;  // colour 144's value that triggers the fix
    uint16_t firstPair[2];     // colours 2 and 3 on a recognised mode-5 screen
    uint16_t secondPair[2];    // what replaces the first pair in other modes
};
extern Title4272Colours g_title4272Colours;

} // namespace KMRD::ppu
