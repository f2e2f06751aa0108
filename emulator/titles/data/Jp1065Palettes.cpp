// Game data: the two 64-colour reference palettes. Our own placeholder patterns, no colour 0, so a
// cleared colour RAM matches neither.
#include "emulator/titles/families/Jp1065Palettes.h"

namespace KMRD::titles::jp1065 {

namespace {

constexpr std::array<uint16_t, kPaletteColours> palettePattern(unsigned red, unsigned green, unsigned blue) {
    std::array<uint16_t, kPaletteColours> colours{};
    for (unsigned i = 0; i < kPaletteColours; ++i)
        colours[i] =
            uint16_t((1 + (i * red) % 31) | (1 + (i * green) % 31) << 5 | (1 + (i * blue) % 31) << 10);
    return colours;
}

} // namespace

const std::array<uint16_t, kPaletteColours> aData0 = palettePattern(3, 7, 11);
const std::array<uint16_t, kPaletteColours> aData1 = palettePattern(5, 2, 13);

} // namespace KMRD::titles::jp1065
