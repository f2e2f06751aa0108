// Line work storage shared by whichever line-range renderer runs.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

alignas(64) uint16_t KPPU::s_subColourLines[480 * 512];
alignas(64) uint8_t KPPU::s_subDepthLines[480 * 512];
alignas(64) uint8_t KPPU::s_mainDepthLines[480 * 512];
uint8_t KPPU::s_windowMask[256];
uint8_t KPPU::s_fixedColourHistory[14400];

} // namespace KMRD
