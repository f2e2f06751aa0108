// Family 4255 (titles 4255 and 4256, one body at the same addresses): the game instructions that the
// ROM patches replace by BRK are carried out here, each with the flash-filter countdown it calls for.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.

#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD::titles {

namespace family4255 {

// A replaced instruction: the BRK's own address (24-bit form), what ran there, and the frames the
// flash filters are then held for.
struct ReplacedInstruction {
    uint32_t address;
    void (*run)(CPU& cpu);
    int32_t countdown;
};

void jumpLong(CPU& cpu) { defaultBody<0x22>(cpu); }
void loadAbsolute(CPU& cpu) { cpu.loadAAbsolute(); }
void exchangeAccumulatorBytes(CPU& cpu) { cpu.doEB(); }
void loadXDirect(CPU& cpu) { cpu.doA6(); }

constexpr ReplacedInstruction kReplaced[] = {
    {0xCAF3A5, jumpLong, 600},     {0xCAF3EC, jumpLong, 600},
    {0xCAF3E5, loadAbsolute, 0},   {0xCAF42C, loadAbsolute, 0},
    {0x019124, exchangeAccumulatorBytes, 360},
    {0xC9A936, loadXDirect, 3},    {0xC9A862, loadXDirect, 3},
};

template <unsigned Title>
KMRD_VARIANT_BODY breakpoint(CPU& cpu) {
    const ReplacedInstruction* replaced = rowAt24(cpu, kReplaced);
    if (replaced == nullptr) {
        defaultBody<0x00>(cpu);
        return;
    }
    replaced->run(cpu);
    if (g_romPatches != nullptr) g_romPatches->SetFlashFilterCountdown(replaced->countdown);
}

}  // namespace family4255
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(00, 4255, KMRD::titles::family4255::breakpoint)
KMRD_TITLE_VARIANT(00, 4256, KMRD::titles::family4255::breakpoint)

namespace KMRD::titles {

namespace family4255 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(00, 4255), KMRD_VARIANT_ROW(00, 4256)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4255

extern const TitleFamily kTitleFamily4255 = {family4255::registerFamily, {}};

}  // namespace KMRD::titles
