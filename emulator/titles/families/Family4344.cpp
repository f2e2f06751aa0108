// Family 4344 (one title, 23-bit triggers). File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4344.h"

#include <algorithm>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4344 {

// The LDA # sites that choose the factor into t4344_colourScale: the scene site through
// sceneScale, the level site through levelScale.
constexpr uint32_t kSceneScaleLoad = 0x3BBC09, kLevelScaleLoad = 0x3BBD65;
// The STA long,X sites whose A is scaled before the store. Each uses the factor from whichever
// load site ran last.
constexpr uint32_t kScaledStores[] = {0x3BBC13, 0x3BBC2F, 0x3BBD70, 0x3BBD95};
// The 32 signature bytes are compared from here, so the read covers $2640-$265F.
constexpr uint32_t kSignaturePalette = 0x2640;  // work RAM
constexpr uint16_t kFullY = 32;

// The game's factors are single-precision values widened.
constexpr double kScene = double(0.55f), kSignatureScene = 0.5, kLevel = double(0.4f), kFull = 1.0;

// Y 32 wins before the palette is read. Otherwise an exact match of all 32 bytes gives 0.5, and
// any one differing byte gives the widened 0.55f.
double sceneScale(CPU& cpu) {
    if (cpu.y == kFullY) return kFull;
    const uint8_t* palette = cpu.system().workRam + kSignaturePalette;
    return std::equal(family4344PaletteSignature.begin(), family4344PaletteSignature.end(), palette) ? kSignatureScene
                                                                                                    : kScene;
}

// Y 0, 16, ... 240 except 32 dims; any other Y is full.
double levelScale(const CPU& cpu) {
    // For example, Y 48 gives 0.4, while Y 32, Y 40 and Y 256 each give 1.0.
    return cpu.y <= 240 && cpu.y % 16 == 0 && cpu.y != kFullY ? kLevel : kFull;
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Only the factor is recorded. The game's own LDA still runs below, so A receives its
    // immediate value as usual.
    if (at23(cpu, kSceneScaleLoad))
        cpu.system().titleHooks.t4344_colourScale = sceneScale(cpu);
    else if (at23(cpu, kLevelScaleLoad))
        cpu.system().titleHooks.t4344_colourScale = levelScale(cpu);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLongIndexed(CPU& cpu) {
    // The colour is scaled before defaultBody runs, so the store writes the scaled A rather than
    // the game's colour.
    if (std::any_of(std::begin(kScaledStores), std::end(kScaledStores), [&](uint32_t at) { return at23(cpu, at); }))
        n4344_ScaleColour(cpu);
    defaultBody<0x9F>(cpu);
}

}  // namespace family4344

int n4344_ScaleColour(CPU& cpu) {
    const double scale = cpu.system().titleHooks.t4344_colourScale;
    const uint16_t c = cpu.a;
    // Each component is multiplied by the factor. For example, red 20 becomes 11 at the widened
    // 0.55f, 8 at 0.4 and 10 at 0.5.
    cpu.a = colour::make(componentValue(colour::red(c) * scale), componentValue(colour::green(c) * scale),
                         componentValue(colour::blue(c) * scale));
    return 0;
}

}  // namespace KMRD::titles

// Each macro binds a body to one opcode for title 4344. kVariants below registers the same two
// pairs.
KMRD_TITLE_VARIANT(9F, 4344, KMRD::titles::family4344::storeLongIndexed)
KMRD_TITLE_VARIANT(A9, 4344, KMRD::titles::family4344::loadImmediate)

namespace KMRD::titles {

namespace family4344 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(9F, 4344), KMRD_VARIANT_ROW(A9, 4344)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4344

// There are no address rows, because every trigger address here is a fixed constant.
extern const TitleFamily kTitleFamily4344 = {family4344::registerFamily, {}};

}  // namespace KMRD::titles
