// Titles 4304, 4305 and 4315: a blink pattern replaced by a slower one, one ASL A body for the three.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// ASL A, 24-bit form. Title 4315's are 0 (so its variant compares with $00:0001 and never acts): the
// addresses it should use are not known.
inline uint32_t addr4304_blinkA;
inline uint32_t addr4304_blinkB;

namespace family4304 {

constexpr uint16_t kFrameCounter = 0x1108;
constexpr unsigned kCycleFrames = 90;

// A = 8 on frames 8, 9, 12 and 13 of every 90, else 0; the shift doubles it.
uint16_t blinkValue(const System& sys) {
    const unsigned frame =
        unsigned(sys.workRam[kFrameCounter] | sys.workRam[kFrameCounter + 1] << 8) % kCycleFrames;
    return (frame == 8 || frame == 9 || frame == 12 || frame == 13) ? 8 : 0;
}

template <unsigned Title> KMRD_VARIANT_BODY shiftLeftA(CPU& cpu) {
    if (at24(cpu, addr4304_blinkA) || at24(cpu, addr4304_blinkB)) cpu.a = blinkValue(cpu.system());
    defaultBody<0x0A>(cpu);
}

// Every load stores them, so one of 4315 never sees those of a 4304 or 4305 loaded before it.
void storeAddresses(uint16_t title) {
    addr4304_blinkA = title == 4304 ? 0x81B395 : title == 4305 ? 0x81B390 : 0;
    addr4304_blinkB = title == 4304 ? 0xC1B395 : title == 4305 ? 0xC1B390 : 0;
}

} // namespace family4304
} // namespace KMRD::titles

KMRD_TITLE_VARIANT(0A, 4304, KMRD::titles::family4304::shiftLeftA)
KMRD_TITLE_VARIANT(0A, 4305, KMRD::titles::family4304::shiftLeftA)
KMRD_TITLE_VARIANT(0A, 4315, KMRD::titles::family4304::shiftLeftA)

namespace KMRD::titles {

namespace family4304 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(0A, 4304), KMRD_VARIANT_ROW(0A, 4305),
                                         KMRD_VARIANT_ROW(0A, 4315)};
constexpr TitleAddressRow kAddresses[] = {{4304, 4305, storeAddresses}, {4315, 4315, storeAddresses}};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4304

extern const TitleFamily kTitleFamily4304 = {family4304::registerFamily, family4304::kAddresses};

} // namespace KMRD::titles
