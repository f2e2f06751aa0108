// Page-kind paths of the bus and the battery-RAM write record. Host pages never come here: the
// inline fast paths of System.h serve them.

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// Matches only $2100-$21FF: $2118 gives true, $2218 and $2318 give false. The bank is not looked
// at.
bool isPictureUnitPort(uint16_t address) { return (address & 0xFF00) == 0x2100; }
// The range is inclusive and 2 KiB long, which matches the & 0x7FF indexing its callers use: $3000
// maps to index 0 and $37FF to index 0x7FF.
bool isAcceleratorIramAddress(uint16_t address) { return address >= 0x3000 && address <= 0x37FF; }

// Cartridge-RAM offset of a bus address for the RAM kinds; the caller masks it.
uint32_t cartridgeRamOffset(uintptr_t kind, uint8_t bank, uint16_t address) {
    // Callers check isCartridgeRamKind first, so the default branch only ever sees
    // kPageCartRam64K.
    switch (kind) {
        // For bank $71 and address $8123: 0x0123 + 0x71 * 0x8000 = 0x388123, before the caller's
        // mask.
        case kPageCartRam32K: return (address & 0x7FFFu) + bank * 0x8000u;
        // For bank $31 and address $6010: 0x10 + 1 * 0x2000 = 0x2010. Only the low four bank bits
        // choose the 8 KiB slot.
        case kPageCartRam8KAt6000: return (address & 0x7FFFu) - 0x6000u + (bank & 0xFu) * 0x2000u;
        // The low two bank bits pick one of four 64 KiB slices: bank $42 and address $1234 give
        // 0x21234.
        case kPageCartRam256KWindow: return address + (bank & 3u) * 0x10000u;
        case kPageCartRamFirst8K: return (address & 0x7FFFu) - 0x6000u;
        default: return address + (bank & 0xFu) * 0x10000u;  // kPageCartRam64K
    }
}

bool isCartridgeRamKind(uintptr_t kind) {
    return kind == kPageCartRam32K || kind == kPageCartRam8KAt6000 || kind == kPageCartRam256KWindow ||
           kind == kPageCartRamFirst8K || kind == kPageCartRam64K;
}

// Kinds whose writes are dropped while the cartridge has no RAM (kind 8 still stores at byte 0).
bool dropsWritesWithoutRam(uintptr_t kind) { return kind != kPageCartRam256KWindow; }

// Titles whose battery saves cover only part of the cartridge RAM record only those writes.
struct SramWriteFilter {
    // Unused slots stay 0, and markSramWritten skips any 0 slot, so they never match a title.
    uint16_t titles[4];
    bool recordsNothing;
    uint8_t firstBank, lastBank;
    // Applied before the range test, so mask 0x7FFF folds address $FC10 to $7C10.
    uint16_t addressMask;
    uint16_t firstAddress, lastAddress;
};

// Only the first filter that lists the loaded title is used. A title in no filter records every
// write.
constexpr SramWriteFilter kSramWriteFilters[] = {
    {{4252, 4253}, false, 0x40, 0xFF, 0xFFFF, 0x0000, 0x1FFD},
    {{4255, 4256}, false, 0x00, 0xFF, 0xFFFF, 0x7F00, 0xFFFF},
    {{4258, 4259, 4670, 4676}, false, 0x70, 0x7D, 0xFFFF, 0x0000, 0x7FFF},
    {{4667, 4674}, true, 0, 0, 0, 0, 0},
    {{4668, 4677}, false, 0x70, 0x70, 0xFFFF, 0x3912, 0x3A45},
    {{4669, 4675}, false, 0x70, 0x70, 0x7FFF, 0x7C00, 0x7E7B},
};

}  // namespace

// Absent devices and unmapped addresses return openBus and leave it unchanged. With the
// accelerator fitted, the picture page is split: $21xx goes to the picture unit, $23xx reads the
// accelerator registers, and the rest is open bus.
uint8_t System::readSpecial(uintptr_t kind, uint8_t bank, uint16_t address) {
    switch (kind) {
        case kPagePictureIo:
            if (s_load.acceleratorFitted) {
                if (isPictureUnitPort(address)) return uint8_t(KPPU::readIO(ppu, address));
                if ((address & 0xFF00) == 0x2300) return kx1.readRegister(address);
                return openBus;
            }
            return uint8_t(KPPU::readIO(ppu, address));
        case kPageCpuIo:
            return read8CPU(address);
        case kPageCommandCoprocessor:
            return g_commandCoprocessor.read(address);
        case kPageCoprocessor7F40:
            return coprocessor7F40.read8(address);
        case kPageAcceleratorIram:
            // Both the buffer pointer and the address range must pass before the read is served.
            if (acceleratorIram && isAcceleratorIramAddress(address)) return acceleratorIram[address & 0x7FF];
            return openBus;
        case kPageAcceleratorRamWindow:
            return kx1.cpuWindow ? kx1.cpuWindow[address & 0x1FFF] : openBus;
        default:
            // With cartridgeRamMask 0, every read folds to byte 0 of the buffer. Without a buffer,
            // the read is open bus.
            if (isCartridgeRamKind(kind) && cartridgeRam)
                return cartridgeRam[cartridgeRamOffset(kind, bank, address) & cartridgeRamMask];
            return openBus;
    }
}

// Mirrors readSpecial. Writes to absent devices are dropped silently, and only the RAM window and
// cartridge RAM report to markSramWritten.
void System::writeSpecial(uintptr_t kind, uint8_t bank, uint16_t address, uint8_t value) {
    switch (kind) {
        case kPagePictureIo:
            if (s_load.acceleratorFitted) {
                if (isPictureUnitPort(address))
                    KPPU::writeIO(ppu, address, value);
                else if ((address & 0xFF00) == 0x2200)
                    kx1.writeRegister(address, value);
                // With the accelerator fitted, writes to the rest of this page are dropped;
                // accelerator registers take writes at $22xx.
                return;
            }
            KPPU::writeIO(ppu, address, value);
            return;
        case kPageCpuIo:
            write8CPU(address, value);
            return;
        case kPageCommandCoprocessor:
            g_commandCoprocessor.write(address, value);
            return;
        case kPageCoprocessor7F40:
            coprocessor7F40.write8(address, value);
            return;
        case kPageAcceleratorIram:
            if (acceleratorIram && isAcceleratorIramAddress(address)) acceleratorIram[address & 0x7FF] = value;
            return;
        case kPageAcceleratorRamWindow:
            if (!kx1.cpuWindow) return;
            kx1.cpuWindow[address & 0x1FFF] = value;
            markSramWritten(bank, address, 1);
            return;
        default:
            if (!isCartridgeRamKind(kind) || !cartridgeRam) return;
            // A mask of 0 means a RAM size of 0 (parseCartridgeHeader). Every kind except the 256
            // KiB window drops such writes; the window stores at offset & 0, which is byte 0, and
            // still marks the write.
            if (cartridgeRamMask == 0 && dropsWritesWithoutRam(kind)) return;
            cartridgeRam[cartridgeRamOffset(kind, bank, address) & cartridgeRamMask] = value;
            markSramWritten(bank, address, 1);
            return;
    }
}

uint16_t System::read16Special(uintptr_t kind, uint32_t address24) {
    const uint8_t bank = uint8_t(address24 >> 16);
    const uint16_t address = uint16_t(address24);
    if (kind == kPageAcceleratorIram) {
        // Only the first address is tested against the I-RAM range.
        if (!acceleratorIram || !isAcceleratorIramAddress(address)) return uint16_t(openBus | openBus << 8);
        // At $37FF the high byte comes from index (0x3800 & 0x7FF) = 0, so a word that starts in
        // range is never refused.
        return uint16_t(acceleratorIram[address & 0x7FF] | acceleratorIram[(address + 1) & 0x7FF] << 8);
    }
    // The word never straddles a page here, so the second byte has the same kind.
    const uint8_t low = readSpecial(kind, bank, address);
    // The low byte is read in its own statement so that it is read before the high byte, because
    // the order in which the operands of | are evaluated is not fixed. An address of $FFFF wraps
    // to $0000 in the same bank.
    return uint16_t(low | readSpecial(kind, bank, uint16_t(address + 1)) << 8);
}

void System::write16Special(uintptr_t kind, uint32_t address24, uint16_t value) {
    const uint8_t bank = uint8_t(address24 >> 16);
    const uint16_t address = uint16_t(address24);
    if (isCartridgeRamKind(kind)) {
        if (!cartridgeRam) return;
        if (cartridgeRamMask == 0 && dropsWritesWithoutRam(kind)) return;
        cartridgeRam[cartridgeRamOffset(kind, bank, address) & cartridgeRamMask] = uint8_t(value);
        // Each byte's offset is computed separately, so the second byte follows the kind's own
        // mapping.
        cartridgeRam[cartridgeRamOffset(kind, bank, uint16_t(address + 1)) & cartridgeRamMask] = uint8_t(value >> 8);
        // A single record with count 2: the range bounds see only the first address.
        markSramWritten(bank, address, 2);
        return;
    }
    if (kind == kPageAcceleratorRamWindow) {
        if (!kx1.cpuWindow) return;
        kx1.cpuWindow[address & 0x1FFF] = uint8_t(value);
        kx1.cpuWindow[(address + 1) & 0x1FFF] = uint8_t(value >> 8);
        markSramWritten(bank, address, 2);
        return;
    }
    // I-RAM writes are never passed to markSramWritten.
    if (kind == kPageAcceleratorIram) {
        if (!acceleratorIram || !isAcceleratorIramAddress(address)) return;
        acceleratorIram[address & 0x7FF] = uint8_t(value);
        acceleratorIram[(address + 1) & 0x7FF] = uint8_t(value >> 8);
        return;
    }
    // I/O and open-bus kinds: two single-byte writes, low byte first, already charged.
    writeSpecial(kind, bank, address, uint8_t(value));
    writeSpecial(kind, bank, uint16_t(address + 1), uint8_t(value >> 8));
}

// For a listed title, the write is kept only when it passes the filter's bank and masked-address
// ranges; otherwise it returns before anything is recorded.
void System::markSramWritten(uint8_t bank, uint16_t address, uint16_t count) {
    const uint16_t title = s_load.titleNumber;
    for (const SramWriteFilter& filter : kSramWriteFilters) {
        bool listed = false;
        for (uint16_t t : filter.titles) listed |= (t != 0 && t == title);
        if (!listed) continue;
        if (filter.recordsNothing) return;
        // Example: with mask 0x7FFF and range $7C00-$7E7B, address $FC10 in bank $70 masks to
        // $7C10 and is recorded.
        const uint16_t masked = address & filter.addressMask;
        if (bank < filter.firstBank || bank > filter.lastBank) return;
        if (masked < filter.firstAddress || masked > filter.lastAddress) return;
        break;
    }
    sramWritten = 1;
    // The bounds use the unmasked address and ignore the bank.
    if (address < sramLowest) sramLowest = address;
    if (address > sramHighest) sramHighest = address;
    // Wraps at 65536 writes.
    sramWriteCount = uint16_t(sramWriteCount + count);
}

}  // namespace KMRD
