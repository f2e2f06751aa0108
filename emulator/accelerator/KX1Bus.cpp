// The page kinds of the accelerator's bus. Host pages never come here: the inline fast paths of
// KX1.h serve them. Nothing here charges time or changes the open-bus latch.

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

constexpr uint16_t kFirstRegister = 0x2200;
constexpr uint32_t kIramEnd = 0x800;  // page offsets from here on lie past I-RAM

// Kind 8: the 256 KiB view of BW-RAM in banks $40-$43, wrapped to its size.
uint32_t bwramIndex(const KX1& kx1, uint8_t bank, uint16_t address) {
    return ((uint32_t(bank & 3) << 16) | address) & kx1.bwramMask;
}

}  // namespace

uint8_t Cpu::readSpecial(KX1& kx1, uintptr_t kind, uint8_t bank, uint16_t address) {
    switch (kind) {
        case kPagePictureIo:
            return address >= kFirstRegister ? kx1.readRegister(address) : kx1.openBus;
        case kPageAcceleratorIram:
            return (address & 0xFFF) < kIramEnd ? kx1.iram[address & 0x7FF] : kx1.openBus;
        case kPageCartRam256KWindow:
            return kx1.bwram[bwramIndex(kx1, bank, address)];
        case kPageAcceleratorBitmap:
            return kx1.readBitmap(bank, address);
        case kPageAcceleratorRamWindow:
            return kx1.readBwramWindow(address);
        default:
            return kx1.openBus;
    }
}

void Cpu::writeSpecial(KX1& kx1, uintptr_t kind, uint8_t bank, uint16_t address, uint8_t value) {
    switch (kind) {
        case kPagePictureIo:
            if (address >= kFirstRegister) kx1.writeRegister(address, value);
            return;
        case kPageAcceleratorIram:
            if ((address & 0xFFF) < kIramEnd) kx1.iram[address & 0x7FF] = value;
            return;
        case kPageCartRam256KWindow:
            kx1.bwram[bwramIndex(kx1, bank, address)] = value;
            return;
        case kPageAcceleratorBitmap:
            kx1.writeBitmap(bank, address, value);
            return;
        case kPageAcceleratorRamWindow:
            kx1.writeBwramWindow(address, value);
            return;
        default:
            return;
    }
}

// The word lies inside one page (the callers split a word at offset $FFF), so both bytes share the
// first byte's kind; each kind decides on the first address alone.
uint16_t Cpu::read16Special(KX1& kx1, uintptr_t kind, uint32_t address24) {
    const uint8_t bank = uint8_t(address24 >> 16);
    const uint16_t address = uint16_t(address24);
    const uint16_t openBus = uint16_t(kx1.openBus | kx1.openBus << 8);
    switch (kind) {
        case kPagePictureIo:
            if (address < kFirstRegister) return openBus;
            break;
        case kPageAcceleratorIram: {
            const uint32_t offset = address & 0xFFF;
            if (offset >= kIramEnd) return openBus;
            // The byte after the last I-RAM byte lies past it: open bus, never I-RAM's first byte.
            const uint8_t high = offset + 1 < kIramEnd ? kx1.iram[offset + 1] : kx1.openBus;
            return uint16_t(kx1.iram[offset] | high << 8);
        }
        case kPageCartRam256KWindow:
            // Both bytes wrapped to BW-RAM: the last byte is followed by the first.
            return uint16_t(kx1.bwram[bwramIndex(kx1, bank, address)] |
                            kx1.bwram[bwramIndex(kx1, bank, uint16_t(address + 1))] << 8);
        case kPageAcceleratorBitmap:
        case kPageAcceleratorRamWindow:
            break;
        default:
            return openBus;
    }
    const uint8_t low = readSpecial(kx1, kind, bank, address);
    return uint16_t(low | readSpecial(kx1, kind, bank, uint16_t(address + 1)) << 8);
}

void Cpu::write16Special(KX1& kx1, uintptr_t kind, uint32_t address24, uint16_t value) {
    const uint8_t bank = uint8_t(address24 >> 16);
    const uint16_t address = uint16_t(address24);
    switch (kind) {
        case kPagePictureIo:
            if (address < kFirstRegister) return;
            break;
        case kPageAcceleratorIram: {
            const uint32_t offset = address & 0xFFF;
            if (offset >= kIramEnd) return;
            kx1.iram[offset] = uint8_t(value);
            if (offset + 1 < kIramEnd) kx1.iram[offset + 1] = uint8_t(value >> 8);
            return;
        }
        case kPageCartRam256KWindow:
            kx1.bwram[bwramIndex(kx1, bank, address)] = uint8_t(value);
            kx1.bwram[bwramIndex(kx1, bank, uint16_t(address + 1))] = uint8_t(value >> 8);
            return;
        case kPageAcceleratorBitmap:
        case kPageAcceleratorRamWindow:
            break;
        default:
            return;
    }
    writeSpecial(kx1, kind, bank, address, uint8_t(value));
    writeSpecial(kx1, kind, bank, uint16_t(address + 1), uint8_t(value >> 8));
}

}  // namespace KMRD
