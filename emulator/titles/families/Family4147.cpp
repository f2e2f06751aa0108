// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4147.h"

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4147 {

constexpr int16_t kReleaseLine = 160;

// Off line 160 the instruction two bytes before the TSB runs again instead: the wait is a loop of the
// game's own instructions, never a loop inside one.
template <unsigned Title>
KMRD_VARIANT_BODY testAndSetBits(CPU& cpu) {
    if (at23(cpu, addr4147_waitLoop) && cpu.system().currentLine != kReleaseLine) {
        cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter - 3);
        return;
    }
    defaultBody<0x04>(cpu);
}

void storeAddresses(uint16_t title) { addr4147_waitLoop = title == 4148 ? 0x008ECA : 0x008EE0; }

}  // namespace KMRD::titles::family4147

KMRD_TITLE_VARIANT(04, 4147, KMRD::titles::family4147::testAndSetBits)
KMRD_TITLE_VARIANT(04, 4148, KMRD::titles::family4147::testAndSetBits)
KMRD_TITLE_VARIANT(04, 4149, KMRD::titles::family4147::testAndSetBits)

namespace KMRD::titles {

namespace family4147 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(04, 4147), KMRD_VARIANT_ROW(04, 4148),
                                         KMRD_VARIANT_ROW(04, 4149)};
constexpr TitleAddressRow kAddresses[] = {{4147, 4149, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4147

extern const TitleFamily kTitleFamily4147 = {family4147::registerFamily, family4147::kAddresses};

}  // namespace KMRD::titles
