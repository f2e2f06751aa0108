// Family 4351 (titles 4351 and 4352; triggers in the 23-bit form). File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4351.h"

#include <cstring>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4351 {

// Work-RAM offsets.
constexpr uint32_t kKeptByte = 0x0E77;
// The two words compared byte by byte at the clear sites.
constexpr uint32_t kWordA = 0x015B, kWordB = 0x015F;
// Four bytes, $0072-$0075, are zeroed when the two words agree.
constexpr uint32_t kClearedBytes = 0x0072, kClearedCount = 4;

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    System& sys = cpu.system();
    // There is one saved copy, overwritten each time the LDA # site runs. The SEP site therefore
    // puts back the byte as it stood at the latest save.
    if (at23(cpu, addr4351_saveByte)) sys.titleHooks.t4351_savedByte = sys.workRam[kKeptByte];
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatus(CPU& cpu) {
    System& sys = cpu.system();
    // The byte is put back before the game's SEP executes.
    if (at23(cpu, addr4351_restoreByte)) sys.workRam[kKeptByte] = sys.titleHooks.t4351_savedByte;
    defaultBody<0xE2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY compareImmediate(CPU& cpu) {
    uint8_t* ram = cpu.system().workRam;
    // The words must agree in both bytes. For example, $34,$12 at $015B and again at $015F clears
    // $0072-$0075 before the game's compare runs, while $34,$12 against $35,$12 leaves them alone.
    if ((at23(cpu, addr4351_clearSiteA) || at23(cpu, addr4351_clearSiteB)) &&
        ram[kWordA] == ram[kWordB] && ram[kWordA + 1] == ram[kWordB + 1])
        std::memset(ram + kClearedBytes, 0, kClearedCount);
    defaultBody<0xC9>(cpu);
}

// Any title other than 4351 gets the second set of addresses. Only the row below calls this, with
// 4351 or 4352.
void storeAddresses(uint16_t title) {
    const bool first = title == 4351;
    addr4351_saveByte = first ? 0x04FD92 : 0x04FD98;
    addr4351_restoreByte = first ? 0x04FD9D : 0x04FDA3;
    addr4351_clearSiteA = first ? 0 : 0x03A285;
    addr4351_clearSiteB = first ? 0 : 0x03A297;
}

}  // namespace family4351
}  // namespace KMRD::titles

// Title 4351 has no C9 body, so its zero clear addresses are never tested.
KMRD_TITLE_VARIANT(A9, 4351, KMRD::titles::family4351::loadImmediate)
KMRD_TITLE_VARIANT(E2, 4351, KMRD::titles::family4351::setStatus)
KMRD_TITLE_VARIANT(A9, 4352, KMRD::titles::family4351::loadImmediate)
KMRD_TITLE_VARIANT(C9, 4352, KMRD::titles::family4351::compareImmediate)
KMRD_TITLE_VARIANT(E2, 4352, KMRD::titles::family4351::setStatus)

namespace KMRD::titles {

namespace family4351 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A9, 4351), KMRD_VARIANT_ROW(E2, 4351),
                                         KMRD_VARIANT_ROW(A9, 4352), KMRD_VARIANT_ROW(C9, 4352),
                                         KMRD_VARIANT_ROW(E2, 4352)};
// Pairs titles 4351 and 4352 with storeAddresses, which fills the addr4351_ globals the bodies
// compare against.
constexpr TitleAddressRow kAddresses[] = {{4351, 4352, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4351

extern const TitleFamily kTitleFamily4351 = {family4351::registerFamily, family4351::kAddresses};

}  // namespace KMRD::titles
