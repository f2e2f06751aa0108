// Title 4190: two 16-bit stores to the interrupt-enable register write only that register's byte.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4190 {

constexpr uint32_t kStoreZero = 0xBAB1B9, kStoreA = 0xBAB317;
constexpr uint16_t kInterruptEnable = 0x4200;

// The default store, except that a 16-bit one to $4200 leaves $4201 alone.
template <stores::Source S>
[[gnu::always_inline]] inline void storeToInterruptEnable(CPU& cpu, uint32_t address24) {
    if (!cpu.accumulatorIs8() && uint16_t(address24) == kInterruptEnable)
        addressing::writeData8(cpu, address24, S == stores::Source::A ? uint8_t(cpu.a) : 0);
    else
        stores::store<S>(cpu, address24);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZero(CPU& cpu) {
    if (!at24(cpu, kStoreZero)) return defaultBody<0x9C>(cpu);
    storeToInterruptEnable<stores::Source::Zero>(cpu, addressing::absolute(cpu, addressing::Latch::No));
}

template <unsigned Title>
KMRD_VARIANT_BODY storeA(CPU& cpu) {
    if (!at24(cpu, kStoreA)) return defaultBody<0x8D>(cpu);
    storeToInterruptEnable<stores::Source::A>(cpu, addressing::absolute(cpu, addressing::Latch::Yes));
}

}  // namespace KMRD::titles::family4190

KMRD_TITLE_VARIANT(9C, 4190, KMRD::titles::family4190::storeZero)
KMRD_TITLE_VARIANT(8D, 4190, KMRD::titles::family4190::storeA)

namespace KMRD::titles {

namespace family4190 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(9C, 4190), KMRD_VARIANT_ROW(8D, 4190)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4190

extern const TitleFamily kTitleFamily4190 = {family4190::registerFamily, {}};

}  // namespace KMRD::titles
