// HDMA: the table entry fetch at frame start and after each entry, and one channel's step on one
// line. The data pointer is resolved once per entry and advanced in host memory; it is dropped at
// every 2 KiB boundary (the smallest block a page maps) and resolved again there.
#include "emulator/ppu/Dma.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

using dma::kByteCost;
using dma::kPatterns;

constexpr uint16_t kResolveBoundary = 0x7FF;

// The window mask titles 4265-4267 keep between lines 0 and 63.
uint8_t nKeepTMW = 0;

bool isTitle41666769() { return nTitleNumber == 4166 || nTitleNumber == 4167 || nTitleNumber == 4169; }

// Titles 4166-4169 keep some HDMA tables in bank $01 while the channel names $7E.
uint8_t countBank(uint8_t bank, uint16_t table) {
    if (bank != 0x7E) return bank;
    if (isTitle41666769() && (table == 0x83E1 || table == 0x83E3 || table == 0x83E5)) return 0x01;
    if (nTitleNumber == 4168 && (table == 0x83EF || table == 0x83F1 || table == 0x83F3)) return 0x01;
    return bank;
}

uint8_t sourceBank(uint8_t bank, uint16_t oldTable, uint16_t newTable) {
    if (bank != 0x7E) return bank;
    if (isTitle41666769() && (oldTable == 0x83E1 || oldTable == 0x83E3 || newTable == 0x83E6)) return 0x01;
    if (nTitleNumber == 4168 && (oldTable == 0x83F1 || oldTable == 0x83F3 || newTable == 0x83F0)) return 0x01;
    return bank;
}

uint16_t& addressInUse(System::DmaChannel& ch) {
    return ch.addressInUse == System::kHdmaIndirectAddress ? ch.indirectAddress : ch.tableAddress;
}

// The entry at tableAddress, without the per-entry charge.
int fetchEntry(System& sys, System::DmaChannel& ch) {
    const uint8_t bank = uint8_t(ch.aBank);
    const uint16_t oldTable = ch.tableAddress;
    const uint8_t count = sys.read8(countBank(bank, oldTable), oldTable);
    if (count == 0x80) {
        ch.lineCounter = 0x80;
        ch.repeat = 0;
        if (bDmaEndOn0x80) return 0;
    } else {
        ch.transferPending = 0;
        ch.source = nullptr;
        ch.lineCounter = count & 0x7F;
        ch.repeat = count & 0x80;
        if (ch.lineCounter == 0) {
            ch.lineCounter = 0x80;
            ch.tableAddress = uint16_t(ch.tableAddress + 1);
            return 0;
        }
    }
    if (ch.bAddress == 0x18) return 0;  // HDMA never writes VRAM
    ch.tableAddress = uint16_t(ch.tableAddress + 1);
    ch.transferPending = 1;
    if (ch.indirect) {
        sys.cycles += 4 * kByteCost;
        const uint8_t low = sys.read8(bank, ch.tableAddress);
        const uint8_t high = sys.read8(bank, uint16_t(ch.tableAddress + 1));
        ch.indirectAddress = uint16_t(low | high << 8);
        ch.tableAddress = uint16_t(ch.tableAddress + 2);
        ch.byteCount = ch.indirectAddress;
        ch.addressInUse = System::kHdmaIndirectAddress;
        ch.source = sys.hostPointer(uint8_t(ch.indirectBank), ch.indirectAddress);
    } else {
        ch.addressInUse = System::kHdmaTableAddress;
        ch.source = sys.hostPointer(sourceBank(bank, oldTable, ch.tableAddress), ch.tableAddress);
    }
    return 1;
}

// The data pointer at the address in use; titles 4268-4270 read bank $00 at $8000 where it has none.
const uint8_t* resolveSource(System& sys, System::DmaChannel& ch) {
    const uint8_t bank = ch.addressInUse == System::kHdmaIndirectAddress ? uint8_t(ch.indirectBank) : uint8_t(ch.aBank);
    const uint8_t* source = sys.hostPointer(bank, addressInUse(ch));
    if (!source && bDmaNullSourceFallback) source = sys.hostPointer(0x00, 0x8000);
    return source;
}

// Titles 4265-4267: the window opened on line 0 and closed on line 63 of one screen is replaced by
// a switched-off window layer mask.
void titleWindowCase(System& sys, const System::DmaChannel& ch, uint8_t data[4]) {
    if (nTitleNumber < 4265 || nTitleNumber > 4267 || (ch.pattern & 7) != 1 || ch.bAddress != 0x26) return;
    if (sys.currentLine != 0 && sys.currentLine != 63) return;
    const uint8_t* r = sys.ioShadow;
    if (r[0x2123] != 0xEA || r[0x2124] != 0x00 || r[0x2125] != 0xAA || r[0x212A] != 0x04 || r[0x212B] != 0x09 ||
        (r[0x212C] & 0xFB) != 0x13 || (r[0x212D] & 0xFB) != 0x13 || (r[0x212E] & 0xFE) != 0x10 || r[0x212F] != 0x02 ||
        (r[0x2130] & 0xD3) != 0x42 || (r[0x2131] & 0xEF) != 0x43)
        return;
    if (sys.currentLine == 0 && data[0] == 0x00 && data[1] == 0xFF) {
        nKeepTMW = r[0x212E];
        KPPU::writeIO(sys.ppu, 0x212E, 0x10);
    } else if (sys.currentLine == 63 && data[0] == 0xFF && data[1] == 0x00) {
        KPPU::writeIO(sys.ppu, 0x212E, nKeepTMW);
    } else {
        return;
    }
    data[0] = 0xFF;
    data[1] = 0x00;
}

// Title 4262: a colour-maths select written on line 128 over its known palette drops the
// sprite bit of the maths layers.
void titleColourMathCase(System& sys, const System::DmaChannel& ch, uint8_t value) {
    if (nTitleNumber != 4262 || (ch.pattern & 7) != 0 || ch.bAddress != 0x30) return;
    if (sys.currentLine != 128 || value != 0x42 || !dma::g_cgData.present) return;
    for (int i = 0; i < 80; ++i)
        if (sys.ppu.aCgram[32 + i] != dma::g_cgData.words[i]) return;
    KPPU::writeIO(sys.ppu, 0x2131, sys.ppu.nMathReg & 0xBF);
}

}  // namespace

int System::fetchHDMAEntry(DmaChannel& channel) {
    cycles += kByteCost;
    if (channel.lineCounter) return 1;
    return fetchEntry(*this, channel);
}

int System::doHDMA_(int channelNumber) {
    DmaChannel& ch = dmaChannels[channelNumber & 7];
    if (ch.transferPending) {
        if (!ch.source) {
            ch.addressInUse = ch.indirect ? kHdmaIndirectAddress : kHdmaTableAddress;
            ch.source = resolveSource(*this, ch);
            if (!ch.source) return 0;
        }
        const dma::Pattern& pattern = kPatterns[ch.pattern & 7];
        uint16_t& address = addressInUse(ch);
        uint8_t data[4] = {};
        for (int i = 0; i < pattern.size; ++i) {
            if (!ch.source && !(ch.source = resolveSource(*this, ch))) return 0;
            data[i] = *ch.source++;
            address = uint16_t(address + 1);
            if ((address & kResolveBoundary) == 0) ch.source = nullptr;
        }
        titleWindowCase(*this, ch, data);
        for (int i = 0; i < pattern.size; ++i)
            KPPU::writeIO(ppu, 0x2100 + uint8_t(ch.bAddress + pattern.offsets[i]), data[i]);
        titleColourMathCase(*this, ch, data[0]);
        cycles += pattern.size * kByteCost;
    }
    ch.transferPending = ch.repeat;
    ch.lineCounter = uint8_t(ch.lineCounter - 1);
    cycles += kByteCost;
    if (ch.lineCounter) return 1;
    return fetchEntry(*this, ch);
}

}  // namespace KMRD
