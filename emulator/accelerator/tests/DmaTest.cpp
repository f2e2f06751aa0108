// The accelerator's DMA started from the register block: the plain transfer's sources and
// destinations, its start rules, the transfer that writes its own registers, and the arming of a
// character conversion with its requests to both processors.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

constexpr uint32_t kBwramSize = 0x40000;

// Bytes as the fixture fills its memories: ROM bytes by offset, BW-RAM bytes i * 7 + 3.
std::vector<uint8_t> romBytes(uint32_t offset, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(romByte(uint32_t(offset + i)));
    return out;
}
std::vector<uint8_t> bwramPattern(uint32_t offset, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(uint8_t((offset + i) * 7 + 3));
    return out;
}
std::vector<uint8_t> bytes(const uint8_t* first, size_t count) { return {first, first + count}; }

class Kx1Dma : public Kx1Test {
protected:
    // 256 KiB of BW-RAM holding i * 7 + 3; I-RAM holding $EE, so a byte the transfer did not write
    // shows.
    void SetUpMachine() {
        mapAccelerator(1u << 20, 8);
        for (uint32_t i = 0; i < kBwramSize; ++i) cartridgeRam[i] = uint8_t(i * 7 + 3);
        std::fill(iram.begin(), iram.end(), 0xEE);
    }
    // The main CPU's bus: it writes $2200-$22FF.
    void cpuWrite(const Writes& writes) {
        for (const auto& [address, value] : writes) sys->write8(0x00, address, value);
    }
    // Source, destination and count through $2232-$2239, without $2237 (writing it starts a transfer).
    static Writes setUp(uint8_t control, uint32_t source, uint16_t destination, uint16_t count) {
        return {{0x2230, control},
                {0x2232, uint8_t(source)},
                {0x2233, uint8_t(source >> 8)},
                {0x2234, uint8_t(source >> 16)},
                {0x2238, uint8_t(count)},
                {0x2239, uint8_t(count >> 8)},
                {0x2235, uint8_t(destination)}};
    }
    static Writes concat(Writes a, const Writes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

enum Memory : uint8_t { Iram, Bwram };

struct Region {
    Memory memory;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};

TEST_F(Kx1Dma, PlainTransfers) {
    struct Row {
        const char* name;
        std::function<void(KX1&)> before;
        Writes writes;
        uint8_t statusBit5;        // kx1Status bit 5 afterwards
        uint8_t interruptPending;  // afterwards
        std::vector<Region> expected;
    };
    const auto none = [](KX1&) {};
    const std::vector<uint8_t> untouched(16, 0xEE);
    const Row rows[] = {
        {"$80: $2236 copies ROM $00:8000-$800F into I-RAM $100-$10F", none,
         concat(setUp(0x80, 0x008000, 0x00, 16), {{0x2236, 0x01}}), 0x20, 0,
         {{Iram, 0x100, romBytes(0, 16)}, {Iram, 0x0F0, untouched}, {Iram, 0x110, untouched}}},
        {"$85: $2236 does nothing", none, concat(setUp(0x85, 0x000010, 0x00, 16), {{0x2236, 0x02}}), 0x00, 0,
         {{Bwram, 0x200, bwramPattern(0x200, 16)}}},
        {"$85: $2237 copies BW-RAM $10 into BW-RAM $200", none,
         concat(setUp(0x85, 0x000010, 0x00, 16), {{0x2236, 0x02}, {0x2237, 0x00}}), 0x20, 0,
         {{Bwram, 0x200, bwramPattern(0x10, 16)}, {Bwram, 0x210, bwramPattern(0x210, 1)}}},
        {"BW-RAM source and destination lie in banks $40-$43 whatever their banks", none,
         concat(setUp(0x85, 0x7F0010, 0x00, 4), {{0x2236, 0x02}, {0x2237, 0x99}}), 0x20, 0,
         {{Bwram, 0x10200, bwramPattern(0x30010, 4)}}},
        {"count 0 moves nothing yet sets bit 5 and makes the request",
         [](KX1& k) {
             k.kx1IrqEnable = 0x20;
             k.irqSource = 0;
         },
         concat(setUp(0x80, 0x008000, 0x00, 0), {{0x2236, 0x01}}), 0x20, 0x40, {{Iram, 0x100, untouched}}},
        {"an I-RAM destination past $7FF drops the writes (I-RAM does not wrap)", none,
         concat(setUp(0x80, 0x008000, 0xF8, 16), {{0x2236, 0x07}}), 0x20, 0,
         {{Iram, 0x7F8, romBytes(0, 8)}, {Iram, 0x000, untouched}}},
        {"an I-RAM source past $7FF reads open bus",
         [](KX1& k) {
             k.openBus = 0x5A;
             for (uint8_t i = 0; i < 4; ++i) k.iram[0x7FC + i] = uint8_t(i + 1);
         },
         concat(setUp(0x86, 0x0007FC, 0x00, 8), {{0x2236, 0x00}, {0x2237, 0x00}}), 0x20, 0,
         {{Bwram, 0, {0x01, 0x02, 0x03, 0x04, 0x5A, 0x5A, 0x5A, 0x5A}}}},
        {"an I-RAM source lies in I-RAM whatever its bank",
         [](KX1& k) {
             k.iram[0x7F0] = 0x11;
             k.iram[0x7F1] = 0x22;
         },
         concat(setUp(0x86, 0x4507F0, 0x00, 2), {{0x2236, 0x00}, {0x2237, 0x00}}), 0x20, 0,
         {{Bwram, 0, {0x11, 0x22}}}},
        {"a BW-RAM destination past $43:FFFF reaches the unmapped bank $44", none,
         concat(setUp(0x84, 0x008000, 0xFE, 4), {{0x2236, 0xFF}, {0x2237, 0x03}}), 0x20, 0,
         {{Bwram, 0x3FFFE, romBytes(0, 2)}, {Bwram, 0, bwramPattern(0, 2)}}},
        {"a source in the window page reads through the bitmap view",
         [](KX1& k) {
             k.setKx1WindowMap(0x80);
             k.bitmapFormat = 0x00;  // 4-bit pixels
         },
         concat(setUp(0x80, 0x006000, 0x00, 4), {{0x2236, 0x00}}), 0x20, 0,
         {{Iram, 0, {0x03, 0x00, 0x0A, 0x00}}}},  // BW-RAM bytes $03 and $0A: pixels 3, 0, 10, 0
    };
    for (const Row& row : rows) {
        SetUp();
        SetUpMachine();
        KX1& k = kx1();
        row.before(k);
        cpuWrite(row.writes);
        EXPECT_EQ(k.kx1Status & 0x20, row.statusBit5) << row.name;
        EXPECT_EQ(k.interruptPending, row.interruptPending) << row.name;
        if (row.interruptPending) {
            EXPECT_EQ(k.irqDelay, 1) << row.name;
            EXPECT_EQ(k.irqSource, 0) << row.name << ": the request leaves irqSource alone";
        }
        EXPECT_EQ(k.dmaRunning, 0) << row.name;
        for (const Region& region : row.expected) {
            const uint8_t* memory = region.memory == Iram ? iram.data() : cartridgeRam.data();
            EXPECT_EQ(bytes(memory + region.offset, region.bytes.size()), region.bytes)
                << row.name << ": " << (region.memory == Iram ? "I-RAM" : "BW-RAM") << " at " << region.offset;
        }
    }
}

// A transfer into I-RAM with a long count runs on through bank 0 into the register page and writes
// $2230-$2237 with its own bytes. Those bytes describe a second transfer, which the start rules of
// $2236 and $2237 would run inside the first (and a transfer that describes itself, without end):
// the bytes are stored and nothing starts.
TEST_F(Kx1Dma, TransferWritingItsOwnRegistersRunsOnce) {
    struct Row {
        const char* name;
        uint8_t imageControl;  // the byte the transfer writes into $2230
    };
    const Row rows[] = {
        {"$2237 reached with a transfer into BW-RAM described", 0x85},
        {"$2236 and $2237 reached with a transfer into I-RAM described", 0x81},
    };
    constexpr uint32_t kCount = 0x2238;  // destination $0000-$2237
    for (const Row& row : rows) {
        SetUp();
        SetUpMachine();
        uint8_t* image = cartridgeRam.data() + 0x2200;  // the bytes written to $2200-$2237
        std::fill(image, image + 0x38, 0);
        for (uint8_t block = 0; block < 4; ++block) image[0x20 + block] = block;  // the built ROM map
        const uint8_t registers[] = {row.imageControl, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00};
        std::copy(std::begin(registers), std::end(registers), image + 0x30);  // source $100, dest $4000
        const std::vector<uint8_t> bwramBefore = bytes(cartridgeRam.data(), 0x8000);

        cpuWrite(concat(setUp(0x80, 0x400000, 0x00, uint16_t(kCount)), {{0x2236, 0x00}}));
        KX1& k = kx1();
        EXPECT_EQ(bytes(iram.data(), 0x800), bytes(cartridgeRam.data(), 0x800)) << row.name;
        EXPECT_EQ(bytes(cartridgeRam.data(), 0x8000), bwramBefore) << row.name << ": no second transfer";
        EXPECT_EQ(k.dmaControl, row.imageControl) << row.name;
        EXPECT_EQ(k.dmaSource, 0x000100u) << row.name;
        EXPECT_EQ(k.dmaDest, 0x004000u) << row.name;
        EXPECT_EQ(k.dmaCount, kCount) << row.name;
        EXPECT_EQ(k.kx1Status & 0x20, 0x20) << row.name;
        EXPECT_EQ(k.dmaRunning, 0) << row.name;
        // Afterwards the stored registers start as usual.
        cpuWrite({{0x2237, 0x00}});
        if (row.imageControl & 0x04) {
            EXPECT_EQ(bytes(cartridgeRam.data() + 0x4000, 16), bwramPattern(0x100, 16)) << row.name;
        } else {
            EXPECT_EQ(bytes(iram.data(), 16), bwramPattern(0x100, 16)) << row.name;
        }
    }
}

TEST_F(Kx1Dma, ConversionArming) {
    struct Row {
        const char* name;
        Writes writes;
        uint8_t pending;          // charConvPending
        uint8_t cpuStatus;        // $2300
        uint8_t interrupt;        // interruptPending
        uint8_t transferred;      // kx1Status bit 5
    };
    const Writes arm = concat(setUp(0xA0, 0x000000, 0x00, 16), {{0x2236, 0x01}});
    const Row rows[] = {
        {"$2236 with dmaControl bit 5 arms and transfers nothing", arm, 1, 0x20, 0x00, 0x00},
        {"with $2201 bit 5 the accelerator's IRQ is made pending too",
         concat({{0x2201, 0x20}}, arm), 1, 0x20, 0x40, 0x00},
        {"$2237 runs the transfer whatever dmaControl holds",
         concat(setUp(0xA0, 0x008000, 0x00, 16), {{0x2237, 0x00}}), 0, 0x00, 0x00, 0x20},
        {"$2231 = $80 ends the conversion; cpuStatus bit 5 stays", concat(arm, {{0x2231, 0x80}}), 0, 0x20,
         0x00, 0x00},
        {"$2202 = $20 clears cpuStatus bit 5; the conversion stays", concat(arm, {{0x2202, 0x20}}), 1, 0x00,
         0x00, 0x00},
        {"$2230 with bit 7 clear ends the conversion", concat(arm, {{0x2230, 0x20}}), 0, 0x20, 0x00, 0x00},
        {"$2230 with bit 7 set keeps it", concat(arm, {{0x2230, 0x80}}), 1, 0x20, 0x00, 0x00},
    };
    for (const Row& row : rows) {
        SetUp();
        SetUpMachine();
        cpuWrite(row.writes);
        const KX1& k = kx1();
        EXPECT_EQ(k.charConvPending, row.pending) << row.name;
        EXPECT_EQ(sys->read8(0x00, 0x2300), row.cpuStatus) << row.name;
        EXPECT_EQ(k.interruptPending, row.interrupt) << row.name;
        EXPECT_EQ(k.kx1Status & 0x20, row.transferred) << row.name;
        if (row.interrupt) {
            EXPECT_EQ(k.irqDelay, 1) << row.name;
            EXPECT_EQ(k.irqSource, 0) << row.name;
        }
        if (!row.transferred) {
            EXPECT_EQ(bytes(iram.data() + 0x100, 16), std::vector<uint8_t>(16, 0xEE)) << row.name;
        }
    }
}

// Arming ends a WAI as any request that makes the accelerator's IRQ pending does.
TEST_F(Kx1Dma, ArmingEndsWai) {
    SetUpMachine();
    KX1& k = kx1();
    k.pc = 0x3456;
    k.waiting = 1;
    cpuWrite({{0x2201, 0x20}, {0x2230, 0xA0}, {0x2236, 0x00}});
    EXPECT_EQ(k.waiting, 0);
    EXPECT_EQ(k.pc, 0x3457);
}

// The transfer copies runs of plain memory straight; a plain loop over read8 and write8, as the
// transfer is defined, must give the same memory, registers and tables. Random transfers of every
// kind and count, their addresses often near the ends of pages, of I-RAM and of BW-RAM, some running
// through the window, the bitmap banks and the register page.
TEST_F(Kx1Dma, RandomTransfersMatchTheByteByByteBus) {
    std::mt19937 random(1040);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint32_t interesting[] = {0x000000, 0x0007F0, 0x000FF8, 0x002200, 0x0021F0, 0x003000, 0x005FF0,
                                    0x006000, 0x007FF8, 0x008000, 0x00FFF8, 0x3FFFF0, 0x400000, 0x407FF8,
                                    0x43FFF0, 0x5FFFF0, 0x600000, 0x6FFFF8, 0xC00000, 0xFFFFF0};
    auto address = [&]() {
        return pick(2) ? (interesting[pick(std::size(interesting))] + pick(32)) & 0xFFFFFF : uint32_t(random()) & 0xFFFFFF;
    };
    constexpr int kTransfers = 1000;
    for (int n = 0; n < kTransfers; ++n) {
        if (n % 125 == 0) {
            SetUp();
            // 8 KiB to 256 KiB: a smaller BW-RAM leaves part of the 8 KiB window past its end.
            mapAccelerator(1u << 20, uint8_t(3 + pick(6)));
            for (uint32_t i = 0; i < kBwramSize; ++i) cartridgeRam[i] = uint8_t(random());
            for (uint8_t& byte : iram) byte = uint8_t(random());
        }
        KX1& k = kx1();
        k.dmaControl = uint8_t(0x80 | random());
        k.dmaSource = address();
        k.dmaDest = address();
        k.dmaCount = uint16_t(pick(4) ? pick(0x3000) : random());
        k.setKx1WindowMap(uint8_t(random()));
        k.bitmapFormat = uint8_t(random());

        // Only the first bwramSize bytes of the buffer are reachable.
        const auto bwram = [&] { return bytes(cartridgeRam.data(), k.bwramSize); };
        KX1 before;
        std::memcpy(&before, &k, sizeof(KX1));
        const PageTableBlock mainPages = sys->pages;
        const std::vector<uint8_t> bwramBefore = bwram(), iramBefore = iram;

        // The transfer as defined: the bases, then one bus read and write a byte.
        const uint8_t sourceKind = k.dmaControl & 3;
        const uint32_t source = sourceKind == 1   ? 0x400000 + (k.dmaSource & 0x3FFFF)
                                : sourceKind == 2 ? k.dmaSource & 0x7FF
                                                  : k.dmaSource;
        const uint32_t destination = (k.dmaControl & 4) ? 0x400000 + (k.dmaDest & 0x3FFFF) : k.dmaDest & 0x7FF;
        const uint32_t count = k.dmaCount;
        k.dmaRunning = 1;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t from = source + i, to = destination + i;
            Cpu::write8(k, uint8_t(to >> 16), uint16_t(to), Cpu::read8(k, uint8_t(from >> 16), uint16_t(from)));
        }
        k.dmaRunning = 0;
        k.requestInterrupt(Kx1Request::DmaFinished);
        KX1 expected;
        std::memcpy(&expected, &k, sizeof(KX1));
        const PageTableBlock expectedMainPages = sys->pages;
        const std::vector<uint8_t> expectedBwram = bwram(), expectedIram = iram;

        std::memcpy(&k, &before, sizeof(KX1));
        sys->pages = mainPages;
        std::copy(bwramBefore.begin(), bwramBefore.end(), cartridgeRam.begin());
        iram = iramBefore;
        k.runDma();
        const std::string where = "transfer " + std::to_string(n) + " control " + std::to_string(before.dmaControl) +
                                  " from " + std::to_string(before.dmaSource) + " to " +
                                  std::to_string(before.dmaDest) + " count " + std::to_string(count);
        ASSERT_EQ(bwram(), expectedBwram) << where;
        ASSERT_EQ(iram, expectedIram) << where;
        ASSERT_EQ(std::memcmp(&k, &expected, sizeof(KX1)), 0) << where;
        ASSERT_EQ(std::memcmp(&sys->pages, &expectedMainPages, sizeof(PageTableBlock)), 0) << where;
    }
}

}  // namespace
}  // namespace KMRD::test
