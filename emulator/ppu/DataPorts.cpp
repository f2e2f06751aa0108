// The register writes with more to them than one decoder call: $2100, the VRAM address and read
// latch, the CGRAM data port and the fixed colour.
#include "emulator/ppu/CgramHooks.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

void KPPU::writeINIDISP(KPPU& k, uint32_t value) {
    renderPending(k);
    const uint8_t forced = (value >> 7) & 1;
    if (forced != k.bForcedBlank && k.bForcedBlank && k.sprites.bSpriteListsDirty) {
        s_decoders.buildSpriteLines(k, k.nVisibleLines);
        k.sprites.bSpriteListsDirty = 0;
    }
    k.bForcedBlank = forced;
    applyBrightness(k, static_cast<uint8_t>(value));
}

// Bit 7 picks which data-port half advances the address; the other half gets a step of 0. Steps
// are in bytes, so 2, 64 and 256 are 1, 32 and 128 words. For example, 0x81 gives a high step of
// 64 and a low step of 0. Bits 2-3 become the remap mode.
void KPPU::writeVramControl(KPPU& k, uint32_t value) {
    static constexpr uint16_t kSteps[4] = {2, 64, 256, 256};
    k.nVramIncOnHigh = (value >> 7) & 1;
    k.nVramStepLow = k.nVramIncOnHigh ? 0 : kSteps[value & 3];
    k.nVramStepHigh = k.nVramIncOnHigh ? kSteps[value & 3] : 0;
    k.nVramRemap = (value >> 2) & 3;
}

void KPPU::refillVramReadLatch(KPPU& k) {
    // The address is cleared to an even byte so the latch takes one whole little-endian word.
    const uint32_t t = translateVramAddress(k) & 0xFFFE;
    k.nVramReadLatch = static_cast<uint16_t>(k.pVram[t] | k.pVram[t + 1] << 8);
}

void KPPU::writeVramAddressLow(KPPU& k, uint32_t value) {
    // nVramAddr holds a byte address: the low register sets bits 1-8 and keeps bits 9-15. Every
    // address write reloads the read latch from the new address.
    k.nVramAddr = static_cast<uint16_t>((k.nVramAddr & 0xFE00) + (value & 0xFF) * 2);
    refillVramReadLatch(k);
}

void KPPU::writeVramAddressHigh(KPPU& k, uint32_t value) {
    // The high register lands at bits 9-16, and the 16-bit cast drops bit 16.
    k.nVramAddr = static_cast<uint16_t>((k.nVramAddr & 0x01FE) + (value & 0xFF) * 512);
    refillVramReadLatch(k);
}

// The byte comes from the latch as it was before this read. On the half with a non-zero step, the
// latch is reloaded from the current address before the address advances. With a step of 0,
// neither the latch nor the address changes.
uint8_t KPPU::readVramData(KPPU& k, int half) {
    const uint8_t byte = static_cast<uint8_t>(half ? k.nVramReadLatch >> 8 : k.nVramReadLatch);
    const uint16_t step = half ? k.nVramStepHigh : k.nVramStepLow;
    if (step != 0) {
        refillVramReadLatch(k);
        k.nVramAddr = static_cast<uint16_t>(k.nVramAddr + step);
    }
    k.nPpu1OpenBus = byte;
    return byte;
}

void KPPU::writeCGRAMData(KPPU& k, uint32_t value) {
    // nCgramAddr is a byte address (0-0x1FF), so each 15-bit entry spans two consecutive
    // addresses.
    const int i = (k.nCgramAddr >> 1) & 0xFF;
    // Colour 0 is only ever drawn as the backdrop.
    if (i == 0 && keepsLineBackdrops(k)) keepLineBackdrops(k);
    else renderPending(k);
    uint16_t& entry = k.aCgram[i];
    // Odd addresses set the high byte, completing the colour, so the title hooks run only then.
    if (k.nCgramAddr & 1) {
        entry = static_cast<uint16_t>((entry & 0x00FF) | (value & 0xFF) << 8);
        if (nTitleNumber == 4272) fixTitle4272Palette(k, i);
        if (dimsCgramOnPattern()) dimCgramOnPattern(k);
    } else {
        entry = static_cast<uint16_t>((entry & 0xFF00) | (value & 0xFF));
    }
    // The math copy clears bit 15 and the no-math copy sets it.
    k.aCgramMath[i] = entry & 0x7FFF;
    k.aCgramNoMath[i] = entry | 0x8000;
    k.nCgramAddr = static_cast<uint16_t>((k.nCgramAddr + 1) & 0x1FF);
    // The backdrop is rebuilt on every write, not only writes to entry 0.
    k.nBackdrop = static_cast<uint16_t>(k.nBackdropFlag | k.aCgramMath[0]);
}

uint8_t KPPU::readCGRAMData(KPPU& k) {
    const uint16_t old = k.nCgramAddr & 0x1FF;
    const uint16_t entry = k.aCgram[old >> 1];
    const uint8_t byte = static_cast<uint8_t>(old & 1 ? entry >> 8 : entry);
    k.nCgramAddr = static_cast<uint16_t>((old + 1) & 0x1FF);
    k.nPpu1OpenBus = byte;
    return byte;
}

// Bits 7, 6 and 5 choose which 5-bit fields (bits 10-14, 5-9, 0-4) take the intensity. For
// example, 0xE5 sets all three to 5, giving 0x14A5 plus the kept bit 15.
void KPPU::setCOLDATA(KPPU& k, uint32_t value) {
    renderPending(k);
    // Slot 256 holds the fixed colour, after the 256 palette entries.
    uint16_t& fixed = k.aCgram[256];
    if (nTitleNumber >= 4363 && nTitleNumber <= 4365 && value == 0x2F && k.nTitleWatch == 0x1061) {
        fixed = static_cast<uint16_t>((fixed & 0x8000) + 8);
    } else {
        const uint16_t intensity = value & 0x1F;
        if (value & 0x80) fixed = static_cast<uint16_t>((fixed & ~(31 << 10)) | intensity << 10);
        if (value & 0x40) fixed = static_cast<uint16_t>((fixed & ~(31 << 5)) | intensity << 5);
        if (value & 0x20) fixed = static_cast<uint16_t>((fixed & ~31) | intensity);
    }
    if (nTitleNumber >= 4150 && nTitleNumber <= 4153) titleFixedColourEasing(k);
    if (nTitleNumber == 4292 || nTitleNumber == 4293) titleColourMathFix(k);
    k.aCgramMath[256] = fixed & 0x7FFF;
    k.aCgramNoMath[256] = fixed | 0x8000;
    // Only while math is active, unhalved and without a sub screen, the copies flag follows
    // whether the fixed colour is non-zero. Colour math is rebuilt only when that flag flips.
    if (k.bMathActive && !k.bMathHalf && !k.bSubScreenNeeded) {
        const uint8_t copies = (fixed & 0x7FFF) != 0;
        if (copies != k.bMathCopies) {
            k.bMathCopies = copies;
            updateColourMath(k);
        }
    }
}

} // namespace KMRD
