// Game data of family 4319: placeholder tilemap entries of ours.
#include "emulator/titles/families/Family4319.h"

namespace KMRD::titles {

const std::array<uint16_t, 100> family4319TilemapReference = [] {
    std::array<uint16_t, 100> entries{};
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = uint16_t(0x2400 | (0x40 + 3 * i) % 0x400);
    return entries;
}();

}  // namespace KMRD::titles
