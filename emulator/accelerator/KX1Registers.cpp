// The register block $2200-$23FF shared by the main CPU and the accelerator: one table of writes and
// one of reads, each row an address range and its effect, used by writeRegister and readRegister.
// Addresses no row names are ignored on write and read as the accelerator's open bus. The main
// CPU's bus passes only writes of $2200-$22FF and reads of $2300-$23FF; the accelerator reaches
// every row.

#include <array>
#include <iterator>

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

constexpr uint8_t kHoldBits = 0x60;        // $2200 bits 5 and 6
constexpr uint8_t kIrqRequestBit = 0x80;   // $2200 bit 7
constexpr uint8_t kNmiRequestBit = 0x10;   // $2200 bit 4
constexpr uint8_t kMessage = 0x0F;
constexpr uint8_t kCpuIrqBits = 0xA0;      // cpuStatus/cpuIrqEnable bits 7 and 5
constexpr uint8_t kKx1StatusBits = 0xF0;
constexpr uint8_t kKeepDmaSetUp = 0x80;    // dmaControl bit 7 clear zeroes the transfer's registers
constexpr uint8_t kCancelConversion = 0x80;
constexpr uint8_t kClearMathResult = 0x02;

// Byte n of a wider register; writing byte 2 of a 32-bit address also clears byte 3.
template <class Field>
void setByte(Field& field, unsigned n, uint8_t value) {
    field = Field((field & ~(Field(0xFF) << (8 * n))) | Field(value) << (8 * n));
}
void setBankByte(uint32_t& address, uint8_t value) { address = (address & 0xFFFF) | uint32_t(value) << 16; }

// $2200: hold or release, then the two requests, then the message.
void writeControl(KX1& k, uint16_t, uint8_t v) {
    if (v & kHoldBits) {
        k.held = 1;
    } else if (k.held) {
        Cpu::reset(k);
        k.held = 0;
    }
    if (v & kIrqRequestBit) k.requestInterrupt(Kx1Request::IrqFromCpu);
    if (v & kNmiRequestBit) k.requestInterrupt(Kx1Request::NmiFromCpu);
    k.kx1Status = uint8_t((k.kx1Status & ~kMessage) | (v & kMessage));
}

// $2209: bits 7 and 5 are kept, the rest written; bit 7 can be set here, never cleared.
void writeCpuStatus(KX1& k, uint16_t, uint8_t v) {
    k.cpuStatus = uint8_t((k.cpuStatus & kCpuIrqBits) | (v & 0x5F));
    if (v & 0x80) k.cpuStatus |= 0x80;
}

// Bit 7 clear also ends an armed conversion.
void writeDmaControl(KX1& k, uint16_t, uint8_t v) {
    k.dmaControl = v;
    if (v & kKeepDmaSetUp) return;
    k.charConvPending = 0;
    k.charConvControl = 0;
    k.dmaSource = k.dmaDest = 0;
    k.dmaCount = 0;
}

void writeMathControl(KX1& k, uint16_t, uint8_t v) {
    if (v & kClearMathResult) {
        k.mathResult = 0;
        k.mathOverflow = 0;
    }
    k.mathControl = v & 3;
}

struct WriteRow {
    uint16_t first, last;
    void (*apply)(KX1& k, uint16_t address, uint8_t value);
};

// clang-format off
constexpr WriteRow kWrites[] = {
    {0x2200, 0x2200, writeControl},
    {0x2201, 0x2201, [](KX1& k, uint16_t, uint8_t v) { k.cpuIrqEnable = v & kCpuIrqBits; }},
    {0x2202, 0x2202, [](KX1& k, uint16_t, uint8_t v) { k.cpuStatus &= uint8_t(~(v & kCpuIrqBits)); }},
    {0x2203, 0x2208, [](KX1& k, uint16_t a, uint8_t v) { k.kx1Vectors[a - 0x2203] = v; }},
    {0x2209, 0x2209, writeCpuStatus},
    {0x220A, 0x220A, [](KX1& k, uint16_t, uint8_t v) { k.kx1IrqEnable = v & kKx1StatusBits; }},
    {0x220B, 0x220B, [](KX1& k, uint16_t, uint8_t v) { k.kx1Status &= uint8_t(~(v & kKx1StatusBits)); }},
    {0x220C, 0x220F, [](KX1& k, uint16_t a, uint8_t v) { k.cpuVectors[a - 0x220C] = v; }},
    {0x2210, 0x2210, [](KX1& k, uint16_t, uint8_t v) { k.timerControl = v & 0x83; }},
    {0x2212, 0x2212, [](KX1& k, uint16_t, uint8_t v) { setByte(k.hCount, 0, v); }},
    {0x2213, 0x2213, [](KX1& k, uint16_t, uint8_t v) { setByte(k.hCount, 1, v & 1); }},
    {0x2214, 0x2214, [](KX1& k, uint16_t, uint8_t v) { setByte(k.vCount, 0, v); }},
    {0x2215, 0x2215, [](KX1& k, uint16_t, uint8_t v) { setByte(k.vCount, 1, v & 1); }},
    {0x2220, 0x2223, [](KX1& k, uint16_t a, uint8_t v) { k.mapRomBlock(a - 0x2220u, v); }},
    {0x2224, 0x2224, [](KX1& k, uint16_t, uint8_t v) { k.setCpuWindowMap(v); }},
    {0x2225, 0x2225, [](KX1& k, uint16_t, uint8_t v) { k.setKx1WindowMap(v); }},
    {0x2226, 0x2226, [](KX1& k, uint16_t, uint8_t v) { k.cpuBwramWriteEnable = v; }},
    {0x2227, 0x2227, [](KX1& k, uint16_t, uint8_t v) { k.kx1BwramWriteEnable = v; }},
    {0x2228, 0x2228, [](KX1& k, uint16_t, uint8_t v) { k.bwramProtectArea = v; }},
    {0x2230, 0x2230, writeDmaControl},
    {0x2231, 0x2231, [](KX1& k, uint16_t, uint8_t v) {
        k.charConvControl = v;
        if (v & kCancelConversion) k.charConvPending = 0;
    }},
    {0x2232, 0x2233, [](KX1& k, uint16_t a, uint8_t v) { setByte(k.dmaSource, a - 0x2232u, v); }},
    {0x2234, 0x2234, [](KX1& k, uint16_t, uint8_t v) { setBankByte(k.dmaSource, v); }},
    {0x2235, 0x2235, [](KX1& k, uint16_t, uint8_t v) { setByte(k.dmaDest, 0, v); }},
    {0x2236, 0x2236, [](KX1& k, uint16_t a, uint8_t v) {
        setByte(k.dmaDest, 1, v);
        k.startDma(a);
    }},
    {0x2237, 0x2237, [](KX1& k, uint16_t a, uint8_t v) {
        setBankByte(k.dmaDest, v);
        k.startDma(a);
    }},
    {0x2238, 0x2239, [](KX1& k, uint16_t a, uint8_t v) { setByte(k.dmaCount, a - 0x2238u, v); }},
    {0x223F, 0x223F, [](KX1& k, uint16_t, uint8_t v) { k.bitmapFormat = v; }},
    {0x2250, 0x2250, writeMathControl},
    {0x2251, 0x2252, [](KX1& k, uint16_t a, uint8_t v) { setByte(k.mathA, a - 0x2251u, v); }},
    {0x2253, 0x2253, [](KX1& k, uint16_t, uint8_t v) { setByte(k.mathB, 0, v); }},
    {0x2254, 0x2254, [](KX1& k, uint16_t, uint8_t v) {
        setByte(k.mathB, 1, v);
        k.runMathOperation();
    }},
    {0x2258, 0x2258, [](KX1& k, uint16_t, uint8_t v) { k.bitReadControl = v; }},
    {0x2259, 0x225A, [](KX1& k, uint16_t a, uint8_t v) { setByte(k.bitReadAddress, a - 0x2259u, v); }},
    {0x225B, 0x225B, [](KX1& k, uint16_t, uint8_t v) { setBankByte(k.bitReadAddress, v); }},
};

// The row of each address $2200-$22FF plus one (0: no row), built from kWrites: a write costs one
// lookup, as the arithmetic unit and the DMA are driven by streams of them. No write row lies above
// $22FF.
constexpr uint16_t kFirstWritten = 0x2200;
constexpr auto kWriteRowOf = [] {
    std::array<uint8_t, 0x100> rowOf{};
    for (size_t r = 0; r < std::size(kWrites); ++r)
        for (uint32_t a = kWrites[r].first; a <= kWrites[r].last; ++a) rowOf.at(a - kFirstWritten) = uint8_t(r + 1);
    return rowOf;
}();
static_assert(std::size(kWrites) < 0xFF);

struct ReadRow {
    uint16_t first, last;
    uint8_t (*value)(const KX1& k, uint16_t address);
};

constexpr ReadRow kReads[] = {
    {0x2203, 0x2208, [](const KX1& k, uint16_t a) { return k.kx1Vectors[a - 0x2203]; }},
    {0x2300, 0x2300, [](const KX1& k, uint16_t) { return k.cpuStatus; }},
    {0x2301, 0x2301, [](const KX1& k, uint16_t) { return k.kx1Status; }},
    {0x2302, 0x2302, [](const KX1& k, uint16_t) { return uint8_t(k.hCount); }},
    {0x2303, 0x2303, [](const KX1& k, uint16_t) { return uint8_t((k.hCount >> 8) & 1); }},
    {0x2304, 0x2304, [](const KX1& k, uint16_t) { return uint8_t(k.vCount); }},
    {0x2305, 0x2305, [](const KX1& k, uint16_t) { return uint8_t((k.vCount >> 8) & 1); }},
    {0x2306, 0x230A, [](const KX1& k, uint16_t a) { return uint8_t(k.mathResult >> (8 * (a - 0x2306))); }},
    {0x230B, 0x230B, [](const KX1& k, uint16_t) { return uint8_t(k.mathOverflow & 0x80); }},
    {0x230C, 0x230D, [](const KX1&, uint16_t) { return uint8_t(0); }},
};
// clang-format on

}  // namespace

void KX1::writeRegister(uint16_t address, uint8_t value) {
    const uint32_t offset = uint32_t(address) - kFirstWritten;
    if (offset >= kWriteRowOf.size()) return;
    if (const uint8_t row = kWriteRowOf[offset]) kWrites[row - 1].apply(*this, address, value);
}

uint8_t KX1::readRegister(uint16_t address) {
    for (const ReadRow& row : kReads) {
        if (address >= row.first && address <= row.last) return row.value(*this, address);
    }
    return openBus;
}

}  // namespace KMRD
