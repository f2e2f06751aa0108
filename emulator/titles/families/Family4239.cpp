// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
// The screens are the picture unit's layer pointers, which lie whole inside video RAM; the repairs
// write the words in place, as the game's own screen would hold them, and notify nothing.
#include "emulator/titles/families/Family4239.h"

#include <algorithm>
#include <span>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4239 {

constexpr uint16_t kPanelFill = 0x0811;
constexpr int kRowWidth = 32, kPanelFirstRow = 18, kPanelRows = 10, kPanelColumns = 10;

// Screen `quadrant` of layer `bg` (0 BG1); [1] is the second horizontal screen, [0] again for a map
// 32 entries wide. The pointers point into the unit's video RAM, which is writable.
uint16_t* screen(CPU& cpu, int bg, int quadrant) {
    return const_cast<uint16_t*>(cpu.system().ppu.layers[bg].apMapQuadrant[quadrant]);
}

// The panel of 10 x 10 entries from column `column` of rows 18-27.
template <typename Entry>
Entry* panelRow(Entry* map, int row, int column) {
    return map + (kPanelFirstRow + row) * kRowWidth + column;
}

bool panelHolds(const uint16_t* map, int column, uint16_t value) {
    for (int row = 0; row < kPanelRows; ++row) {
        const uint16_t* entries = panelRow(map, row, column);
        if (std::any_of(entries, entries + kPanelColumns, [&](uint16_t entry) { return entry != value; })) return false;
    }
    return true;
}

bool panelEquals(const uint16_t* map, int column, std::span<const uint16_t, kBg2PanelEntries4239> reference) {
    for (int row = 0; row < kPanelRows; ++row)
        if (!std::equal(reference.begin() + row * kPanelColumns, reference.begin() + (row + 1) * kPanelColumns,
                        panelRow(map, row, column)))
            return false;
    return true;
}

bool screenEquals(const uint16_t* map, std::span<const uint16_t, kScreenEntries4239> reference) {
    return std::equal(reference.begin(), reference.end(), map);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatusBits(CPU& cpu) {
    if (at24(cpu, 0xDA2B74)) n4239_BlankBg2Panel(cpu);
    defaultBody<0xE2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, 0xC21455)) n4239_UnflipBg3Tiles(cpu);
    defaultBody<0xA9>(cpu);
}

}  // namespace family4239

int n4239_BlankBg2Panel(CPU& cpu) {
    using namespace family4239;
    uint16_t* bg2Right = screen(cpu, 1, 1);
    if (!panelHolds(bg2Right, 4, kPanelFill) || !panelHolds(screen(cpu, 1, 0), 12, kPanelFill) ||
        !panelEquals(bg2Right, 22, family4239Bg2Reference) || !screenEquals(screen(cpu, 0, 0), family4239Bg1Reference))
        return 0;
    for (int row = 0; row < kPanelRows; ++row) std::fill_n(panelRow(bg2Right, row, 4), kPanelColumns, 0);
    return 0;
}

int n4239_UnflipBg3Tiles(CPU& cpu) {
    using namespace family4239;
    uint16_t* bg3 = screen(cpu, 2, 0);
    if (!screenEquals(bg3, family4239Bg3Reference)) return 0;
    std::replace(bg3, bg3 + kScreenEntries4239, uint16_t(0xA200), uint16_t(0x2200));
    std::replace(bg3, bg3 + kScreenEntries4239, uint16_t(0xE200), uint16_t(0x6200));
    return 0;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(A9, 4239, KMRD::titles::family4239::loadImmediate)
KMRD_TITLE_VARIANT(E2, 4239, KMRD::titles::family4239::setStatusBits)

namespace KMRD::titles {

namespace family4239 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A9, 4239), KMRD_VARIANT_ROW(E2, 4239)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4239

extern const TitleFamily kTitleFamily4239 = {family4239::registerFamily, {}};

}  // namespace KMRD::titles
