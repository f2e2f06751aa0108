// Game data of family 4397: the five colour-RAM signatures and the six override colours, our own
// placeholder values. A signature's indices are spread evenly from the first to the last of its range;
// its colours step from a seed of its own, so no two signatures agree on a shared index.
#include "emulator/titles/families/Family4397.h"

namespace KMRD::titles {

namespace family4397 {
template <size_t N>
constexpr std::array<SignatureColour, N> placeholderSignature(unsigned first, unsigned last, uint16_t seed) {
    std::array<SignatureColour, N> entries{};
    for (unsigned i = 0; i < N; ++i)
        entries[i] = {uint8_t(first + i * (last - first) / (N - 1)), uint16_t((seed + 0x0843 * i) & 0x7FFF)};
    return entries;
}
}  // namespace family4397

const std::array<SignatureColour, 57> family4397FlashSignatureA = family4397::placeholderSignature<57>(33, 92, 0x1111);
const std::array<SignatureColour, 35> family4397FlashSignatureB = family4397::placeholderSignature<35>(33, 79, 0x2222);
const std::array<SignatureColour, 75> family4397Scene2454Signature =
    family4397::placeholderSignature<75>(33, 127, 0x3333);
const std::array<SignatureColour, 23> family4397GreySignature = family4397::placeholderSignature<23>(54, 102, 0x4444);
const std::array<SignatureColour, 39> family4397Scene4166Signature =
    family4397::placeholderSignature<39>(65, 122, 0x5555);
const std::array<uint16_t, 6> family4397OverrideColours = {0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7FE0, 0x7C1F};

}  // namespace KMRD::titles
