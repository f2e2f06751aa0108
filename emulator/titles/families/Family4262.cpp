// Family 4262 (title 4262): the red colour the game builds from an intensity replaced by a dimmer,
// warmer one. File-local names live in the family's namespace: the sources of kmrd_titles share
// compile batches.

#include <array>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4262 {

constexpr uint32_t kColourStore = 0x0ACA7B;  // STA al,x, 23-bit form
constexpr uint32_t kColourLoadX = 0x0ACA89;  // LDX #, 23-bit form

// The colours of red intensities 1-31.
constexpr std::array<uint16_t, 31> kWarmReds = {
    0x0021, 0x0022, 0x0043, 0x0044, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x0069, 0x006A,
    0x006B, 0x046C, 0x046C, 0x046D, 0x046E, 0x046F, 0x046F, 0x0470, 0x0871, 0x0872, 0x0872,
    0x0873, 0x0874, 0x0875, 0x0C75, 0x0C76, 0x0C77, 0x0C78, 0x0C78, 0x0C79,
};

void warmRed(CPU& cpu) {
    const unsigned intensity = cpu.a & 0x1F;
    cpu.a = intensity == 0 ? 0 : kWarmReds[intensity - 1];
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLongIndexed(CPU& cpu) {
    if (at23(cpu, kColourStore)) warmRed(cpu);
    defaultBody<0x9F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at23(cpu, kColourLoadX)) warmRed(cpu);
    defaultBody<0xA2>(cpu);
}

}  // namespace family4262
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(9F, 4262, KMRD::titles::family4262::storeLongIndexed)
KMRD_TITLE_VARIANT(A2, 4262, KMRD::titles::family4262::loadXImmediate)

namespace KMRD::titles {

namespace family4262 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(9F, 4262), KMRD_VARIANT_ROW(A2, 4262)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4262

extern const TitleFamily kTitleFamily4262 = {family4262::registerFamily, {}};

}  // namespace KMRD::titles
