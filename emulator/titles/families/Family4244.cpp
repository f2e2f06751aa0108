// Family 4244 (titles 4244 and 4387): the dialog's tiles replaced. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4244.h"

#include <span>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4244 {

constexpr uint32_t kDialogPush = 0x0080B9;  // PHP, 24-bit form
constexpr uint8_t kPortMode = 0x80;         // one word after the high byte, no remap

// A run of video RAM: where it starts (word address), what it must hold and what replaces it.
struct Block {
    uint16_t wordAddress;
    std::span<const uint8_t> reference;
    std::span<const uint8_t> graphics;
};

const Block kBlocks[] = {
    {0x3DB0, family4244DialogRun, pCgx2DB_1},
    {0x1050, family4244FirstRun, pCgx005_1},
    {0x1120, family4244SecondRun, pCgx012_1},
};

uint16_t wordAt(std::span<const uint8_t> bytes, size_t i) { return uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8); }

bool holds(const KPPU& k, const Block& block) {
    for (size_t i = 0; i < block.reference.size() / 2; ++i)
        if (vramWord(k, uint16_t(block.wordAddress + i)) != wordAt(block.reference, i)) return false;
    return true;
}

template <unsigned Title>
KMRD_VARIANT_BODY pushStatus(CPU& cpu) {
    if (at24(cpu, kDialogPush)) nTPE_Delete_Yes(cpu);
    defaultBody<0x08>(cpu);
}

}  // namespace family4244

int nTPE_Delete_Yes(CPU& cpu) {
    using namespace family4244;
    KPPU& k = cpu.system().ppu;
    for (const Block& block : kBlocks)
        if (!holds(k, block)) return 0;
    setVramPortMode(k, kPortMode);
    for (const Block& block : kBlocks) {
        setVramAddress(k, block.wordAddress & 0xFFF0);
        for (size_t i = 0; i < block.graphics.size() / 2; ++i) writeVramWordThroughPort(k, wordAt(block.graphics, i));
    }
    return 0;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(08, 4244, KMRD::titles::family4244::pushStatus)
KMRD_TITLE_VARIANT(08, 4387, KMRD::titles::family4244::pushStatus)

namespace KMRD::titles {

namespace family4244 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(08, 4244), KMRD_VARIANT_ROW(08, 4387)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4244

extern const TitleFamily kTitleFamily4244 = {family4244::registerFamily, {}};

}  // namespace KMRD::titles
