#pragma once
// The two reference palettes of the hook nTND_Jp1065_Program_00, which family 4298's scroll reset
// compares with as well: one definition for both (emulator/titles/data/Jp1065Palettes.cpp).

#include <array>
#include <cstdint>

namespace KMRD::titles::jp1065 {

inline constexpr size_t kPaletteColours = 64;
extern const std::array<uint16_t, kPaletteColours> aData0;
extern const std::array<uint16_t, kPaletteColours> aData1;

} // namespace KMRD::titles::jp1065
