// Game data of family 4248: the scene palette its filter level compares with. Our own placeholder
// colours; every eighth entry matches anything, as the scene's animated colours do.
#include "emulator/titles/families/Family4248.h"

namespace KMRD::titles {

const std::array<int32_t, 128> family4248ReferencePalette = [] {
    std::array<int32_t, 128> colours{};
    for (int i = 0; i < 128; ++i) colours[size_t(i)] = i % 8 == 7 ? -1 : (0x0421 * (i % 31) + 0x1000 * (i / 32)) & 0x7FFF;
    return colours;
}();

}  // namespace KMRD::titles
