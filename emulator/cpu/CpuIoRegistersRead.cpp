// Reads of the CPU I/O page: pad ports, status and result registers, the DMA channel registers and
// the cartridge bank registers. Unused addresses return the open-bus byte.

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

namespace {

// Yields null when no core instance exists, so every caller here checks the result before touching
// a pad.
KMRD_controller* controller() { return KMRDEmuCore::s_instance ? KMRDEmuCore::s_instance->controller : nullptr; }

// Copies the per-title hold count into interruptHoldOff unscaled; a zero count leaves any hold
// already pending untouched.
void holdInterrupts(System& sys) {
    const int32_t w = System::s_load.mathHoldCount;
    if (w != 0) sys.interruptHoldOff = w;
}

// Channel from bits 4-6 and register from the low nibble, e.g. $4325 reads channel 2's byteCount
// low byte; 16-bit fields split into low then high bytes, and $xB-$xF read 0 rather than open bus.
uint8_t readDmaChannel(const System::DmaChannel& ch, uint16_t address) {
    switch (address & 0xF) {
        case 0x0: return ch.control;
        case 0x1: return ch.bAddress;
        case 0x2: return uint8_t(ch.aAddress);
        case 0x3: return uint8_t(ch.aAddress >> 8);
        case 0x4: return uint8_t(ch.aBank);
        case 0x5: return uint8_t(ch.byteCount);
        case 0x6: return uint8_t(ch.byteCount >> 8);
        case 0x7: return uint8_t(ch.indirectBank);
        case 0x8: return uint8_t(ch.tableAddress);
        case 0x9: return uint8_t(ch.tableAddress >> 8);
        case 0xA: return ch.lineCounter;
        default: return 0;  // $43xB-$43xF
    }
}

// Reads 0 with no controller attached.
uint8_t readAutoPort(int pad, bool high) {
    KMRD_controller* c = controller();
    if (!c) return 0;
    return high ? c->readAutoPortHigh(pad) : c->readAutoPortLow(pad);
}

}  // namespace

uint8_t readJoypad1Low() { return readAutoPort(0, false); }

uint8_t System::readJoy1H() { return readAutoPort(0, true); }

uint8_t System::read8CPU(uint16_t address) {
    // The channel range is tested first; everything else below $4200 costs one internal cycle, and
    // only $4016/$4017 reach the pad, the rest giving open bus.
    if (address >= 0x4300 && address <= 0x437F) return readDmaChannel(dmaChannels[(address >> 4) & 7], address);
    if (address < 0x4200) {
        cycles += internalCycle;
        KMRD_controller* pad = controller();
        if (address == 0x4016 && pad) return pad->readSerial4016();
        if (address == 0x4017 && pad) return pad->readSerial4017();
        return openBus;
    }
    switch (address) {
        case 0x4210: {
            // Bits 4-6 come from open bus and bit 7 from the vblank flag, which the read clears,
            // so an immediate second read shows bit 7 clear.
            const uint8_t value = uint8_t((openBus & 0x70) | versionBytes[2] | (vblankFlag ? 0x80 : 0));
            vblankFlag = 0;
            return value;
        }
        case 0x4211: {
            // Bit 7 reports either irqSources bit 5 or 6; the read acknowledges both along with
            // interruptFlags bit 6.
            const uint8_t value = uint8_t(((irqSources & 0x60) ? 0x80 : 0) | (cycles >= s_hblankPosition ? 0x40 : 0) |
                                          (openBus & 0x3F));
            irqSources &= uint8_t(~0x60);
            interruptFlags &= uint8_t(~0x40);
            return value;
        }
        case 0x4212: {
            // Vertical blank as the frame runner opens it: from the count the frame latched.
            const int32_t visible = KPPU::frameVisibleLines(ppu);
            uint8_t value = uint8_t(openBus & 0x3E);
            if (cycles >= s_hblankPosition) value |= 0x40;
            // Bit 0 is set only for lines visible+1 through visible+s_autoJoypadLineOffset, inside
            // the range where bit 7 is set.
            if (currentLine > visible) {
                value |= 0x80;
                if (currentLine <= visible + s_autoJoypadLineOffset) value |= 0x01;
            }
            return value;
        }
        case 0x4213: return ioPort;
        // Each of the four result bytes restarts the interrupt hold on read.
        case 0x4214: holdInterrupts(*this); return uint8_t(quotient);
        case 0x4215: holdInterrupts(*this); return uint8_t(quotient >> 8);
        case 0x4216: holdInterrupts(*this); return uint8_t(productOrRemainder);
        case 0x4217: holdInterrupts(*this); return uint8_t(productOrRemainder >> 8);
        case 0x4218: return readJoypad1Low();
        case 0x4219: return readJoy1H();
        // Port 2 reads 0 without a controller; pads 2 and 3 go through readAutoPort's own null
        // check.
        case 0x421A: return controller() ? readPort2Low() : 0;
        case 0x421B: return controller() ? readPort2High() : 0;
        case 0x421C: return readAutoPort(2, false);
        case 0x421D: return readAutoPort(2, true);
        case 0x421E: return readAutoPort(3, false);
        case 0x421F: return readAutoPort(3, true);
        case 0x4800: return bankRegisters[0];
        case 0x4801: return bankRegisters[1];
        // $4804-$4807 select bankRegisters[2..5]; $4802 and $4803 fall through to open bus.
        case 0x4804:
        case 0x4805:
        case 0x4806:
        case 0x4807: return bankRegisters[2 + (address - 0x4804)];
        default: return openBus;
    }
}

}  // namespace KMRD
