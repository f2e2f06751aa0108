#pragma once
// Family 4351 (titles 4351 and 4352): one work-RAM byte saved and put back around a stretch of the
// game's code; title 4352 also clears four bytes when two words agree. The titles' colour-RAM dimming
// is the picture unit's (ColourRamDimming.h).

#include <cstdint>

namespace KMRD::titles {

// 24-bit instruction addresses (23-bit triggers); title 4351 has no clear sites (0).
inline uint32_t addr4351_saveByte;     // LDA #
inline uint32_t addr4351_restoreByte;  // SEP
inline uint32_t addr4351_clearSiteA;   // CMP #
inline uint32_t addr4351_clearSiteB;   // CMP #

}  // namespace KMRD::titles
