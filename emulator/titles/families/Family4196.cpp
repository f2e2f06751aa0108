// Title 4196: four instructions set the flash level that the flash compensation counts down; the
// title's step function is a unit of its own. File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4196 {

// At the game address (23-bit form) the flash level is set, then the default runs.
[[gnu::always_inline]] inline void setFlashLevelAt(CPU& cpu, uint32_t address, int32_t level) {
    if (at23(cpu, address)) hookStore(cpu.system().titleHooks.t4196_flashLevel, level);
}

template <unsigned Title>
KMRD_VARIANT_BODY exchangeCarryAndEmulation(CPU& cpu) {
    setFlashLevelAt(cpu, 0x008005, 0);
    defaultBody<0xFB>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY decrementAbsolute(CPU& cpu) {
    setFlashLevelAt(cpu, 0x01B437, 8);
    defaultBody<0xCE>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY decrementA(CPU& cpu) {
    setFlashLevelAt(cpu, 0x00DE6E, 8);
    defaultBody<0x3A>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY exclusiveOrImmediate(CPU& cpu) {
    setFlashLevelAt(cpu, 0x06A62A, 8);
    defaultBody<0x49>(cpu);
}

}  // namespace KMRD::titles::family4196

KMRD_TITLE_VARIANT(FB, 4196, KMRD::titles::family4196::exchangeCarryAndEmulation)
KMRD_TITLE_VARIANT(CE, 4196, KMRD::titles::family4196::decrementAbsolute)
KMRD_TITLE_VARIANT(3A, 4196, KMRD::titles::family4196::decrementA)
KMRD_TITLE_VARIANT(49, 4196, KMRD::titles::family4196::exclusiveOrImmediate)

namespace KMRD::titles {

namespace family4196 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(FB, 4196), KMRD_VARIANT_ROW(CE, 4196),
                                         KMRD_VARIANT_ROW(3A, 4196), KMRD_VARIANT_ROW(49, 4196)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4196

extern const TitleFamily kTitleFamily4196 = {family4196::registerFamily, {}};

}  // namespace KMRD::titles
