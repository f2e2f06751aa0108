// Game data of family 4244: the dialog's three runs of tile graphics and their replacements. Our own
// placeholder bytes, none of the runs all zero, so a cleared video RAM never matches.
#include "emulator/titles/families/Family4244.h"

#include <cstddef>

namespace KMRD::titles {

namespace family4244 {

template <size_t N>
constexpr std::array<uint8_t, N> bytePattern(uint8_t first, uint8_t step) {
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) bytes[i] = uint8_t(first + i * step);
    return bytes;
}

}  // namespace family4244

const std::array<uint8_t, 256> family4244DialogRun = family4244::bytePattern<256>(0x11, 7);
const std::array<uint8_t, 32> family4244FirstRun = family4244::bytePattern<32>(0x80, 3);
const std::array<uint8_t, 32> family4244SecondRun = family4244::bytePattern<32>(0x3C, 5);
const std::array<uint8_t, 256> pCgx2DB_1 = family4244::bytePattern<256>(0xA5, 11);
const std::array<uint8_t, 32> pCgx005_1 = family4244::bytePattern<32>(0x5A, 13);
const std::array<uint8_t, 32> pCgx012_1 = family4244::bytePattern<32>(0xC3, 9);

}  // namespace KMRD::titles
