// The picture unit's bus page: $2100-$21FF (registers, ports, the sound-CPU ports and the work-RAM
// port) through one jump table per direction; every write leaves its byte in the register shadow.
#include <array>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/ppu/CgramHooks.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD {

void (*dimCgramOnPattern)(KPPU& k) = nullptr;

namespace {

using WriteFn = void (*)(KPPU& k, System& sys, uint32_t address, uint32_t value);
using ReadFn = uint8_t (*)(KPPU& k, System& sys, uint32_t address);

// Masks the work-RAM port address to 17 bits, a 128 KiB range, so 0x1FFFF plus one wraps to 0.
constexpr uint32_t kWorkRamPortMask = 0x1FFFF;

// Sets the interrupt hold-off only when nNmiHoldOff is nonzero; otherwise the current hold-off is
// left as it is.
void holdNmi(System& sys) {
    if (nNmiHoldOff != 0) sys.interruptHoldOff = static_cast<int32_t>(nNmiHoldOff);
}

// Every slot starts as a do-nothing writer, so an address with no entry has no effect beyond the
// shadow byte that writeIO stores.
constexpr std::array<WriteFn, 256> makeWrites() {
    std::array<WriteFn, 256> t{};
    t.fill([](KPPU&, System&, uint32_t, uint32_t) {});
    t[0x00] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeINIDISP(k, v); };
    t[0x01] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setObjectSelect(k, v); };
    t[0x02] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeOAMAddressLow(k.sprites, v); };
    t[0x03] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeOAMAddressHigh(k.sprites, v); };
    t[0x04] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeOAMData(k, v); };
    t[0x05] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setBGMode(k, v); };
    t[0x06] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMosaic(k, v); };
    for (int a = 0x07; a <= 0x0A; ++a)
        t[a] = [](KPPU& k, System&, uint32_t address, uint32_t v) { KPPU::setScreenBase(k, int(address & 0xFF) - 7, v); };
    t[0x0B] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setCharBase12(k, v); };
    t[0x0C] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setCharBase34(k, v); };
    // This covers a = $0D, $0F, $11 and $13: each odd address is a horizontal scroll and the even
    // one after it is the vertical scroll of the same layer, so $2111 gives (0x11 - 0x0D) / 2 = 2.
    for (int a = 0x0D; a <= 0x14; a += 2) {
        t[a] = [](KPPU& k, System&, uint32_t address, uint32_t v) { KPPU::writeBGHOFS(k, int((address & 0xFF) - 0x0D) / 2, v); };
        t[a + 1] = [](KPPU& k, System& sys, uint32_t address, uint32_t v) {
            // Only $2112, the BG3 vertical scroll, gets the title 4102 hook, and the hook runs
            // before the scroll is decoded.
            if ((address & 0xFF) == 0x12 && nTitleNumber == 4102) KPPU::title4102Blanking(k, sys, v);
            KPPU::writeBGVOFS(k, int((address & 0xFF) - 0x0E) / 2, v);
        };
    }
    t[0x15] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeVramControl(k, v); };
    t[0x16] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeVramAddressLow(k, v); };
    t[0x17] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeVramAddressHigh(k, v); };
    t[0x18] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeVramDataLow(k, v); };
    t[0x19] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeVramDataHigh(k, v); };
    t[0x1A] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMode7Select(k, v); };
    for (int a = 0x1B; a <= 0x1E; ++a)
        t[a] = [](KPPU& k, System& sys, uint32_t address, uint32_t v) {
            const int index = int(address & 0xFF) - 0x1B;
            // Only $211B and $211C (index 0 and 1) hold off the NMI; $211D and $211E do not.
            if (index < 2) holdNmi(sys);
            KPPU::writeMode7Matrix(k, index, v);
        };
    t[0x1F] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMode7CentreX(k, v); };
    t[0x20] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMode7CentreY(k, v); };
    // nCgramAddr counts bytes, so entry 0x10 becomes byte address 0x20.
    t[0x21] = [](KPPU& k, System&, uint32_t, uint32_t v) { k.nCgramAddr = static_cast<uint16_t>((v & 0xFF) * 2); };
    t[0x22] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::writeCGRAMData(k, v); };
    t[0x23] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowSelect(k, 0, v); };
    t[0x24] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowSelect(k, 1, v); };
    t[0x25] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowSelect(k, 2, KPPU::titleWindowSelect(k, v)); };
    t[0x26] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowEdge(k, 0, v); };
    t[0x27] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowEdge(k, 1, v); };
    for (int a = 0x28; a <= 0x29; ++a)
        t[a] = [](KPPU& k, System&, uint32_t address, uint32_t v) {
            // $2128 and $2129 map to edge index 2 and 3 (0x28 - 0x26 = 2). They are decoded only
            // when the byte differs from the stored edge, while $2126 and $2127 are always
            // decoded.
            const int index = int(address & 0xFF) - 0x26;
            if (k.aWindowEdge[index] != (v & 0xFF)) KPPU::setWindowEdge(k, index, v);
        };
    t[0x2A] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowLogic(k, 0, v); };
    t[0x2B] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setWindowLogic(k, 1, v); };
    t[0x2C] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMainLayers(k, v); };
    t[0x2D] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setSubLayers(k, v); };
    t[0x2E] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setMainWindowLayers(k, v); };
    t[0x2F] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setSubWindowLayers(k, v); };
    t[0x30] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setColourMathSelect(k, v); };
    t[0x31] = [](KPPU& k, System&, uint32_t, uint32_t v) {
        // While title 4102's blanking state is 2, $2131 and $2132 writes are not decoded, though
        // writeIO still shadows them.
        if (!(nTitleNumber == 4102 && g_title4102BlankingState == 2)) KPPU::setColourMathLayers(k, v);
    };
    t[0x32] = [](KPPU& k, System& sys, uint32_t, uint32_t v) {
        if (nTitleNumber == 4102 && g_title4102BlankingState == 2) return;
        KPPU::setCOLDATA(k, KPPU::titleFixedColourValue(k, sys, v));
    };
    // For title 4333, bit 2 of the $2133 value is cleared before it is decoded.
    t[0x33] = [](KPPU& k, System&, uint32_t, uint32_t v) { KPPU::setScreenInit(k, nTitleNumber == 4333 ? v & ~4u : v); };
    t[0x80] = [](KPPU&, System& sys, uint32_t, uint32_t v) {
        // The byte is stored first and the address is then post-incremented within 17 bits.
        sys.workRam[sys.workRamPortAddress & kWorkRamPortMask] = static_cast<uint8_t>(v);
        sys.workRamPortAddress = (sys.workRamPortAddress + 1) & kWorkRamPortMask;
    };
    t[0x81] = [](KPPU&, System& sys, uint32_t, uint32_t v) {
        // $2181 replaces bits 0-7, $2182 bits 8-15 and $2183 only bit 16. For example, 0x12345
        // with $2182 = 0xAB becomes 0x1AB45.
        sys.workRamPortAddress = (sys.workRamPortAddress & 0x1FF00) | (v & 0xFF);
    };
    t[0x82] = [](KPPU&, System& sys, uint32_t, uint32_t v) {
        sys.workRamPortAddress = (sys.workRamPortAddress & 0x100FF) | (v & 0xFF) << 8;
    };
    t[0x83] = [](KPPU&, System& sys, uint32_t, uint32_t v) {
        sys.workRamPortAddress = (sys.workRamPortAddress & 0xFFFF) | (v & 1) << 16;
    };
    return t;
}

uint8_t openBus(KPPU&, System& sys, uint32_t) { return sys.openBus; }
uint8_t ppu1OpenBus(KPPU& k, System&, uint32_t) { return k.nPpu1OpenBus; }

// The latched H or V counter: low byte first, then bit 8 under the upper open-bus bits.
uint8_t readCounter(KPPU& k, uint16_t counter, uint8_t& toggle) {
    // With the toggle at 0 this returns the low byte. With the toggle at 1 it returns counter bit
    // 8 in bit 0 under the upper seven bits of the last PPU2 open-bus byte. For counter 0x1A5, the
    // first read gives 0xA5 and the second gives (0xA5 & 0xFE) | 1 = 0xA5.
    const uint8_t byte = toggle ? static_cast<uint8_t>(((counter >> 8) & 1) | (k.nPpu2OpenBus & 0xFE))
                                : static_cast<uint8_t>(counter);
    toggle ^= 1;
    // Each counter read becomes the PPU2 open-bus byte, so the high half reuses the low half's
    // upper bits.
    k.nPpu2OpenBus = byte;
    return byte;
}

constexpr std::array<ReadFn, 256> makeReads() {
    std::array<ReadFn, 256> t{};
    t.fill(openBus);
    // These write-side addresses read back the PPU1 open-bus latch; every other unlisted address
    // returns the system open bus.
    for (int a : {0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x15, 0x16, 0x18, 0x19, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A})
        t[a] = ppu1OpenBus;
    t[0x1A] = [](KPPU& k, System&, uint32_t) -> uint8_t {
        // Titles 4307-4309 read 0xFF here instead of the PPU1 latch.
        return nTitleNumber >= 4307 && nTitleNumber <= 4309 ? 0xFF : k.nPpu1OpenBus;
    };
    for (int a = 0x34; a <= 0x36; ++a)
        t[a] = [](KPPU& k, System& sys, uint32_t address) -> uint8_t {
            holdNmi(sys);
            // $2134-$2136 return nMulResult bytes from low to high: $2134 shifts by 0 and $2136
            // shifts by 16.
            return static_cast<uint8_t>(static_cast<uint32_t>(k.nMulResult) >> (8 * ((address & 0xFF) - 0x34)));
        };
    t[0x37] = [](KPPU&, System& sys, uint32_t) -> uint8_t {
        // Counters latch only while ioPort bit 7 is set, and bit 6 records the latch; the read
        // itself always returns open bus.
        if (sys.ioPort & 0x80) {
            sys.latchCounters();
            sys.ioPort |= 0x40;
        }
        return sys.openBus;
    };
    t[0x38] = [](KPPU& k, System&, uint32_t) { return KPPU::readOAMData(k); };
    t[0x39] = [](KPPU& k, System&, uint32_t) { return KPPU::readVramData(k, 0); };
    t[0x3A] = [](KPPU& k, System&, uint32_t) { return KPPU::readVramData(k, 1); };
    t[0x3B] = [](KPPU& k, System&, uint32_t) { return KPPU::readCGRAMData(k); };
    t[0x3C] = [](KPPU& k, System& sys, uint32_t) { return readCounter(k, sys.latchedH, sys.latchToggleH); };
    t[0x3D] = [](KPPU& k, System& sys, uint32_t) { return readCounter(k, sys.latchedV, sys.latchToggleV); };
    t[0x3E] = [](KPPU& k, System& sys, uint32_t) -> uint8_t {
        uint8_t status = 0x01;
        // Bit 6 is set once the range-over line lies before the current line, and bit 7 likewise
        // for the time-over line. Bit 0 is always set.
        if (k.sprites.nRangeOverLine < sys.currentLine) status |= 0x40;
        if (k.sprites.nTimeOverLine < sys.currentLine) status |= 0x80;
        return status;
    };
    t[0x3F] = [](KPPU& k, System& sys, uint32_t) -> uint8_t {
        // Bit 5 is kept from the PPU2 open bus, and bits 0-1 are always set.
        uint8_t status = static_cast<uint8_t>((k.nPpu2OpenBus & 0x20) | 0x03);
        if (System::s_palFlag) status |= 0x10;
        if (sys.fieldParity) status |= 0x80;
        if (sys.counterLatched) status |= 0x40;
        // Reading $213F clears the latch flag and both toggles, so the next $213C or $213D read
        // starts with the low byte.
        sys.counterLatched = 0;
        sys.latchToggleH = sys.latchToggleV = 0;
        return status;
    };
    t[0x80] = [](KPPU&, System& sys, uint32_t) -> uint8_t {
        const uint8_t byte = sys.workRam[sys.workRamPortAddress & kWorkRamPortMask];
        sys.workRamPortAddress = (sys.workRamPortAddress + 1) & kWorkRamPortMask;
        return byte;
    };
    // $21C2 and $21C3 answer fixed bytes only when cartridgeKind is 2.
    t[0xC2] = [](KPPU&, System& sys, uint32_t) -> uint8_t { return sys.cartridgeKind == 2 ? 0x20 : sys.openBus; };
    t[0xC3] = [](KPPU&, System& sys, uint32_t) -> uint8_t { return sys.cartridgeKind == 2 ? 0x00 : sys.openBus; };
    return t;
}

bool isCoprocessorRegister(uint32_t address) {
    // $3000-$32FF goes to the coprocessor only when the graphics coprocessor is fitted.
    return bGraphicsCoprocessorFitted && address >= 0x3000 && address < 0x3300;
}

// Both jump tables are built at compile time.
constexpr std::array<WriteFn, 256> kWrites = makeWrites();
constexpr std::array<ReadFn, 256> kReads = makeReads();

} // namespace

uint32_t KPPU::writeIO(KPPU& k, uint32_t address, uint32_t value) {
    address &= 0xFFFF;
    value &= 0xFF;
    // Addresses below $2100, and a unit with no owning system, ignore the write; the function
    // returns 0 on every path.
    if (address < 0x2100 || !k.pSystem) return 0;
    System& sys = *k.pSystem;
    // $2140-$217F repeat the four sound ports every four addresses, so $2145 lands in sound-CPU
    // RAM at 0xF5. These writes return before the shadow is updated.
    if (address >= 0x2140 && address < 0x2180) {
        sys.audio.cpu.ram[0xF4 + (address & 3)] = static_cast<uint8_t>(value);
        return 0;
    }
    if (address < 0x2200) kWrites[address & 0xFF](k, sys, address, value);
    else if (isCoprocessorRegister(address)) g_rzp.writeRegister(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
    // The shadow is indexed by address & 0x7FFF, and it also records addresses $2200 and up that
    // no decoder took.
    sys.ioShadow[address & 0x7FFF] = static_cast<uint8_t>(value);
    return 0;
}

uint16_t KPPU::readIO(KPPU& k, uint32_t address) {
    address &= 0xFFFF;
    // With no owning system the read gives 0. Reads never consult the shadow.
    if (!k.pSystem) return 0;
    System& sys = *k.pSystem;
    if (address < 0x2100) return sys.openBus;
    // Reads of $2140-$217F return the sound CPU's output ports instead of the RAM bytes that
    // writes fill.
    if (address >= 0x2140 && address < 0x2180) return sys.audio.cpu.outPorts[address & 3];
    if (address < 0x2200) return kReads[address & 0xFF](k, sys, address);
    if (isCoprocessorRegister(address)) return g_rzp.readRegister(static_cast<uint16_t>(address));
    return sys.openBus;
}

} // namespace KMRD
