// Family 4668 (titles 4668 and 4677, one body): the REP # that the ROM patches replace by BRK is
// carried out here, then the palette call-out runs on the widths it set. A BRK elsewhere, or in a
// mirror bank, is the console's.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.

#include "emulator/titles/HostCallOut.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4668 {

constexpr uint32_t kPaletteCallOut = 0x03D713;  // BRK, 24-bit form

template <unsigned Title>
KMRD_VARIANT_BODY breakpoint(CPU& cpu) {
    if (!at24(cpu, kPaletteCallOut)) {
        defaultBody<0x00>(cpu);
        return;
    }
    defaultBody<0xC2>(cpu);
    callHostCallOut(cpu.system());
}

}  // namespace family4668
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(00, 4668, KMRD::titles::family4668::breakpoint)
KMRD_TITLE_VARIANT(00, 4677, KMRD::titles::family4668::breakpoint)

namespace KMRD::titles {

namespace family4668 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(00, 4668), KMRD_VARIANT_ROW(00, 4677)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4668

extern const TitleFamily kTitleFamily4668 = {family4668::registerFamily, {}};

}  // namespace KMRD::titles
