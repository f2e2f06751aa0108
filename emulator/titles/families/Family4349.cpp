// Family 4349 (titles 4349 and 4350; triggers in the 23-bit form): the direct-page word at $00:00EA
// is saved before one store and put back before the next; title 4349 also keeps a counter odd.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4349 {

constexpr uint32_t kSaveSites[] = {0x04BA58, 0x04BAC8};     // STA dp
constexpr uint32_t kRestoreSites[] = {0x04BA60, 0x04BAD0};  // STA abs
constexpr uint32_t kOddCounterSite = 0x04A3E7;              // DEC dp, title 4349
constexpr uint32_t kSavedWord = 0x0000EA, kCounterWord = 0x000009;  // bank 0

bool atEither(const CPU& cpu, const uint32_t (&sites)[2]) { return at23(cpu, sites[0]) || at23(cpu, sites[1]); }

template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    if (atEither(cpu, kSaveSites)) cpu.system().titleHooks.t4349_savedWord = cpu.system().read16(kSavedWord);
    defaultBody<0x85>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (atEither(cpu, kRestoreSites)) cpu.system().write16(kSavedWord, cpu.system().titleHooks.t4349_savedWord);
    defaultBody<0x8D>(cpu);
}

// An even count of 2 or more is made odd first, so the game's decrement leaves it even.
template <unsigned Title>
KMRD_VARIANT_BODY decrementDirect(CPU& cpu) {
    if (at23(cpu, kOddCounterSite)) {
        const uint16_t count = cpu.system().read16(kCounterWord);
        cpu.system().write16(kCounterWord, count >= 2 && count % 2 == 0 ? uint16_t(count - 1) : count);
    }
    defaultBody<0xC6>(cpu);
}

}  // namespace family4349
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(85, 4349, KMRD::titles::family4349::storeDirect)
KMRD_TITLE_VARIANT(8D, 4349, KMRD::titles::family4349::storeAbsolute)
KMRD_TITLE_VARIANT(C6, 4349, KMRD::titles::family4349::decrementDirect)
KMRD_TITLE_VARIANT(85, 4350, KMRD::titles::family4349::storeDirect)
KMRD_TITLE_VARIANT(8D, 4350, KMRD::titles::family4349::storeAbsolute)

namespace KMRD::titles {

namespace family4349 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(85, 4349), KMRD_VARIANT_ROW(8D, 4349),
                                         KMRD_VARIANT_ROW(C6, 4349), KMRD_VARIANT_ROW(85, 4350),
                                         KMRD_VARIANT_ROW(8D, 4350)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4349

extern const TitleFamily kTitleFamily4349 = {family4349::registerFamily, {}};

}  // namespace KMRD::titles
