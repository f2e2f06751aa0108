// The direct-colour table: an 8-bit pixel value as a 15-bit colour (3-3-2 bits of red, green,
// blue), marked final.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

constinit const std::array<uint16_t, 256> KPPU::s_directColour = [] {
    std::array<uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<uint16_t>(0x8000 | (c & 7) << 2 | ((c >> 3) & 7) << 7 | (c >> 6) << 13);
    return table;
}();

} // namespace KMRD
