// Family 4382 (title 4382). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches. The accelerator map is the title's load switch, not this code's.
#include "emulator/titles/families/Family4382.h"

#include "emulator/titles/HostBytes.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4382 {

constexpr uint32_t kRecolour = 0x00F981;  // BRA, 23-bit form
constexpr uint16_t kScreenWord0 = 0x7B00, kScreenWord2 = 0x7D00;
constexpr uint16_t kReferenceAt = 0x7B40;
constexpr uint16_t kIndexWord = 0x7D00, kEntryWord = 0x7D5E;

// The word at a bus address when both bytes lie in host memory; -1 elsewhere.
int32_t hostWord(System& sys, uint32_t address24) {
    const int low = hostByte(sys, address24);
    const int high = hostByte(sys, (address24 & 0xFF0000) | uint16_t(address24 + 1));
    return low < 0 || high < 0 ? -1 : low | high << 8;
}

// The 32 bytes read in place, never through the bus; the comparison ends at the first byte that
// differs or has no host memory.
bool referenceOnScreen(System& sys, uint8_t bank) {
    for (unsigned i = 0; i < family4382Reference.size(); ++i)
        if (hostByte(sys, uint32_t(bank) << 16 | uint16_t(kReferenceAt + i)) != family4382Reference[i]) return false;
    return true;
}

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    if (at23(cpu, kRecolour)) {
        System& sys = cpu.system();
        const uint32_t bank = uint32_t(cpu.dbr) << 16;
        if (hostWord(sys, cpu.d) == kScreenWord0 && hostWord(sys, uint16_t(cpu.d + 2)) == kScreenWord2 &&
            referenceOnScreen(sys, cpu.dbr)) {
            const int32_t index = hostWord(sys, bank | kIndexWord);
            if (index >= 0) sys.write16(bank | kEntryWord, family4382Colours[index & 31]);
        }
    }
    defaultBody<0x80>(cpu);
}

}  // namespace KMRD::titles::family4382

KMRD_TITLE_VARIANT(80, 4382, KMRD::titles::family4382::branchAlways)

namespace KMRD::titles {

namespace family4382 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(80, 4382)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4382

extern const TitleFamily kTitleFamily4382 = {family4382::registerFamily, {}};

}  // namespace KMRD::titles
