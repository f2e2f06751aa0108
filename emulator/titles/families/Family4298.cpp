// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4298.h"

#include <algorithm>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/Jp1065Palettes.h"

namespace KMRD::titles {

namespace family4298 {

constexpr unsigned kFirstColour = 64;
// $210F takes two writes, low byte then high, so two zeros set the whole scroll value to 0.
constexpr uint16_t kBg2HorizontalScroll = 0x210F;

// Raw CGRAM words from colour 64 are compared one by one with the palette; any difference gives
// false.
bool showsPalette(const KPPU& k, const std::array<uint16_t, jp1065::kPaletteColours>& palette) {
    return std::equal(palette.begin(), palette.end(), k.aCgram + kFirstColour);
}

template <unsigned Title> KMRD_VARIANT_BODY storeXAbsolute(CPU& cpu) {
    if (at23(cpu, addr4298_scroll)) n4298_ResetScroll(cpu);
    defaultBody<0x8E>(cpu);
}

void storeAddresses(uint16_t title) {
    // Title 4299 uses $009AB0, 4300 uses $009AB2, and any other title, here 4298, uses $009AA9.
    addr4298_scroll = title == 4299 ? 0x009AB0 : title == 4300 ? 0x009AB2 : 0x009AA9;
}

} // namespace family4298

int n4298_ResetScroll(CPU& cpu) {
    using namespace family4298;
    KPPU& k = cpu.system().ppu;
    // Bit 5 of X is tested first, so the palette comparisons run only when it is set; either
    // reference palette is enough.
    if ((cpu.x & 0x20) == 0 || !(showsPalette(k, jp1065::aData0) || showsPalette(k, jp1065::aData1)))
        return 0;
    KPPU::writeIO(k, kBg2HorizontalScroll, 0);
    KPPU::writeIO(k, kBg2HorizontalScroll, 0);
    return 0;
}

} // namespace KMRD::titles

KMRD_TITLE_VARIANT(8E, 4298, KMRD::titles::family4298::storeXAbsolute)
KMRD_TITLE_VARIANT(8E, 4299, KMRD::titles::family4298::storeXAbsolute)
KMRD_TITLE_VARIANT(8E, 4300, KMRD::titles::family4298::storeXAbsolute)

namespace KMRD::titles {

namespace family4298 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(8E, 4298), KMRD_VARIANT_ROW(8E, 4299),
                                         KMRD_VARIANT_ROW(8E, 4300)};
// storeAddresses is called for each title from 4298 to 4300, setting the STX site that
// storeXAbsolute compares against.
constexpr TitleAddressRow kAddresses[] = {{4298, 4300, storeAddresses}};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4298

extern const TitleFamily kTitleFamily4298 = {family4298::registerFamily, family4298::kAddresses};

} // namespace KMRD::titles
