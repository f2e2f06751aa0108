// Family 4329 (one title; triggers in the 23-bit form). File-local names live in the family's
// namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4329.h"

#include <algorithm>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4329 {

constexpr uint32_t kRampStore = 0x0E9876;   // STA abs,X
constexpr uint32_t kBattleStore = 0x04F338; // STA [dp],Y
constexpr uint32_t kRampSource = 0x000100;
constexpr uint16_t kPalettePointer = 0x2F;  // direct page, three bytes
constexpr uint16_t kChooseModeY = 62;
constexpr uint32_t kSignatureOffset = 32;
constexpr int32_t kGreenWeight = 192;
constexpr int kGreenTarget = 24;

enum GreenMode : int32_t { kOff = 0, kRamp = 1, kTowardGreen = 2 };

// Process-wide, as the game's own statics: never saved, never reset while the process runs.
int32_t greenMode = kOff;
int32_t greenWeight = 0;

// The 24-bit pointer at D + $2F, each byte read through the bus (its address wrapping in bank 0).
uint32_t palettePointer(CPU& cpu) {
    System& sys = cpu.system();
    uint32_t pointer = 0;
    for (int i = 0; i < 3; ++i) pointer |= uint32_t(sys.read8(0, uint16_t(cpu.d + kPalettePointer + i))) << (8 * i);
    return pointer;
}

uint8_t busByte(System& sys, uint32_t address24) {
    return sys.read8(uint8_t(address24 >> 16), uint16_t(address24));
}

bool signatureAt(System& sys, uint32_t address24) {
    return std::any_of(family4329PaletteSignatures.begin(), family4329PaletteSignatures.end(), [&](const auto& signature) {
        for (uint32_t i = 0; i < signature.size(); ++i)
            if (busByte(sys, (address24 + i) & 0xFFFFFF) != signature[i]) return false;
        return true;
    });
}

// c + (t - c) x weight / 256, truncated toward zero, kept to 0-31.
int pulled(int c, int target, int32_t weight) { return std::clamp(c + (target - c) * weight / 256, 0, 31); }

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsoluteX(CPU& cpu) {
    if (at23(cpu, kRampStore)) cpu.a = greenRampColour(cpu.system().read16(kRampSource + cpu.x));
    defaultBody<0x9D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeIndirectLongY(CPU& cpu) {
    if (at23(cpu, kBattleStore)) nTNQ_Program_Battle_Write_Green(cpu);
    defaultBody<0x97>(cpu);
}

}  // namespace family4329

// Twice the luminance (the game's weights, in double precision), truncated toward zero.
uint16_t greenRampColour(uint16_t c) {
    const double lum = 0.298912 * colour::red(c) + 0.586611 * colour::green(c) + 0.114478 * colour::blue(c);
    return greenMonochromeRamp[std::min<size_t>(size_t(lum * 2), greenMonochromeRamp.size() - 1)];
}

int nTNQ_Program_Battle_Write_Green(CPU& cpu) {
    using namespace family4329;
    System& sys = cpu.system();
    if (cpu.y == kChooseModeY) {
        greenMode = kRamp;
        if (signatureAt(sys, (palettePointer(cpu) + kSignatureOffset) & 0xFFFFFF)) {
            greenMode = kTowardGreen;
            greenWeight = kGreenWeight;
        }
    }
    if (greenMode == kOff) return 0;
    const uint16_t c = sys.read16((palettePointer(cpu) + cpu.y) & 0xFFFFFF);
    if (greenMode == kTowardGreen)
        cpu.a = colour::make(pulled(colour::red(c), 0, greenWeight), pulled(colour::green(c), kGreenTarget, greenWeight),
                             pulled(colour::blue(c), 0, greenWeight));
    else
        cpu.a = greenRampColour(c);
    return 0;
}

void resetTNQ_Green() { family4329::greenMode = family4329::greenWeight = 0; }

int32_t tnqGreenMode() { return family4329::greenMode; }

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(97, 4329, KMRD::titles::family4329::storeIndirectLongY)
KMRD_TITLE_VARIANT(9D, 4329, KMRD::titles::family4329::storeAbsoluteX)

namespace KMRD::titles {

namespace family4329 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(97, 4329), KMRD_VARIANT_ROW(9D, 4329)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4329

extern const TitleFamily kTitleFamily4329 = {family4329::registerFamily, {}};

}  // namespace KMRD::titles
