// Game data of family 4344: a placeholder palette signature of ours.
#include "emulator/titles/families/Family4344.h"

namespace KMRD::titles {

const std::array<uint8_t, 32> family4344PaletteSignature = [] {
    std::array<uint8_t, 32> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x17 + 29 * i);
    return bytes;
}();

}  // namespace KMRD::titles
