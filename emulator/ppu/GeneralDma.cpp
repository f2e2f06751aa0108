// General DMA of one channel. Transfers into VRAM, OAM and CGRAM take block paths that read host
// memory a page at a time and hand whole runs to the picture unit; they must leave exactly what the
// byte-by-byte loop through the data ports leaves (tests/console/DmaBlockVsGeneralTest.cpp). The
// time is charged once, then the catch-up runs every unit up to it.
#include <algorithm>
#include <cstring>

#include "emulator/ppu/Dma.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

using dma::kByteCost;
using dma::kPatterns;

constexpr uint16_t kOamData = 0x2104, kVramDataLow = 0x2118, kCgramData = 0x2122;
constexpr uint32_t kDmaCgramBytes = 512;
constexpr uint8_t kData00 = 0x00, kDataFF = 0xFF;

// One transfer in progress: where the A side stands and how many bytes have moved.
struct Transfer {
    System& sys;
    const System::DmaChannel& channel;
    uint8_t bank;
    uint16_t address;
    uint32_t count;
    uint32_t done;

    uint16_t bRegister(uint32_t index) const {
        const dma::Pattern& p = kPatterns[channel.pattern & 7];
        return uint16_t(0x2100 + uint8_t(channel.bAddress + p.offsets[index % p.size]));
    }
};

// The rest of a transfer byte by byte: bus read, then the register write of the data port.
void generalLoop(Transfer& t, int step) {
    for (; t.done < t.count; ++t.done) {
        const uint8_t value = t.sys.read8(t.bank, t.address);
        KPPU::writeIO(t.sys.ppu, t.bRegister(t.done), value);
        t.address = uint16_t(t.address + step);
    }
}

// CGRAM wraps at 512 bytes: of a longer block only the last 512 bytes stay, as through the port.
void cgramBlock(KPPU& k, const uint8_t* source, uint32_t count) {
    if (count > kDmaCgramBytes) {
        const uint32_t skip = count - kDmaCgramBytes;
        k.nCgramAddr = uint16_t((k.nCgramAddr + skip) & (kDmaCgramBytes - 1));
        source += skip;
        count = kDmaCgramBytes;
    }
    KPPU::writeCGRAMBlock(k, source, int(count));
}

// The OAM port stores words through a latch: a byte waiting in it, an odd address and an odd last
// byte go through the port, the aligned pairs between them as one block.
void oamBlock(KPPU& k, const uint8_t* source, uint32_t count) {
    const KPPU::SpriteUnit& u = k.sprites;
    for (; count && (u.bOamLatchFull || (u.nOamAddr & 1)); --count) KPPU::writeOAMData(k, *source++);
    const uint32_t pairs = count & ~1u;
    KPPU::writeOAMBlock(k, source, int(pairs));
    if (count & 1) KPPU::writeOAMData(k, source[pairs]);
}

// Host memory from the A address on, at most `wanted` bytes: the following pages join the run while their
// host memory continues where it ended (ROM, work RAM), so that a block that crosses a 4 KiB page still
// reaches the picture unit whole (the CGRAM rules know a palette by its start and count). A page elsewhere
// in host memory, or without any, ends the run: the block never reads past what its page maps.
dma::HostRun contiguousRun(System& sys, uint8_t bank, uint16_t address, uint32_t wanted) {
    dma::HostRun run = dma::hostRun(sys, bank, address);
    while (run.data && run.bytes < wanted) {
        const dma::HostRun next = dma::hostRun(sys, bank, uint16_t(address + run.bytes));
        if (next.data != run.data + run.bytes) break;
        run.bytes += next.bytes;
    }
    return run;
}

// OAM or CGRAM run by run; a page without host memory sends the rest to the general loop.
template <class Block>
void blockByRuns(Transfer& t, Block block) {
    while (t.done < t.count) {
        const dma::HostRun run = contiguousRun(t.sys, t.bank, t.address, t.count - t.done);
        if (!run.data) break;
        const uint32_t n = std::min(run.bytes, t.count - t.done);
        block(t.sys.ppu, run.data, n);
        t.address = uint16_t(t.address + n);
        t.done += n;
    }
    generalLoop(t, 1);
}

bool bankIsCartRam64K(const System& sys, uint8_t bank) {
    if (!sys.cartridgeRam) return false;
    for (uint32_t page = 0; page < 16; ++page)
        if (sys.pages.read[uint32_t(bank) << 4 | page] != kPageCartRam64K) return false;
    return true;
}

// VRAM from a 64 KiB cartridge-RAM bank, pair by pair with the write phase carried in.
void vramFromCartRam(Transfer& t, uint8_t& phase) {
    KPPU& k = t.sys.ppu;
    const uint32_t base = (t.bank & 0x0Fu) * 0x10000u;
    for (; t.done < t.count; ++t.done) {
        const uint32_t value = t.sys.cartridgeRam[(base + t.address) & t.sys.cartridgeRamMask];
        uint32_t target;
        if (phase) {
            target = (KPPU::translateVramAddress(k) + 1) & 0xFFFF;
            k.nVramAddr = uint16_t(k.nVramAddr + k.nVramStepHigh);
            if (value != k.pVram[target]) KPPU::dmaWriteVramHigh(k, value, k.pVram[target], target);
        } else {
            target = KPPU::translateVramAddress(k);
            k.nVramAddr = uint16_t(k.nVramAddr + k.nVramStepLow);
            if (value != k.pVram[target]) KPPU::dmaWriteVramLow(k, value, k.pVram[target], target);
        }
        phase ^= 1;
        t.address = uint16_t(t.address + 1);
    }
}

// VRAM run by run of the A bus, the write phase carried across runs.
void vramByRuns(Transfer& t) {
    uint8_t phase = 0;
    while (t.done < t.count) {
        const dma::HostRun run = contiguousRun(t.sys, t.bank, t.address, t.count - t.done);
        if (!run.data) {
            if (bankIsCartRam64K(t.sys, t.bank)) vramFromCartRam(t, phase);
            break;
        }
        const uint32_t n = std::min(run.bytes, t.count - t.done);
        KPPU::writeVramBlock(t.sys.ppu, run.data, int(n), 1, phase);
        t.address = uint16_t(t.address + n);
        t.done += n;
    }
    generalLoop(t, 1);
}

// Titles 4268 and 4270: a known title-screen tilemap gets two rows and a few tiles replaced before
// it goes to VRAM.
void titleScreenPatch(System& sys, const Transfer& t) {
    const dma::ScreenPatchData& patch = dma::g_screenPatch;
    const KPPU& k = sys.ppu;
    if (!patch.present || t.count != 3584 || k.nVramAddr != 0x1800 || t.address != 0x2000 || t.bank != 0x7E ||
        k.nBgMode != 1 || k.layers[2].nMapBase != 0x1800)
        return;
    uint8_t* rows[2] = {sys.workRam + 0x2000 + 0x3A0, sys.workRam + 0x2000 + 0x3E0};
    if (std::memcmp(rows[0], patch.reference, 22) != 0 || std::memcmp(rows[1], patch.reference + 22, 22) != 0) return;
    std::memcpy(rows[0], patch.replacement[0], 22);
    std::memcpy(rows[1], patch.replacement[1], 22);
    KPPU& ppu = sys.ppu;
    KPPU::writeIO(ppu, 0x2116, 0x98);
    KPPU::writeIO(ppu, 0x2117, 0x05);
    for (const uint16_t word : patch.tileWords) {
        KPPU::writeIO(ppu, 0x2118, word & 0xFF);
        KPPU::writeIO(ppu, 0x2119, word >> 8);
    }
    KPPU::writeIO(ppu, 0x2116, 0x00);
    KPPU::writeIO(ppu, 0x2117, 0x0C);
}

// The stream chip's source for a transfer: the stream-data block behind a "VRN5" marker in the
// ROM, or a per-title constant byte. Null when neither applies.
struct StreamSource {
    const uint8_t* data;
    int step;
};

StreamSource streamSource(System& sys, const Transfer& t) {
    const uint8_t* at = sys.hostPointer(t.bank, t.address);
    if (!at || !sys.romImage || at < sys.romImage || at >= sys.romImage + sys.romSize) return {nullptr, 0};
    const uint32_t offset = uint32_t(at - sys.romImage);
    StreamSource source{nullptr, 0};
    if (pStreamDataBlock && sys.romSize - offset >= 8 && std::memcmp(at, "VRN5", 4) == 0) {
        const uint32_t blockOffset = uint32_t(at[4] | at[5] << 8 | at[6] << 16 | uint32_t(at[7]) << 24);
        // An offset or count past the block counts as no marker.
        if (blockOffset <= nStreamDataBlockSize && t.count <= nStreamDataBlockSize - blockOffset)
            source = {pStreamDataBlock + blockOffset, 1};
    }
    struct Constant {
        int32_t firstTitle, lastTitle;
        uint32_t offset;
        const uint8_t* byte;
    };
    static constexpr Constant kConstants[] = {
        {4319, 4320, 0x19F8FE, &kData00}, {4319, 4320, 0x1BED29, &kDataFF},
        {4405, 4405, 0x1A2243, &kData00}, {4405, 4405, 0x1BED10, &kDataFF},
    };
    for (const Constant& c : kConstants)
        if (nTitleNumber >= c.firstTitle && nTitleNumber <= c.lastTitle && offset == c.offset) source = {c.byte, 0};
    return source;
}

void streamTransfer(Transfer& t, const StreamSource& source) {
    KPPU& k = t.sys.ppu;
    const uint8_t pattern = t.channel.pattern & 7;
    const uint16_t b = uint16_t(0x2100 + t.channel.bAddress);
    const bool single = pattern == 0 || pattern == 2 || pattern == 6;
    if (single && source.step == 1 && b == kOamData) {
        oamBlock(k, source.data, t.count);
    } else if (single && source.step == 1 && b == kCgramData) {
        cgramBlock(k, source.data, t.count);
    } else if ((pattern == 1 || pattern == 5) && source.step == 1 && b == kVramDataLow) {
        uint8_t phase = 0;
        KPPU::writeVramBlock(k, source.data, int(t.count), 1, phase);
    } else {
        const uint8_t* p = source.data;
        for (uint32_t i = 0; i < t.count; ++i, p += source.step) KPPU::writeIO(k, t.bRegister(i), *p);
    }
}

}  // namespace

void System::doMDMA_(int channelNumber) {
    if (dmaActive) return;
    dmaActive = 1;
    const int n = channelNumber & 7;
    DmaChannel& ch = dmaChannels[n];
    Transfer t{*this, ch, uint8_t(ch.aBank), ch.aAddress, ch.byteCount ? ch.byteCount : 0x10000u, 0};
    int step = ch.step;
    bool streamed = false;

    if (ch.toA) {
        for (; t.done < t.count; ++t.done) {
            write8(t.bank, t.address, uint8_t(KPPU::readIO(ppu, t.bRegister(t.done))));
            t.address = uint16_t(t.address + step);
        }
    } else {
        cycles += int32_t(t.count + 1) * kByteCost;
        const uint8_t bit = uint8_t(1 << n);
        if (bStreamChipFitted && (bankRegisters[0] & bit) && (bankRegisters[1] & bit) && step == 0) {
            const StreamSource source = streamSource(*this, t);
            if (source.data) {
                streamTransfer(t, source);
                streamed = true;
            } else {
                step = 1;
            }
        }
        const uint16_t b = uint16_t(0x2100 + ch.bAddress);
        const uint8_t kind = ch.pattern & 7;
        const bool oneRegister = kind == 0 || kind == 2 || kind == 6;
        const bool lowThenHigh = kind == 1 || kind == 5;
        const bool blocks = !dma::g_forceGeneralLoop;
        if (streamed) {
            // moved by the stream chip
        } else if (oneRegister && blocks && step == 1 && b == kOamData) {
            blockByRuns(t, oamBlock);
        } else if (oneRegister && blocks && step == 1 && b == kCgramData) {
            blockByRuns(t, cgramBlock);
        } else if (lowThenHigh && b == kVramDataLow && s_load.acceleratorFitted && kx1.charConvPending &&
                   t.bank >= 0x40 && t.bank <= 0x4F && step == 1) {
            dma::convertCharacters(*this, t.count);
        } else if (lowThenHigh && b == kVramDataLow && blocks && step == 1) {
            if (nTitleNumber == 4268 || nTitleNumber == 4270) titleScreenPatch(*this, t);
            vramByRuns(t);
        } else if (lowThenHigh && b == kVramDataLow && blocks && step == 0) {
            const uint8_t value = read8(t.bank, t.address);
            uint8_t phase = 0;
            KPPU::writeVramBlock(ppu, &value, int(t.count), 0, phase);
        } else {
            generalLoop(t, step);
        }
    }

    if (!streamed) ch.aAddress = t.address;
    ch.aBank = t.bank;
    KX1_CPU65816<KX1Core>::exec(*this);
    // The catch-up's HDMA steps clear the busy flag as they end; it drops last, here.
    dmaActive = 1;
    if (streamed) {
        ch.byteCount = 0;
        bankRegisters[1] &= uint8_t(~(1 << n));
    } else if (!bDmaKeepCount) {
        ch.byteCount = 0;
    }
    ch.indirectAddress = 0;
    ch.indirectBank = 0;
    ch.source = nullptr;
    dmaActive = 0;
}

}  // namespace KMRD
