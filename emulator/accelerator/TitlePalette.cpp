// The colour swap of titles 4255 and 4256, run by their BRK traps: the six colours a title keeps at
// work RAM $000542-$00054D are dimmed while a scene of flashes plays and put back after it.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint32_t kTitleColourWords = 0x000542;
constexpr unsigned kTitleColourCount = 6;
constexpr float kDimFactor = 0.2f;

// Each 5-bit component times a fifth in single precision, truncated, kept in its place.
uint16_t dimmedColour(uint16_t colour) {
    uint16_t dimmed = uint16_t(colour & 0x8000);
    for (unsigned shift : {0u, 5u, 10u}) {
        const unsigned component = (colour >> shift) & 0x1F;
        dimmed = uint16_t(dimmed | unsigned(float(component) * kDimFactor) << shift);
    }
    return dimmed;
}

// Written straight into work RAM: the main CPU's own write would charge its clock.
void writeTitleColour(System& sys, unsigned index, uint16_t colour) {
    const uint16_t address = uint16_t(kTitleColourWords + 2 * index);
    for (unsigned byte = 0; byte < 2; ++byte) {
        if (uint8_t* p = sys.hostPointer(0, uint16_t(address + byte))) *p = uint8_t(colour >> (8 * byte));
    }
}

}  // namespace

void KX1::swapTitlePalette(uint8_t mode) {
    if (mode == 0) {
        titlePaletteSwapped = 0;
        if (titleColours == nullptr) return;
        uint32_t inRam = 0, builtIn = 0;
        for (unsigned i = 0; i < kTitleColourCount; ++i) {
            inRam += system->read16(kTitleColourWords + 2 * i);
            builtIn += titleColours[i];
        }
        if (inRam != builtIn) return;
        titlePaletteSwapped = 1;
        for (unsigned i = 0; i < kTitleColourCount; ++i) writeTitleColour(*system, i, dimmedColour(titleColours[i]));
    } else if (mode == 1 && titlePaletteSwapped && titleColours != nullptr) {
        for (unsigned i = 0; i < kTitleColourCount; ++i) writeTitleColour(*system, i, titleColours[i]);
    }
}

}  // namespace KMRD
