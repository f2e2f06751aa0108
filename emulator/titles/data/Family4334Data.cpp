// Game data of family 4334: placeholder blocks and palettes of ours, each made by its own step so
// that the blocks differ and no palette matches where another does.
#include "emulator/titles/families/Family4334.h"

namespace KMRD::titles {

namespace {

template <size_t N>
std::array<uint8_t, N> family4334Bytes(unsigned first, unsigned step) {
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) bytes[i] = uint8_t(first + step * i);
    return bytes;
}

template <size_t N>
std::array<uint16_t, N> family4334Words(unsigned first, unsigned step) {
    std::array<uint16_t, N> words{};
    for (size_t i = 0; i < N; ++i) words[i] = uint16_t((first + step * i) & 0x7FFF);
    return words;
}

}  // namespace

const std::array<uint8_t, 320> family4334RamReference = family4334Bytes<320>(0x21, 7);
const std::array<uint8_t, 320> family4334RamReplacement = family4334Bytes<320>(0x90, 3);
const std::array<uint16_t, 24> family4334VramBlock = family4334Words<24>(0x1234, 0x0111);
const std::array<uint16_t, 24> family4334VramReplacement = family4334Words<24>(0x2C01, 0x0203);
const std::array<uint16_t, 52> family4334Palette1 = family4334Words<52>(0x0421, 0x0123);
const std::array<uint16_t, 36> family4334Palette2 = family4334Words<36>(0x5000, 0x0215);
const std::array<uint16_t, 112> family4334Palette3 = family4334Words<112>(0x1F00, 0x0087);

}  // namespace KMRD::titles
