// CGRAM block writes: the store that DMA to $2122 and the per-title palette programs use.
// The per-title recognition rules run here before the standard store; the direct-write routine
// is their way to put changed colours into CGRAM. Titles with a hook on every colour high byte
// store through the data port instead, as the byte-by-byte DMA loop does.
#include <algorithm>
#include <cstring>

#include "emulator/ppu/CgramHooks.h"
#include "emulator/ppu/CgramRules.h"
#include "emulator/ppu/CgramStore.h"
#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

constexpr int kCgramBytes = 512;

void storeByte(KPPU& k, int address, uint8_t byte) {
    uint16_t& entry = k.aCgram[(address >> 1) & 0xFF];
    entry = static_cast<uint16_t>(address & 1 ? (entry & 0x00FF) | byte << 8 : (entry & 0xFF00) | byte);
}

// Refreshes the derived copies of entries first .. first + count - 1 (wrapping at 256).
void refresh(KPPU& k, int first, int count) {
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) & 0xFF;
        k.aCgramMath[i] = k.aCgram[i] & 0x7FFF;
        k.aCgramNoMath[i] = k.aCgram[i] | 0x8000;
    }
}

// Bytes from `address` on, wrapping at byte 512; the derived copies of every touched entry follow.
void storeBytes(KPPU& k, int address, const uint8_t* bytes, int count) {
    for (int n = 0; n < count; ++n) storeByte(k, (address + n) & (kCgramBytes - 1), bytes[n]);
    if (count > 0) {
        const int start = address & (kCgramBytes - 1);
        refresh(k, start >> 1, std::min(((start + count - 1) >> 1) - (start >> 1) + 1, 256));
    }
}

} // namespace

namespace ppu {

void directWriteColours(KPPU& k, const uint16_t* colours, int count) {
    count = std::clamp(count, 0, 256);
    uint8_t bytes[kCgramBytes];
    for (int n = 0; n < count; ++n) {
        bytes[2 * n] = static_cast<uint8_t>(colours[n]);
        bytes[2 * n + 1] = static_cast<uint8_t>(colours[n] >> 8);
    }
    storeBytes(k, k.nCgramAddr, bytes, 2 * count);
    k.nBackdrop = static_cast<uint16_t>((k.aCgram[0] & 0x7FFF) | k.nBackdropFlag);
}

} // namespace ppu

void KPPU::writeCGRAMBlock(KPPU& k, const uint8_t* colours, int count) {
    renderPending(k);
    count = std::clamp(count, 0, kCgramBytes);
    ppu::BlockWork work(k, colours, count);
    switch (ppu::applyTitleRules(work)) {
    case ppu::BlockOutcome::Dropped:
        return;
    case ppu::BlockOutcome::Written:
        break;
    case ppu::BlockOutcome::Store: {
        if (dimsCgramOnPattern()) {
            // The block store never sees a single high byte; these titles' hook must see each one.
            for (int n = 0; n < count; ++n) writeCGRAMData(k, work.stored()[n]);
            break;
        }
        const int address = k.nCgramAddr & (kCgramBytes - 1);
        storeBytes(k, address, work.stored(), count);
        k.nCgramAddr = static_cast<uint16_t>(address + count);
        break;
    }
    }
    k.nCgramAddr &= kCgramBytes - 1;
    k.nBackdrop = static_cast<uint16_t>((k.aCgram[0] & 0x7FFF) | k.nBackdropFlag);
}

} // namespace KMRD
