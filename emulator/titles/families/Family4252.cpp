// Family 4252 (titles 4252, 4253 and 4254, one body at the same addresses): the flags of the frame
// runner's backdrop hold, which keeps a flashing backdrop steady and restores the palette after.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.

#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::titles {

namespace family4252 {

constexpr uint32_t kSceneLoad = 0xC14ACD;  // LDA #, 24-bit form
constexpr uint32_t kHoldEnd = 0xC14B8D;    // STZ a, 24-bit form

// The runner compares the palette at its next frame end.
template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, kSceneLoad)) t4252_sceneCheck = 1;
    defaultBody<0xA9>(cpu);
}

// The hold ends; the runner brings the saved colours back over its next frames.
template <unsigned Title>
KMRD_VARIANT_BODY storeZeroAbsolute(CPU& cpu) {
    if (at24(cpu, kHoldEnd)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        t4252_backdropHeld = 0;
        hooks.t4252_holdActive = 0;
        hooks.t4252_restoreStep = 1;
    }
    defaultBody<0x9C>(cpu);
}

}  // namespace family4252
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(9C, 4252, KMRD::titles::family4252::storeZeroAbsolute)
KMRD_TITLE_VARIANT(A9, 4252, KMRD::titles::family4252::loadImmediate)
KMRD_TITLE_VARIANT(9C, 4253, KMRD::titles::family4252::storeZeroAbsolute)
KMRD_TITLE_VARIANT(A9, 4253, KMRD::titles::family4252::loadImmediate)
KMRD_TITLE_VARIANT(9C, 4254, KMRD::titles::family4252::storeZeroAbsolute)
KMRD_TITLE_VARIANT(A9, 4254, KMRD::titles::family4252::loadImmediate)

namespace KMRD::titles {

namespace family4252 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(9C, 4252), KMRD_VARIANT_ROW(A9, 4252), KMRD_VARIANT_ROW(9C, 4253),
    KMRD_VARIANT_ROW(A9, 4253), KMRD_VARIANT_ROW(9C, 4254), KMRD_VARIANT_ROW(A9, 4254),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4252

extern const TitleFamily kTitleFamily4252 = {family4252::registerFamily, {}};

}  // namespace KMRD::titles
