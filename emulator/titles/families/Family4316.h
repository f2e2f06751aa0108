#pragma once
// Family 4316 (titles 4316-4318): the game's flash effects recognised from work-RAM state and each
// tamed in its own way. The brightness about to be written is scaled, the fixed colour of an additive
// flash divided, colour triples in work RAM set low, a palette darkened, two colour words reduced, and
// the flashing filter and the patch object's flash-filter countdown told when to act. R, G and B are
// the work-RAM bytes $0014, $0016 and $0018, a colour triple of the game.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 24-bit instruction addresses, or work-RAM offsets where the name says so.
inline uint32_t addr4316_dimPaletteRep;
inline uint32_t addr4316_dimPaletteJsr;
inline uint32_t addr4316_paletteBase;   // work-RAM offset
inline uint32_t addr4316_paletteCopy;   // work-RAM offset
inline uint32_t addr4316_state927;
inline uint32_t addr4316_selectState;
inline uint32_t addr4316_dimFlash;
inline uint32_t addr4316_updateState;
inline uint32_t addr4316_scaleBrightness;
inline uint32_t addr4316_fadeStep;
inline uint32_t addr4316_save5C;
inline uint32_t addr4316_delayFilter;
inline uint32_t addr4316_patchByte;
inline uint32_t addr4316_longHold;
inline uint32_t addr4316_armCheck;
inline uint32_t addr4316_dimColours;
inline uint32_t addr4316_adjustColours;
inline uint32_t addr4316_flashKind;     // work-RAM offset
inline uint32_t addr4316_flashPair;     // work-RAM offset
inline uint32_t addr4316_flashPalette;  // work-RAM offset
inline uint32_t addr4316_flashNibble;   // work-RAM offset
inline uint32_t addr4316_whiteWords;    // work-RAM offset

// Game data of ours (emulator/titles/data/): the palette signature and the 48 built-in colours of
// n4316_DimPaletteOnSignature, and the reference palette of n4316_DimFlashOnState.
extern const std::array<uint8_t, 30> family4316PaletteSignature;
extern const std::array<uint16_t, 48> family4316BuiltInColours;
extern const std::array<uint8_t, 30> family4316ReferencePalette;

// The addresses of titles 4316 and 4318.
void setTitleHookAddresses4316(uint16_t title);

// Every hook returns 0: the default of its instruction follows.

// When the 30 bytes after the palette's first colour match the signature, the built-in colours at 75%
// replace colours 0-47 of the palette and of its copy.
int n4316_DimPaletteOnSignature(CPU& cpu);
// R, G, B and the watched bytes all become 10 while a fade step runs and the watched bytes are $1F.
template <unsigned Title>
int n4316_DimRamColours(CPU& cpu);
// The two colour words at $0024 and $0026 reduced on the recognised screens.
int n4316_AdjustScreenOnState(CPU& cpu);
// R, G and B reduced by the kind of flash the game shows.
int n4316_DimFlashOnState(CPU& cpu);
// While armed: state 935, and disarmed at the effect's end.
template <unsigned Title>
int n4316_UpdateFlashState(CPU& cpu);
template <unsigned Title>
int n4316_SetFadeStepFromRam(CPU& cpu);
// With the flash-filter patches applied: a byte of the game set, or the filters held off.
int n4316_DelayFlashFilter(CPU& cpu);
int n4316_SelectFlashState(CPU& cpu);
template <unsigned Title>
int n4316_ArmFlashState(CPU& cpu);
// The brightness in A's low byte scaled by the flash state (928: the fixed colour written instead).
int n4316_ScaleBrightness(CPU& cpu);

}  // namespace KMRD::titles
