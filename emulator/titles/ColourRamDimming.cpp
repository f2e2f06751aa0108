#include "emulator/titles/ColourRamDimming.h"

namespace KMRD::titles {

// Palettes 1-5 of the recognised screen. Colour 0 of each palette is transparent and never shown,
// so the game leaves anything there: those entries match any colour.
const std::array<uint16_t, 80> kDimPatternReference = {
    0xFFFF, 0x07A2, 0x1364, 0x2726, 0x42E8, 0x66AA, 0x126C, 0x462E,
    0x01F0, 0x45B2, 0x1174, 0x6536, 0x40F8, 0x24BA, 0x107C, 0x043E,
    0xFFFF, 0x2045, 0x2C07, 0x43C9, 0x5F8B, 0x034D, 0x2F0F, 0x62D1,
    0x1E93, 0x6255, 0x2E17, 0x01D9, 0x5D9B, 0x415D, 0x2D1F, 0x20C1,
    0xFFFF, 0x3CE8, 0x48AA, 0x5C6C, 0x782E, 0x1FF0, 0x4BB2, 0x7F74,
    0x3B36, 0x7EF8, 0x4ABA, 0x1E7C, 0x7A3E, 0x5DE0, 0x49A2, 0x3D64,
    0xFFFF, 0x598B, 0x654D, 0x790F, 0x14D1, 0x3893, 0x6455, 0x1817,
    0x57D9, 0x1B9B, 0x675D, 0x3B1F, 0x16C1, 0x7A83, 0x6645, 0x5A07,
    0xFFFF, 0x762E, 0x01F0, 0x15B2, 0x3174, 0x5536, 0x00F8, 0x34BA,
    0x707C, 0x343E, 0x03E0, 0x57A2, 0x3364, 0x1726, 0x02E8, 0x76AA,
};

void dimCgramOnPattern(KPPU& k) {
    if ((k.nCgramAddr & 0x1FF) != kDimTriggerByteAddress) return;
    for (size_t i = 0; i < kDimPatternReference.size(); ++i) {
        const uint16_t reference = kDimPatternReference[i];
        if (reference != kAnyColour && k.aCgram[kDimPatternFirst + i] != reference) return;
    }
    // Each 5-bit channel shifted right by one; the shift's carry into the channel below is masked off.
    constexpr uint16_t kHalvedChannels = 0x3DEF;
    for (int i = kDimmedFirst; i <= kDimmedLast; ++i) {
        const uint16_t halved = static_cast<uint16_t>((k.aCgram[i] >> 1) & kHalvedChannels);
        k.aCgram[i] = halved;
        k.aCgramMath[i] = halved;
        k.aCgramNoMath[i] = static_cast<uint16_t>(halved | 0x8000);
    }
}

}  // namespace KMRD::titles
