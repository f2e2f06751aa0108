// Game data of family 4367, our own placeholders: a striped tile and the tile it replaces, and two
// palettes of seven colours.
#include "emulator/titles/families/Family4367.h"

namespace KMRD::titles {

namespace family4367 {

constexpr std::array<uint16_t, 32> tileWords(uint16_t seed, uint16_t step) {
    std::array<uint16_t, 32> words{};
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(seed + i * step);
    return words;
}

}  // namespace family4367

const std::array<uint16_t, 32> pCgx580_1 = family4367::tileWords(0x0F0F, 0x1111);
const std::array<uint16_t, 32> family4367TileReference = family4367::tileWords(0x8001, 0x0203);
const std::array<uint8_t, 14> family4367PaletteA = {0x00, 0x00, 0x1F, 0x00, 0xE0, 0x03, 0x00,
                                                    0x7C, 0xFF, 0x7F, 0x10, 0x42, 0x08, 0x21};
const std::array<uint8_t, 14> family4367PaletteB = {0x00, 0x00, 0x84, 0x10, 0x4A, 0x29, 0x94,
                                                    0x52, 0xDE, 0x7B, 0x1F, 0x7C, 0xE0, 0x7F};

}  // namespace KMRD::titles
