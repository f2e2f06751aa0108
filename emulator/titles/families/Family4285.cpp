// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4285.h"

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4285 {

// Each of these work-RAM values has two copies, two bytes apart; k picks one.
constexpr uint16_t kScene = 0x1E88, kStep = 0x0F8C, kFixedColour = 0x016C;
constexpr uint8_t kFlashScene = 22;
constexpr int kLastCurveStep = 61, kFadeSteps = 8;
constexpr std::array<uint8_t, 3> kAboveCurves = {0, 18, 0};
// The plane bits of the fixed-colour register: red, green, blue.
constexpr std::array<uint8_t, 3> kPlanes = {0x20, 0x40, 0x80};

template <unsigned Title> KMRD_VARIANT_BODY resetStatusBits(CPU& cpu) {
    if (at23(cpu, addr4285_fade)) n4285_FadeFixedColour(cpu);
    defaultBody<0xC2>(cpu);
}

void storeAddresses(uint16_t title) {
    addr4285_fade = title == 4286 ? 0x04EFA9 : title == 4287 ? 0x04F04D : 0x04F131;
}

} // namespace family4285

int n4285_FadeFixedColour(CPU& cpu) {
    using namespace family4285;
    System& sys = cpu.system();
    uint8_t* ram = sys.workRam;
    // k is 0 only when X is 0. It selects the second word of the scene and the step, and the odd
    // byte of each fixed-colour pair.
    const int k = cpu.x == 0 ? 0 : 1;
    const int b = ram[kStep + 2 * k];
    // The fade runs only when the scene is 22 and the step is nonzero.
    if (ram[kScene + 2 * k] != kFlashScene || b == 0) return 0;
    hookStore(sys.titleHooks.t4285_flashSeen, 1);
    const int s = b - 1;
    for (size_t i = 0; i < kPlanes.size(); ++i) {
        // Steps 1-62 index the curves with s = b - 1; later steps use the fixed values above.
        int intensity = s <= kLastCurveStep ? family4285Curves[i][size_t(s)] : kAboveCurves[i];
        // Steps 57-64 fade out and steps 1-7 fade in. For example, step 60 with intensity 16 gives
        // 16 * 4 >> 3 = 8, and step 2 with intensity 16 gives 4.
        if (64 - b >= 0 && 64 - b < kFadeSteps) intensity = (intensity * (64 - b)) >> 3;
        if (b < kFadeSteps) intensity = (intensity * b) >> 3;
        // For example, intensity 18 on the green plane gives 18 | 0x40 = 0x52.
        ram[kFixedColour + 2 * i + k] = uint8_t(intensity | kPlanes[i]);
    }
    // The hook always returns 0, so the default REP follows.
    return 0;
}

} // namespace KMRD::titles

KMRD_TITLE_VARIANT(C2, 4285, KMRD::titles::family4285::resetStatusBits)
KMRD_TITLE_VARIANT(C2, 4286, KMRD::titles::family4285::resetStatusBits)
KMRD_TITLE_VARIANT(C2, 4287, KMRD::titles::family4285::resetStatusBits)

namespace KMRD::titles {

namespace family4285 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(C2, 4285), KMRD_VARIANT_ROW(C2, 4286),
                                         KMRD_VARIANT_ROW(C2, 4287)};
constexpr TitleAddressRow kAddresses[] = {{4285, 4287, storeAddresses}};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4285

extern const TitleFamily kTitleFamily4285 = {family4285::registerFamily, family4285::kAddresses};

} // namespace KMRD::titles
