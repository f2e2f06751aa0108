// Game data of family 4316: placeholder bytes and colours of ours, each table distinct from the
// others so that no one of them matches another by chance.
#include "emulator/titles/families/Family4316.h"

namespace KMRD::titles {

const std::array<uint8_t, 30> family4316PaletteSignature = [] {
    std::array<uint8_t, 30> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x31 + 7 * i);
    return bytes;
}();

const std::array<uint16_t, 48> family4316BuiltInColours = [] {
    std::array<uint16_t, 48> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const unsigned c = unsigned(i) % 32;
        colours[i] = uint16_t(c | (31 - c) << 5 | ((c * 3 + i / 32) % 32) << 10);
    }
    return colours;
}();

const std::array<uint8_t, 30> family4316ReferencePalette = [] {
    std::array<uint8_t, 30> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0xA5 ^ (11 * i));
    return bytes;
}();

}  // namespace KMRD::titles
