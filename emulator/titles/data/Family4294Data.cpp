// Game data of title 4294: the 96 colours its fade starts from. Our own placeholder pattern, every
// component 0-31 met on some channel and bit 15 clear.
#include "emulator/titles/families/Family4294.h"

namespace KMRD::titles {

namespace family4294 {

constexpr std::array<uint16_t, kFadeColours4294> sourcePattern() {
    std::array<uint16_t, kFadeColours4294> colours{};
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = uint16_t((i % 32) | ((i * 5 + 3) % 32) << 5 | ((31 - i % 32 + i / 32 * 7) % 32) << 10);
    return colours;
}

} // namespace family4294

const std::array<uint16_t, kFadeColours4294> family4294Source = family4294::sourcePattern();

} // namespace KMRD::titles
