#pragma once
// General DMA and HDMA byte moves for the recording fakes of the console-core tests (the real
// transfers live in emulator/ppu/): bytes move through the bus with the transfer patterns at the
// real costs (2048 per byte, per table entry and per line; 8192 more for an indirect address).
// No per-title cases and no catch-up.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::dmamoves {

// B-bus register offsets of the eight transfer patterns, one unit each.
struct Pattern {
    uint8_t size;
    uint8_t offsets[4];
};
inline constexpr Pattern kPatterns[8] = {
    {1, {0}}, {2, {0, 1}}, {2, {0, 0}}, {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}}, {4, {0, 1, 0, 1}}, {2, {0, 0}}, {4, {0, 0, 1, 1}},
};

inline constexpr int32_t kByteCost = 2048;

// Reads the next entry of a channel's table; 0 when the table ends.
inline int nextEntry(System& sys, System::DmaChannel& ch) {
    const uint8_t bank = uint8_t(ch.aBank);
    const uint8_t count = sys.read8(bank, ch.tableAddress);
    ch.transferPending = 0;
    ch.source = nullptr;
    ch.lineCounter = count & 0x7F;
    ch.repeat = count & 0x80;
    if (count == 0x80) ch.lineCounter = 0x80, ch.repeat = 0;
    if (ch.lineCounter == 0) {
        ch.lineCounter = 0x80;
        ch.tableAddress = uint16_t(ch.tableAddress + 1);
        return 0;
    }
    if (ch.bAddress == 0x18) return 0;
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
    } else {
        ch.addressInUse = System::kHdmaTableAddress;
    }
    return 1;
}

inline void generalTransfer(System& sys, int channel) {
    if (sys.dmaActive) return;
    sys.dmaActive = 1;
    System::DmaChannel& ch = sys.dmaChannels[channel & 7];
    const Pattern& pattern = kPatterns[ch.pattern & 7];
    const uint32_t count = ch.byteCount ? ch.byteCount : 0x10000u;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t bank = uint8_t(ch.aBank);
        const uint16_t bAddress = uint16_t(0x2100 + uint8_t(ch.bAddress + pattern.offsets[i % pattern.size]));
        if (ch.toA)
            sys.write8(bank, ch.aAddress, sys.read8(0, bAddress));
        else
            sys.write8(0, bAddress, sys.read8(bank, ch.aAddress));
        ch.aAddress = uint16_t(ch.aAddress + ch.step);
    }
    ch.byteCount = 0;
    ch.indirectAddress = 0;
    sys.cycles += int32_t(count + 1) * kByteCost;
    sys.dmaActive = 0;
}

inline int hdmaLine(System& sys, int channel) {
    System::DmaChannel& ch = sys.dmaChannels[channel & 7];
    if (ch.transferPending) {
        const Pattern& pattern = kPatterns[ch.pattern & 7];
        const uint8_t bank = ch.indirect ? uint8_t(ch.indirectBank) : uint8_t(ch.aBank);
        uint16_t& address = ch.indirect ? ch.indirectAddress : ch.tableAddress;
        for (int i = 0; i < pattern.size; ++i) {
            sys.write8(0, uint16_t(0x2100 + uint8_t(ch.bAddress + pattern.offsets[i])), sys.read8(bank, address));
            address = uint16_t(address + 1);
        }
        sys.cycles += pattern.size * kByteCost;
    }
    ch.transferPending = ch.repeat;
    ch.lineCounter = uint8_t(ch.lineCounter - 1);
    sys.cycles += kByteCost;
    if (ch.lineCounter) return 1;
    return nextEntry(sys, ch);
}

inline int hdmaFetch(System& sys, System::DmaChannel& channel) {
    sys.cycles += kByteCost;
    if (channel.lineCounter) return 1;
    return nextEntry(sys, channel);
}

}  // namespace KMRD::dmamoves
