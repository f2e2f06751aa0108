// The accelerator's DMA: the plain transfer through its own bus, started by the register writes of
// $2236 and $2237, and the arming of a character conversion, which the main CPU's next general DMA
// to the VRAM port carries out (emulator/ppu/CharacterConversion.cpp).

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

constexpr uint8_t kSourceKind = 0x03;      // dmaControl bits 0-1
constexpr uint8_t kSourceBwram = 1;
constexpr uint8_t kSourceIram = 2;
constexpr uint8_t kDestinationBwram = 0x04;
constexpr uint8_t kConversion = 0x20;
constexpr uint32_t kBwramBase = 0x400000;  // banks $40-$43
constexpr uint32_t kBwramSpan = 0x3FFFF;
constexpr uint32_t kIramSpan = 0x7FF;      // bank 0, $0000-$07FF
constexpr uint16_t kDestinationBank = 0x2237;

uint32_t sourceBase(const KX1& k) {
    switch (k.dmaControl & kSourceKind) {
        case kSourceBwram: return kBwramBase + (k.dmaSource & kBwramSpan);
        case kSourceIram: return k.dmaSource & kIramSpan;
        default: return k.dmaSource;
    }
}

uint32_t destinationBase(const KX1& k) {
    return (k.dmaControl & kDestinationBwram) ? kBwramBase + (k.dmaDest & kBwramSpan) : k.dmaDest & kIramSpan;
}

// The plain memory behind a page of the accelerator's bus: where the byte at address24 lies and how
// many bytes from it on the same page stay in that memory, or a null pointer for a page whose
// accesses do more (registers, windows, pixels, open bus).
struct Span {
    uint8_t* first;
    uint32_t bytes;
};

Span plainMemory(const KX1& k, uintptr_t entry, uint32_t address24) {
    const uint32_t offset = address24 & 0xFFF;
    if (isHostEntry(entry)) return {hostBlock(entry) + offset, 0x1000 - offset};
    if (entry == kPageAcceleratorIram && offset <= kIramSpan) return {k.iram + offset, kIramSpan + 1 - offset};
    if (entry == kPageCartRam256KWindow && k.bwramSize) {
        const uint32_t index = address24 & 0x3FFFF & k.bwramMask;
        const uint32_t toEnd = k.bwramSize - index;  // BW-RAM smaller than a page wraps inside it
        return {k.bwram + index, toEnd < 0x1000 - offset ? toEnd : 0x1000 - offset};
    }
    return {nullptr, 0};
}

}  // namespace

void KX1::startDma(uint16_t address) {
    // The transfer can write these registers itself (an I-RAM destination running on through bank 0
    // reaches $2236 and $2237): starting again there would recurse without end.
    if (dmaRunning) return;
    if (address == kDestinationBank) {
        runDma();
    } else if (dmaControl & kConversion) {
        charConvPending = 1;
        requestInterrupt(Kx1Request::CharacterConversion);
    } else if (!(dmaControl & kDestinationBwram)) {
        runDma();
    }
}

// Bases and count are taken once: bytes the transfer writes into its own registers change the next
// transfer, not this one. The sums are not wrapped, so a run past I-RAM's end reaches the pages
// after it (open bus, dropped writes, the register page) and one past BW-RAM the unmapped bank $44.
//
// A transfer of 2 KiB runs inside one register write, so runs of bytes whose source and destination
// pages are both plain memory are copied straight; the copy goes forward byte by byte, so an
// overlapping transfer repeats bytes exactly as the byte-by-byte bus path does. Every other byte
// goes through read8 and write8.
void KX1::runDma() {
    const uint32_t source = sourceBase(*this);
    const uint32_t destination = destinationBase(*this);
    const uint32_t count = dmaCount;
    dmaRunning = 1;
    for (uint32_t i = 0; i < count;) {
        const uint32_t from = (source + i) & 0xFFFFFF;
        const uint32_t to = (destination + i) & 0xFFFFFF;
        const Span read = plainMemory(*this, pages.read[from >> 12], from);
        const Span written = plainMemory(*this, pages.write[to >> 12], to);
        if (read.first && written.first) {
            uint32_t run = count - i;
            if (read.bytes < run) run = read.bytes;
            if (written.bytes < run) run = written.bytes;
            for (uint32_t j = 0; j < run; ++j) written.first[j] = read.first[j];
            i += run;
            continue;
        }
        Cpu::write8(*this, uint8_t(to >> 16), uint16_t(to), Cpu::read8(*this, uint8_t(from >> 16), uint16_t(from)));
        ++i;
    }
    dmaRunning = 0;
    requestInterrupt(Kx1Request::DmaFinished);
}

}  // namespace KMRD
