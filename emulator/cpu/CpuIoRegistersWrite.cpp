// Writes of the CPU I/O page ($4000-$5FFF): pad ports, interrupt enables, timers, the multiplier and
// divider, DMA start, HDMA enable, fast ROM, the DMA channel registers and the cartridge bank
// registers. Every write except the channel registers also lands in the I/O shadow.

#include <algorithm>
#include <iterator>

#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

namespace {

KMRD_controller* attachedController() { return KMRDEmuCore::s_instance ? KMRDEmuCore::s_instance->controller : nullptr; }

void holdInterrupts(System& sys, int32_t factor) {
    const int32_t w = System::s_load.mathHoldCount;
    if (w != 0) sys.interruptHoldOff = factor * w;
}

// Latches the H and V counters as the $2137 read does.
// Access time of the ROM halves that $420D speeds up: banks $80-$BF at $8000-$FFFF, banks $C0-$FF.
void rewriteFastRom(System& sys, uint8_t fast) {
    const int16_t time = fast ? kAccessFast : kAccessSlow;
    for (uint32_t bank = 0x80; bank < 0xC0; ++bank)
        for (uint32_t page = 8; page < 16; ++page) sys.pages.accessTime[bank * 16 + page] = time;
    for (uint32_t index = 0xC00; index < 0x1000; ++index) sys.pages.accessTime[index] = time;
    sys.pages.fastRom = fast;
}

// Fills `pageCount` read entries of `banks` banks (pages firstPage..15 of each) with consecutive
// 4 KiB blocks of the ROM image from `start`, wrapping at the image end.
void mapRomWindow(System& sys, uint32_t firstBank, uint32_t bankCount, uint32_t firstPage, uint32_t start) {
    const uint32_t size = sys.romSize;
    if (!sys.romImage || size < 0x1000) return;
    uint32_t k = 0;
    for (uint32_t bank = firstBank; bank < firstBank + bankCount; ++bank) {
        for (uint32_t page = firstPage; page < 16; ++page, ++k) {
            uint32_t offset = uint32_t((uint64_t(start) + uint64_t(k) * 0x1000u) % size);
            if (offset + 0x1000u > size) offset = size - 0x1000u;  // only for images of odd sizes
            sys.pages.read[bank * 16 + page] = hostEntry(sys.romImage + offset);
        }
    }
}

// $4804-$4807: a low window of 32 banks x 32 KiB and a high window of 16 banks x 64 KiB.
void remapBankRegister(System& sys, int which, uint8_t value) {
    static constexpr uint32_t kLowBank[4] = {0x00, 0x20, 0x80, 0xA0};
    static constexpr uint32_t kLowDefault[4] = {0, 1, 0, 1};  // MiB, when bit 7 is clear
    static constexpr uint32_t kHighBank[4] = {0xC0, 0xD0, 0xE0, 0xF0};
    constexpr uint32_t kMiB = 1u << 20;
    const uint32_t block = uint32_t(value & 0x0F) * kMiB;
    mapRomWindow(sys, kLowBank[which], 32, 8, (value & 0x80) ? block : kLowDefault[which] * kMiB);
    mapRomWindow(sys, kHighBank[which], 16, 0, block);
}

// Titles 4167 and 4168 rewrite a few channel-7 bytes written from known places in their code.
struct Channel7Rule {
    uint16_t title;
    uint32_t p1, p2, p3, p4;
    uint8_t compare;
};
constexpr Channel7Rule kChannel7Rules[] = {
    {4167, 0x0091E2, 0x0091E9, 0x0091F0, 0x0091F2, 0xDF},
    {4168, 0x0091E7, 0x0091EE, 0x0091F5, 0x0091F7, 0xED},
};

uint8_t applyChannel7Rule(System& sys, const Channel7Rule& rule, uint8_t& latch, uint8_t value) {
    const System::DmaChannel& ch = sys.dmaChannels[7];
    const uint32_t p = sys.programCounter & 0xFFFFFF;
    if (latch == 0) {
        if (p == rule.p1 && value == 0x40 && (ch.aAddress & 0xFF) == rule.compare) value = rule.compare;
        if (p == rule.p2 && value == 0xDB && (ch.aAddress >> 8) == 0x83) value = 0x83;
        if (p == rule.p3 && value == 0x7E && (ch.aBank & 0xFF) == 0x01) value = 0x01;
        if (p == rule.p4 && value == 0x7E && (ch.indirectBank & 0xFF) == 0x01) {
            value = 0x01;
            latch = 1;
        }
    }
    if (ch.aAddress == 0xDB40 && (ch.aBank & 0xFF) == 0x7E && (ch.indirectBank & 0xFF) == 0x7E) latch = 0;
    return value;
}

void writeDmaChannel(System& sys, uint16_t address, uint8_t value) {
    System::DmaChannel& ch = sys.dmaChannels[(address >> 4) & 7];
    const auto resetPointer = [&ch] {
        if (ch.refreshSourceOnWrite) ch.source = nullptr;
    };
    switch (address & 0xF) {
        case 0x0:
            ch.pattern = value & 7;
            ch.toA = value & 0x80;
            ch.indirect = value & 0x40;
            ch.step = (value & 0x08) ? 0 : (value & 0x10) ? -1 : 1;
            ch.control = value;
            break;
        case 0x1: ch.bAddress = value; break;
        case 0x2: ch.aAddress = uint16_t((ch.aAddress & 0xFF00) | value); break;
        case 0x3: ch.aAddress = uint16_t((ch.aAddress & 0x00FF) | value << 8); break;
        case 0x4:
            ch.aBank = value;
            resetPointer();
            break;
        case 0x5:
            ch.indirectAddress = uint16_t((ch.indirectAddress & 0xFF00) | value);
            ch.byteCount = uint16_t((ch.byteCount & 0xFF00) | value);
            resetPointer();
            break;
        case 0x6:
            ch.indirectAddress = uint16_t((ch.indirectAddress & 0x00FF) | value << 8);
            ch.byteCount = uint16_t((ch.byteCount & 0x00FF) | value << 8);
            resetPointer();
            break;
        case 0x7:
            ch.indirectBank = value;
            resetPointer();
            break;
        case 0x8:
            ch.tableAddress = uint16_t((ch.tableAddress & 0xFF00) | value);
            resetPointer();
            break;
        case 0x9:
            ch.tableAddress = uint16_t((ch.tableAddress & 0x00FF) | value << 8);
            resetPointer();
            break;
        case 0xA:
            ch.lineCounter = value & 0x7F;
            ch.repeat = value & 0x80;
            break;
        default: break;  // $43xB-$43xF
    }
}

void writeInterruptEnable(System& sys, uint8_t value) {
    const uint16_t title = System::s_load.titleNumber;
    if ((title == 4351 || title == 4352) && (value & 0xB0) == 0xA0 && sys.vTimer == 0 &&
        (sys.hTimer == 0 || sys.hTimer == 0x20)) {
        sys.hTimer = uint16_t((sys.hTimer & 0xFF00) | 0x20);
        value |= 0x10;
        sys.updateIrqPosition();
        sys.replanEvents();
    }
    sys.last4200 = value;
    if (KMRD_controller* pad = attachedController()) pad->write4200(value);
    const uint8_t wasNmiEnabled = sys.nmiEnable;
    sys.nmiEnable = (value >> 7) & 1;
    sys.vTimerIrqEnable = (value >> 5) & 1;
    sys.hTimerIrqEnable = (value >> 4) & 1;
    sys.autoJoypadEnable = value & 1;
    // NMI switched on during the first lines of vblank, before $4210 was read: raised at once. The
    // vblank is the frame's own, from the count it latched.
    const int32_t visible = KPPU::frameVisibleLines(sys.ppu);
    if (!wasNmiEnabled && sys.nmiEnable && sys.currentLine > visible && sys.currentLine <= visible + 15 &&
        sys.vblankFlag && !(sys.irqSources & 0x80)) {
        sys.irqSources |= 0x80;
        sys.nmiDelay = 4;
        sys.interruptFlags |= 0x80;
    }
    if (title != 4229 || sys.frameDone) sys.replanEvents();
    sys.ioShadow[0x4200] = value;
}

void writeVTimer(System& sys, uint16_t newValue) {
    const int32_t lines = System::s_linesPerFrame;
    const int32_t oldLine = sys.irqLine;
    sys.irqLine = (sys.irqLine - int32_t(sys.vTimer) + int32_t(newValue) + lines) % lines;
    sys.vTimer = newValue;
    if (sys.irqLine != oldLine) sys.replanEvents();
}

// A general transfer on a channel whose HDMA is enabled ($420C bit set) moves nothing: no byte reaches
// the B bus, the channel's registers ($43x2-$43x6) stay as they are and no time is charged, so the
// frame's HDMA table runs on undisturbed. The other channels of the same write run as usual.
// The trade-off: the rule holds also once the channel's table has ended and in vertical blank, where
// moving the bytes could no longer disturb the table, because programs that leave the bit set expect
// nothing moved there too; a program that wants the bytes moved clears the bit first.
void startGeneralDma(System& sys, uint8_t channels) {
    channels = uint8_t(channels & ~sys.hdmaEnable);
    if (channels == 0) return;
    for (int n = 0; n < 8; ++n) {
        if (!(channels & (1 << n))) continue;
        // Title 4264's channel 1 moves only in forced blank or once the frame is done; decided at its
        // turn, so a channel-0 transfer that switched forced blank counts.
        if (n == 1 && System::s_load.titleNumber == 4264 && !sys.frameDone && !sys.ppu.bForcedBlank) continue;
        sys.cycles = std::min(sys.cycles, kCycleCeiling);
        sys.doMDMA_(n);
    }
    sys.cycles = std::min(sys.cycles, kCycleCeiling) + 3 * CPU::internalCycle;
}

}  // namespace

void System::write8CPU(uint16_t address, uint8_t value) {
    if (address >= 0x4300 && address <= 0x437F) {
        if (address >= 0x4370) {
            // Each title owns one latch; the first program start leaves it clear.
            static uint8_t tessun_hda[2];
            for (size_t i = 0; i < std::size(kChannel7Rules); ++i)
                if (kChannel7Rules[i].title == s_load.titleNumber)
                    value = applyChannel7Rule(*this, kChannel7Rules[i], tessun_hda[i], value);
        }
        writeDmaChannel(*this, address, value);
        return;
    }
    switch (address) {
        case 0x4016:
            last4016 = value;
            cycles += internalCycle;
            if (KMRD_controller* pad = attachedController()) pad->write4016(value);
            break;
        case 0x4017:
            cycles += internalCycle;
            if (KMRD_controller* pad = attachedController()) pad->write4017(value);
            break;
        case 0x4200:
            writeInterruptEnable(*this, value);
            return;  // the shadow keeps the byte as changed by the per-title rule
        case 0x4201:
            last4201 = value;
            if (KMRD_controller* pad = attachedController()) pad->write4201(value);
            if (!(value & 0x80) && (ioPort & 0x80)) this->latchCounters();
            ioPort = value;
            break;
        case 0x4202:
            multiplicand = value;
            holdInterrupts(*this, 1);
            break;
        case 0x4203:
            multiplier = value;
            productOrRemainder = uint16_t(multiplicand * multiplier);
            holdInterrupts(*this, 2);
            break;
        case 0x4204:
            dividend = uint16_t((dividend & 0xFF00) | value);
            holdInterrupts(*this, 1);
            break;
        case 0x4205:
            dividend = uint16_t((dividend & 0x00FF) | value << 8);
            holdInterrupts(*this, 1);
            break;
        case 0x4206:
            divisor = value;
            if (value == 0) {
                quotient = 0xFFFF;
                productOrRemainder = dividend;
            } else {
                quotient = uint16_t(dividend / value);
                productOrRemainder = uint16_t(dividend % value);
            }
            holdInterrupts(*this, 2);
            break;
        case 0x4207:
            hTimer = uint16_t((hTimer & 0x100) | value);
            updateIrqPosition();
            replanEvents();
            break;
        case 0x4208:
            hTimer = uint16_t((hTimer & 0xFF) | (value & 1) << 8);
            updateIrqPosition();
            replanEvents();
            break;
        case 0x4209: writeVTimer(*this, uint16_t((vTimer & 0x100) | value)); break;
        case 0x420A: writeVTimer(*this, uint16_t((vTimer & 0xFF) | (value & 1) << 8)); break;
        case 0x420B: startGeneralDma(*this, value); break;
        case 0x420C:
            if (!dmaActive) {
                hdmaEnable = value;
                hdmaActiveMask = uint8_t(value & ~hdmaDoneMask);
            }
            break;
        case 0x420D:
            if (!s_load.acceleratorFitted && (value & 1) != pages.fastRom) rewriteFastRom(*this, value & 1);
            break;
        case 0x4210: vblankFlag = 0; break;
        case 0x4800: bankRegisters[0] = value; break;
        case 0x4801: bankRegisters[1] = value; break;
        case 0x4804:
        case 0x4805:
        case 0x4806:
        case 0x4807:
            bankRegisters[2 + (address - 0x4804)] = value;
            remapBankRegister(*this, address - 0x4804, value);
            break;
        default: break;
    }
    ioShadow[address & 0x7FFF] = value;
}

}  // namespace KMRD
