// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4294.h"

#include <algorithm>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4294 {

// STA a, 23-bit form.
constexpr uint32_t kFadeStore = 0x0D99B9, kFlagStore = 0x0D9B1A, kSkippedStore = 0x0D99AA;
// The counter is the little-endian work-RAM word at $0121-$0122; the flag is the single byte at
// $015E, which is set to $FF.
constexpr uint16_t kCounter = 0x0121, kFlag = 0x015E;
constexpr unsigned kFirstColour = 32;
// Each 5-bit component of the BGR555 word is 8: 8 + 256 + 8192 = $2108.
constexpr uint16_t kDarkGrey = 8 | 8 << 5 | 8 << 10;
// t stays 0 up to counter 46 and reaches 1 at counter 100; counter 73 gives (73 - 46) / 54 = 0.5.
constexpr double kFadeStart = 46, kFadeLength = 54;

uint16_t counter(const System& sys) {
    return uint16_t(sys.workRam[kCounter] | sys.workRam[kCounter + 1] << 8);
}

template <unsigned Title> KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    // The skipped store moves the program counter on by 2 and returns before the default body, so
    // its STA is not carried out.
    if (at23(cpu, kSkippedStore)) {
        cpu.programCounter += 2;
        return;
    }
    if (at23(cpu, kFadeStore)) nTNC_Fpa_886_Program_00(cpu);
    // Set only when the counter is exactly 1, before the game's own store runs.
    if (at23(cpu, kFlagStore) && counter(cpu.system()) == 1) cpu.system().workRam[kFlag] = 0xFF;
    defaultBody<0x8D>(cpu);
}

} // namespace family4294

int nTNC_Fpa_886_Program_00(CPU& cpu) {
    using namespace family4294;
    // Kept across calls and refilled whole each time, low byte first for each colour.
    static std::array<uint8_t, 2 * kFadeColours4294> pBuffer;
    System& sys = cpu.system();
    const double t = std::clamp((counter(sys) - kFadeStart) / kFadeLength, 0.0, 1.0);
    for (size_t i = 0; i < kFadeColours4294; ++i) {
        const uint16_t colour = blendColour(family4294Source[i], kDarkGrey, t);
        pBuffer[2 * i] = uint8_t(colour);
        pBuffer[2 * i + 1] = uint8_t(colour >> 8);
    }
    setColourAddress(sys.ppu, kFirstColour);
    writeColourBlock(sys.ppu, pBuffer);
    return 0;
}

} // namespace KMRD::titles

KMRD_TITLE_VARIANT(8D, 4294, KMRD::titles::family4294::storeAbsolute)

namespace KMRD::titles {

namespace family4294 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(8D, 4294)};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4294

extern const TitleFamily kTitleFamily4294 = {family4294::registerFamily, {}};

} // namespace KMRD::titles
