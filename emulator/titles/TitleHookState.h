#pragma once
// Per-title state kept in the System record for the per-title handlers and the frame runner.

#include <cstdint>

namespace KMRD {

struct TitleHookState {
    uint8_t hookByte;         // power-on 0
    uint16_t hookWords[2];    // power-on $FF
    uint8_t hookFlag;         // power-on 1
    // Titles 4335, 4336: counted down and cleared by the frame runner.
    int32_t frameCountdown;
    int32_t value;
    int32_t flagWord;
    // Titles 4252-4254: the backdrop fade and the palette restore of the frame runner.
    uint8_t fadeActive;
    uint16_t fadeCount;
    uint16_t restoreCount;
    uint16_t savedPalette[128];
    // Fixed-colour words read by the picture unit's $2132 write.
    int32_t t4242_brightnessPercent;  // titles 4245-4247: 0 = no scaling
    int32_t t4248_flashCountdown;     // title 4248: frames left
    int32_t t4248_halveFixedColour;   // title 4248: 1 while fixed-colour writes are halved
    int32_t t4335_colourPercent;      // titles 4335, 4336: 0 = off
};

// Process-wide bytes of titles 4252-4254: the palette watch armed by their handlers, and the
// palette lock that makes the picture unit drop 256-byte colour blocks.
inline uint8_t g_paletteWatch = 0;
inline uint8_t g_paletteLock = 0;
// Title 4102: the blanking state (0, 1 or 2) its BG3 scroll write drives.
inline uint8_t g_title4102BlankingState = 0;

}  // namespace KMRD
