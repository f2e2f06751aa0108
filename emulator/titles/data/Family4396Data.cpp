// Game data of family 4396: five scene palettes of colours 32-47, our own placeholder colours. Each
// is a ramp from its first colour, so no two are equal.
#include "emulator/titles/families/Family4396.h"

namespace KMRD::titles {

namespace family4396 {
constexpr std::array<uint16_t, 16> ramp(uint16_t first, uint16_t step) {
    std::array<uint16_t, 16> colours{};
    for (unsigned i = 0; i < colours.size(); ++i) colours[i] = uint16_t((first + step * i) & 0x7FFF);
    return colours;
}
}  // namespace family4396

const std::array<std::array<uint16_t, 16>, 5> family4396References = {
    family4396::ramp(0x45D2, 0x0421), family4396::ramp(0x420C, 0x0401), family4396::ramp(0x38EE, 0x0020),
    family4396::ramp(0x1084, 0x0421), family4396::ramp(0x2108, 0x0042),
};

}  // namespace KMRD::titles
