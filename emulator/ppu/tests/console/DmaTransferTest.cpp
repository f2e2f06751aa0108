// General DMA on the real console: the cases of one channel's transfer as a table, the stream
// chip, the character conversion, the per-title rows and the catch-up after a long transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emulator/ppu/tests/console/DmaTestSupport.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::test {
namespace {

constexpr uint8_t kToA = 0x80, kStepZero = 0x08, kStepDown = 0x10;

struct DmaCase {
    const char* name;
    ChannelSetup channel;
    std::function<void(System&)> prepare;
    int32_t charge;  // cycle units the transfer adds
    uint16_t aAddressAfter;
    std::function<void(System&)> check;
};

void fillWorkRam(System& sys, uint32_t at, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) sys.workRam[(at + i) & 0x1FFFF] = uint8_t(i * 7 + 3);
}

const std::vector<DmaCase>& dmaCases() {
    static const std::vector<DmaCase> cases = {
        {"count 0 moves 65,536 bytes", {0x00, 0x80, 0x7F, 0x0000, 0},
         [](System& sys) {
             fillWorkRam(sys, 0x10000, 0x10000);
             sys.workRamPortAddress = 0;
         },
         65537 * 2048, 0x0000,
         [](System& sys) {
             EXPECT_EQ(sys.workRamPortAddress, 0x10000u);
             EXPECT_EQ(std::memcmp(sys.workRam, sys.workRam + 0x10000, 0x10000), 0);
         }},
        {"A wraps within the bank", {0x00, 0x80, 0x7E, 0xFFFE, 4},
         [](System& sys) {
             sys.workRam[0xFFFE] = 0x11, sys.workRam[0xFFFF] = 0x22, sys.workRam[0] = 0x33, sys.workRam[1] = 0x44;
             sys.workRamPortAddress = 0x18000;
         },
         5 * 2048, 0x0002,
         [](System& sys) {
             EXPECT_EQ(sys.workRam[0x18000], 0x11);
             EXPECT_EQ(sys.workRam[0x18001], 0x22);
             EXPECT_EQ(sys.workRam[0x18002], 0x33);
             EXPECT_EQ(sys.workRam[0x18003], 0x44);
             EXPECT_EQ(sys.dmaChannels[0].aBank, 0x7E);
         }},
        {"B to A charges nothing", {kToA | 0x00, 0x3B, 0x7E, 0x3000, 4},
         [](System& sys) {
             sys.ppu.aCgram[0] = 0x1234, sys.ppu.aCgram[1] = 0x5678;
             sys.ppu.nCgramAddr = 0;
         },
         0, 0x3004,
         [](System& sys) {
             EXPECT_EQ(sys.workRam[0x3000], 0x34);
             EXPECT_EQ(sys.workRam[0x3001], 0x12);
             EXPECT_EQ(sys.workRam[0x3002], 0x78);
             EXPECT_EQ(sys.workRam[0x3003], 0x56);
         }},
        {"one byte A to B charges 4,096", {0x00, 0x80, 0x7E, 0x0100, 1},
         [](System& sys) {
             sys.workRam[0x100] = 9;
             sys.workRamPortAddress = 0;
         },
         4096, 0x0101, [](System& sys) { EXPECT_EQ(sys.workRamPortAddress, 1u); }},
        {"pattern 1, odd count: the phase crosses a 4 KB page", {0x01, 0x18, 0x7E, 0x0FFD, 5},
         [](System& sys) {
             KPPU::writeIO(sys.ppu, 0x2115, 0x80);
             KPPU::writeIO(sys.ppu, 0x2116, 0x00);
             KPPU::writeIO(sys.ppu, 0x2117, 0x00);
             const uint8_t bytes[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
             std::memcpy(sys.workRam + 0x0FFD, bytes, 5);
         },
         6 * 2048, 0x1002,
         [](System& sys) {
             const uint8_t expected[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};  // low, high, low | high, low
             EXPECT_EQ(std::memcmp(sys.ppu.pVram, expected, 5), 0);
             EXPECT_EQ(sys.ppu.nVramAddr, 4);  // word 2, its high byte still to come
         }},
        {"pattern 0 to $2122, step +1, from ROM: the block", {0x00, 0x22, 0x00, 0x8000, 6},
         [](System& sys) { sys.ppu.nCgramAddr = 0; }, 7 * 2048, 0x8006,
         [](System& sys) {
             const uint8_t* rom = sys.romImage;
             EXPECT_EQ(sys.ppu.aCgram[0], rom[0] | rom[1] << 8);
             EXPECT_EQ(sys.ppu.aCgram[2], rom[4] | rom[5] << 8);
             EXPECT_EQ(sys.ppu.aCgramMath[2], (rom[4] | rom[5] << 8) & 0x7FFF);
             EXPECT_EQ(sys.ppu.nCgramAddr, 6);
         }},
        {"pattern 0 to $2122, step 0: the port, one byte", {kStepZero, 0x22, 0x00, 0x8001, 4},
         [](System& sys) { sys.ppu.nCgramAddr = 0; }, 5 * 2048, 0x8001,
         [](System& sys) {
             const uint16_t b = sys.romImage[1];
             EXPECT_EQ(sys.ppu.aCgram[0], b | b << 8);
             EXPECT_EQ(sys.ppu.aCgram[1], b | b << 8);
         }},
        {"step -1 runs downwards", {kStepDown, 0x80, 0x7E, 0x0203, 3},
         [](System& sys) {
             sys.workRam[0x203] = 1, sys.workRam[0x202] = 2, sys.workRam[0x201] = 3;
             sys.workRamPortAddress = 0x400;
         },
         4 * 2048, 0x0200,
         [](System& sys) {
             EXPECT_EQ(sys.workRam[0x400], 1);
             EXPECT_EQ(sys.workRam[0x401], 2);
             EXPECT_EQ(sys.workRam[0x402], 3);
         }},
        {"pattern 4 from B to A reads four registers", {kToA | 0x04, 0x40, 0x7E, 0x0500, 8},
         [](System& sys) {
             for (int i = 0; i < 4; ++i) sys.audio.cpu.outPorts[i] = uint8_t(0xC0 + i);
         },
         0, 0x0508,
         [](System& sys) {
             for (int i = 0; i < 8; ++i) EXPECT_EQ(sys.workRam[0x500 + i], 0xC0 + (i & 3)) << i;
         }},
    };
    return cases;
}

TEST(DmaTransfer, Cases) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    for (const DmaCase& c : dmaCases()) {
        SCOPED_TRACE(c.name);
        c.prepare(sys);
        programChannel(sys, 0, c.channel);
        sys.write8CPU(0x4307, 0x55);
        EventsHeld held(sys);
        sys.doMDMA_(0);
        EXPECT_EQ(sys.cycles, c.charge);
        EXPECT_EQ(sys.dmaChannels[0].aAddress, c.aAddressAfter);
        EXPECT_EQ(sys.read8CPU(0x4305), 0);
        EXPECT_EQ(sys.read8CPU(0x4306), 0);
        EXPECT_EQ(sys.read8CPU(0x4307), 0);
        EXPECT_EQ(sys.dmaActive, 0);
        c.check(sys);
    }
}

TEST(DmaTransfer, KeepCountTitle) {
    auto console = loadDmaConsole(4294);
    System& sys = console->system();
    ASSERT_EQ(bDmaKeepCount, 1u);
    programChannel(sys, 2, {0x00, 0x80, 0x7E, 0x0000, 0x0123});
    sys.doMDMA_(2);
    EXPECT_EQ(sys.read8CPU(0x4325), 0x23);
    EXPECT_EQ(sys.read8CPU(0x4326), 0x01);
    EXPECT_EQ(sys.read8CPU(0x4327), 0);
}

TEST(DmaTransfer, BusyFlagIgnoresANestedStart) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    programChannel(sys, 0, {0x00, 0x80, 0x7E, 0x0000, 4});
    sys.dmaActive = 1;
    EventsHeld held(sys);
    sys.doMDMA_(0);
    EXPECT_EQ(sys.cycles, 0);
    EXPECT_EQ(sys.dmaChannels[0].byteCount, 4);
    sys.dmaActive = 0;
}

// Title 4264's channel 1 waits for forced blank; a channel-0 transfer that switches it on in the
// same start counts.
TEST(DmaTransfer, Title4264ChannelOneDecidedAtItsTurn) {
    auto console = loadDmaConsole(4264);
    System& sys = console->system();
    sys.frameDone = 0;
    KPPU::writeIO(sys.ppu, 0x2100, 0x0F);
    ASSERT_EQ(sys.ppu.bForcedBlank, 0);
    sys.workRam[0x600] = 0x80;  // INIDISP: forced blank
    sys.workRam[0x700] = 0x5A;
    programChannel(sys, 0, {0x00, 0x00, 0x7E, 0x0600, 1});
    programChannel(sys, 1, {0x00, 0x80, 0x7E, 0x0700, 1});
    sys.workRamPortAddress = 0x800;
    sys.write8CPU(0x420B, 0x03);
    EXPECT_EQ(sys.ppu.bForcedBlank, 1);
    EXPECT_EQ(sys.workRam[0x800], 0x5A);

    KPPU::writeIO(sys.ppu, 0x2100, 0x0F);
    sys.frameDone = 0;
    programChannel(sys, 1, {0x00, 0x80, 0x7E, 0x0700, 1});
    sys.workRam[0x801] = 0;
    sys.write8CPU(0x420B, 0x02);
    EXPECT_EQ(sys.workRam[0x801], 0);
    EXPECT_EQ(sys.dmaChannels[1].byteCount, 1);  // held, not run
}

// A channel whose HDMA is enabled moves nothing in a general start: its registers stay, no byte and
// no time; channel 0 of the same write moves and charges as when started alone.
TEST(DmaTransfer, ChannelWithHdmaEnabledMovesNothing) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const auto prepare = [&] {
        for (uint32_t i = 0; i < 8; ++i) sys.workRam[0x700 + i] = uint8_t(0xA0 + i);
        programChannel(sys, 0, {0x00, 0x80, 0x7E, 0x0700, 4});
        programChannel(sys, 1, {0x00, 0x80, 0x7E, 0x0704, 0});
        sys.workRamPortAddress = 0x800;
        std::memset(sys.workRam + 0x800, 0, 16);
    };
    prepare();
    int32_t aloneCharge;
    {
        EventsHeld held(sys);
        sys.write8CPU(0x420B, 0x01);
        aloneCharge = sys.cycles;
    }
    prepare();
    sys.write8CPU(0x420C, 0x02);
    {
        EventsHeld held(sys);
        sys.write8CPU(0x420B, 0x03);
        EXPECT_EQ(sys.cycles, aloneCharge);
    }
    EXPECT_EQ(sys.workRamPortAddress, 0x804u) << "channel 0's four bytes only";
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(sys.workRam[0x800 + i], 0xA0 + i);
    const uint8_t channel1[] = {0x04, 0x07, 0x7E, 0x00, 0x00};  // $4312-$4316 as written
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(sys.read8CPU(uint16_t(0x4312 + i)), channel1[i]) << i;

    // Only the HDMA channel named: nothing moves and nothing is charged.
    EventsHeld held(sys);
    sys.write8CPU(0x420B, 0x02);
    EXPECT_EQ(sys.cycles, 0);
    EXPECT_EQ(sys.workRamPortAddress, 0x804u);
}

// The rule holds wherever the frame is: also once the channel's table has ended and in vertical
// blank, where moving the bytes could no longer disturb the table.
TEST(DmaTransfer, ChannelWithHdmaEnabledMovesNothingWhereverTheFrameIs) {
    struct Case {
        const char* what;
        std::function<void(System&)> place;
    };
    const Case cases[] = {
        {"its table running in the picture",
         [](System& sys) {
             sys.currentLine = 40;
             sys.hdmaActiveMask = 0x02;
             sys.hdmaDoneMask = 0;
         }},
        {"its table ended, in vertical blank",
         [](System& sys) {
             sys.currentLine = int16_t(sys.ppu.nVisibleLines + 10);
             sys.vblankFlag = 1;
             sys.hdmaActiveMask = 0;
             sys.hdmaDoneMask = 0x02;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto console = loadDmaConsole();
        System& sys = console->system();
        for (uint32_t i = 0; i < 4; ++i) sys.workRam[0x700 + i] = uint8_t(0xA0 + i);
        programChannel(sys, 1, {0x00, 0x80, 0x7E, 0x0700, 4});
        sys.workRamPortAddress = 0x800;
        std::memset(sys.workRam + 0x800, 0, 4);
        sys.write8CPU(0x420C, 0x02);
        c.place(sys);
        EventsHeld held(sys);
        sys.write8CPU(0x420B, 0x02);
        EXPECT_EQ(sys.cycles, 0);
        EXPECT_EQ(sys.workRamPortAddress, 0x800u);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(sys.workRam[0x800 + i], 0) << i;
        const uint8_t channel1[] = {0x00, 0x07, 0x7E, 0x04, 0x00};  // $4312-$4316 as written
        for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(sys.read8CPU(uint16_t(0x4312 + i)), channel1[i]) << i;
    }
}

struct StreamChip {
    std::vector<uint8_t> block = std::vector<uint8_t>(64);
    StreamChip(System& sys, uint8_t channelBit) {
        for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(0xE0 + i);
        bStreamChipFitted = 1;
        pStreamDataBlock = block.data();
        nStreamDataBlockSize = uint32_t(block.size());
        sys.write8CPU(0x4800, channelBit);
        sys.write8CPU(0x4801, channelBit);
    }
    ~StreamChip() {
        bStreamChipFitted = 0;
        pStreamDataBlock = nullptr;
        nStreamDataBlockSize = 0;
    }
};

// ROM offset 0x4000 ($00:C000) holds the marker and a block offset.
void writeMarker(System& sys, uint32_t blockOffset) {
    uint8_t* at = sys.romImage + 0x4000;
    std::memcpy(at, "VRN5", 4);
    for (int i = 0; i < 4; ++i) at[4 + i] = uint8_t(blockOffset >> (8 * i));
}

TEST(DmaStreamChip, MarkerReadsTheBlock) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    StreamChip chip(sys, 0x01);
    writeMarker(sys, 16);
    programChannel(sys, 0, {kStepZero, 0x80, 0x00, 0xC000, 4});
    sys.workRamPortAddress = 0x900;
    sys.doMDMA_(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sys.workRam[0x900 + i], 0xE0 + 16 + i) << i;
    EXPECT_EQ(sys.dmaChannels[0].aAddress, 0xC000);
    EXPECT_EQ(sys.bankRegisters[1], 0);
}

TEST(DmaStreamChip, WithoutMarkerReadsAWithStepPlusOne) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    StreamChip chip(sys, 0x01);
    programChannel(sys, 0, {kStepZero, 0x80, 0x00, 0x8000, 4});
    sys.workRamPortAddress = 0x900;
    sys.doMDMA_(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sys.workRam[0x900 + i], sys.romImage[i]) << i;
    EXPECT_EQ(sys.dmaChannels[0].aAddress, 0x8004);
    EXPECT_EQ(sys.bankRegisters[1], 0x01);
}

// An offset or count past the block end is no marker: the ROM itself is read.
TEST(DmaStreamChip, OffsetPastTheBlockIsNoMarker) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    StreamChip chip(sys, 0x01);
    for (const uint32_t offset : {62u, 64u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(offset);
        writeMarker(sys, offset);
        sys.write8CPU(0x4801, 0x01);
        programChannel(sys, 0, {kStepZero, 0x80, 0x00, 0xC000, 4});
        sys.workRamPortAddress = 0x900;
        sys.doMDMA_(0);
        EXPECT_EQ(sys.workRam[0x900], 'V');
        EXPECT_EQ(sys.workRam[0x903], '5');
    }
}

TEST(DmaStreamChip, MarkerAtTheRomEndIsNoMarker) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    StreamChip chip(sys, 0x01);
    std::memcpy(sys.romImage + sys.romSize - 6, "VRN5", 4);  // its offset would run past the image
    programChannel(sys, 0, {kStepZero, 0x80, 0x01, 0xFFFA, 6});
    sys.workRamPortAddress = 0x900;
    sys.doMDMA_(0);
    EXPECT_EQ(sys.workRam[0x900], 'V');
}

TEST(DmaStreamChip, TitleConstantSources) {
    auto console = loadDmaConsole(4405);
    System& sys = console->system();
    // The test image is too small for the title's offsets: a larger image behind the same map.
    std::vector<uint8_t> big(0x1C0000, 0x77);
    uint8_t* const savedImage = sys.romImage;
    const uint32_t savedSize = sys.romSize;
    sys.romImage = big.data();
    sys.romSize = uint32_t(big.size());
    const uintptr_t savedPage = sys.pages.read[0x100];
    sys.pages.read[0x100] = hostEntry(big.data() + 0x1BE000);  // $10:0000-$0FFF
    StreamChip chip(sys, 0x01);
    programChannel(sys, 0, {kStepZero, 0x80, 0x10, 0x0D10, 3});
    sys.workRamPortAddress = 0x900;
    sys.doMDMA_(0);
    EXPECT_EQ(sys.workRam[0x900], 0xFF);
    EXPECT_EQ(sys.workRam[0x902], 0xFF);
    sys.pages.read[0x100] = savedPage;
    sys.romImage = savedImage;
    sys.romSize = savedSize;
}

// A 4-bit conversion of one tile from a one-tile-wide bitmap: pixel (0,0) = 1 and pixel (7,1) = 15.
TEST(DmaCharacterConversion, FourBitTile) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const LoadSettings saved = System::s_load;
    System::s_load.acceleratorFitted = 1;
    sys.cartridgeRamMask = 0x3FFFF;
    std::memset(sys.cartridgeRam, 0, 0x100);
    sys.kx1.charConvPending = 1;
    sys.kx1.charConvControl = 0x01;
    sys.kx1.dmaSource = 0x40;
    sys.kx1.dmaDest = 0x7F0;  // the second buffer wraps round the end of I-RAM
    sys.cartridgeRam[0x40] = 0x01;       // row 0: first pixel in bits 0-3
    sys.cartridgeRam[0x40 + 7] = 0xF0;   // row 1 (4 bytes on): last pixel in bits 4-7
    KPPU::writeIO(sys.ppu, 0x2115, 0x80);
    KPPU::writeIO(sys.ppu, 0x2116, 0x00);
    KPPU::writeIO(sys.ppu, 0x2117, 0x00);
    programChannel(sys, 0, {0x01, 0x18, 0x40, 0x1234, 64});
    sys.doMDMA_(0);
    System::s_load = saved;
    const uint8_t* v = sys.ppu.pVram;
    EXPECT_EQ(v[0], 0x80);   // plane 0, row 0
    EXPECT_EQ(v[2], 0x01);   // plane 0, row 1: pixel 7 of row 1 is 15
    EXPECT_EQ(v[3], 0x01);   // plane 1, row 1
    EXPECT_EQ(v[18], 0x01);  // plane 2, row 1
    EXPECT_EQ(v[19], 0x01);  // plane 3, row 1
    EXPECT_EQ(v[1], 0x00);
    EXPECT_EQ(sys.dmaChannels[0].aAddress, 0x1234);
    EXPECT_EQ(sys.kx1.charConvPending, 1);
    EXPECT_EQ(sys.acceleratorIram[0x7F0], 0x80);
}

// A transfer of many lines runs their events at once: the line counter, the sound CPU and the
// DSP ring have caught up before the next instruction.
TEST(DmaCatchUp, LongTransferRunsTheLinesAtOnce) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    sys.runFrame();
    const int16_t line = sys.currentLine;
    const uint16_t ring = sys.audio.dsp.ringWrite;
    programChannel(sys, 0, {0x00, 0x80, 0x7E, 0x0000, 0x8000});
    sys.doMDMA_(0);
    // Each line also pays its refresh time, so the charge covers a few more lines than its length.
    const int64_t charge = int64_t(0x8001) * 2048;
    const int32_t advanced = (sys.currentLine - line + System::s_linesPerFrame) % System::s_linesPerFrame;
    EXPECT_GE(advanced, charge / System::s_lineLength);
    EXPECT_LE(advanced, charge / (System::s_lineLength - System::s_refreshCost) + 1);
    EXPECT_LT(sys.cycles, sys.eventTarget);
    EXPECT_GT(sys.audio.cpu.cycles, sys.cycles);
    EXPECT_NE(sys.audio.dsp.ringWrite, ring);
}

// A frame whose program starts general DMA of 8 x 64 KiB (about 13 frames of cycles) is no broken
// one: its catch-up runs the lines of all of them at once, the frame ends at its vertical blank and
// no ceiling cuts it short; the next frame is a plain one. The three sound timers run at their
// fastest, so the frame dispatches the most events a real frame does, and the event budget does not
// cut it short either.
TEST(DmaCatchUp, FrameWithTheLargestTransferEndsAtItsVerticalBlank) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    sys.runFrame();
    for (unsigned timer = 0; timer < 3; ++timer) sys.audio.cpu.writeTarget(timer, 1);
    sys.audio.cpu.writeControl(uint8_t(sys.audio.cpu.ram[0xF1] | 0x07));
    for (int n = 0; n < 8; ++n) programChannel(sys, n, {0x01, 0x18, 0x7F, 0x0000, 0});
    // LDA #$FF, STA $420B, then BRA to itself, from work RAM.
    const uint8_t program[] = {0xA9, 0xFF, 0x8D, 0x0B, 0x42, 0x80, 0xFE};
    std::copy(std::begin(program), std::end(program), sys.workRam + 0x1000);
    sys.programCounter = 0x7E1000;
    sys.setP(uint8_t(sys.getP() | 0x20));  // 8-bit A
    const uint32_t frame = sys.frameNumber;
    ::testing::internal::CaptureStdout();
    sys.runFrame();
    sys.runFrame();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(sys.programCounter, 0x7E1005u);
    EXPECT_GE(sys.frameNumber, frame + 1 + 8 * 65537 * 2048 / (System::s_linesPerFrame * System::s_lineLength));
    EXPECT_EQ(sys.currentLine, 225);
}

}  // namespace
}  // namespace KMRD::test

namespace KMRD::test {
namespace {

// 65,536 bytes from 16 bytes before the ROM's end, into each block path: the transfer wraps within
// the bank to the low pages instead of reading past the image (the checked build would stop).
TEST(DmaBadInput, LongTransferFromTheRomEnd) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    ASSERT_EQ(sys.romSize, 0x10000u);
    for (const uint8_t control : {uint8_t(0x00), uint8_t(0x01)}) {
        for (const uint8_t b : {uint8_t(0x04), uint8_t(0x18), uint8_t(0x22)}) {
            SCOPED_TRACE(std::to_string(b) + " pattern " + std::to_string(control));
            programChannel(sys, 0, {control, b, 0x01, 0xFFF0, 0});
            EventsHeld held(sys);
            sys.doMDMA_(0);
            EXPECT_EQ(sys.dmaChannels[0].aAddress, 0xFFF0);
        }
    }
    // The last 16 ROM bytes reached CGRAM first: the block path read them from the ROM's last page.
    sys.ppu.nCgramAddr = 0;
    programChannel(sys, 0, {0x00, 0x22, 0x01, 0xFFF0, 16});
    sys.doMDMA_(0);
    EXPECT_EQ(sys.ppu.aCgram[7], sys.romImage[0xFFFE] | sys.romImage[0xFFFF] << 8);
}

// Conversion addresses at the ends of BW-RAM and I-RAM wrap inside them.
TEST(DmaBadInput, ConversionAtTheEndsOfBwRamAndIram) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const LoadSettings saved = System::s_load;
    System::s_load.acceleratorFitted = 1;
    sys.cartridgeRamMask = System::kCartridgeRamCapacity - 1;
    std::memset(sys.cartridgeRam, 0, 0x800);
    std::memset(sys.cartridgeRam + 0x3FF00, 0, 0x100);
    sys.cartridgeRam[0] = 0x01;  // pixel 0 of tile 0's second row, after the wrap
    sys.kx1.charConvPending = 1;
    sys.kx1.charConvControl = 0x00 | 5 << 2;  // 8 bits a pixel, 32 tiles a row
    sys.kx1.dmaSource = 0x3FF00;  // rows are 256 bytes: row 1 starts at the wrap
    sys.kx1.dmaDest = 0x7FF;
    KPPU::writeIO(sys.ppu, 0x2115, 0x80);
    KPPU::writeIO(sys.ppu, 0x2116, 0x00);
    KPPU::writeIO(sys.ppu, 0x2117, 0x00);
    programChannel(sys, 0, {0x01, 0x18, 0x40, 0x0000, 64});
    sys.doMDMA_(0);
    EXPECT_EQ(sys.ppu.pVram[2], 0x80);          // plane 0 of row 1
    EXPECT_EQ(sys.acceleratorIram[0x001], 0x80);  // tile byte 2 of the buffer at $7FF
    // The whole count: 1,024 tiles read all round BW-RAM and the buffers all round I-RAM. Tile 0's second
    // row again starts at the wrap; the last tile (1,023, an odd one: the second buffer) reads its first
    // row at $F7F8 and lands where VRAM wraps, at byte 0.
    std::memset(sys.cartridgeRam, 0, System::kCartridgeRamCapacity);
    sys.cartridgeRam[0] = 0x01;
    sys.cartridgeRam[0xF7F8] = 0x01;
    std::memset(sys.ppu.pVram, 0, 0x10000);
    programChannel(sys, 0, {0x01, 0x18, 0x40, 0x0000, 0});
    sys.doMDMA_(0);
    System::s_load = saved;
    EXPECT_EQ(sys.ppu.pVram[64 + 2], 0x80);                 // tile 0, plane 0 of row 1
    EXPECT_EQ(sys.ppu.pVram[0], 0x80);                      // tile 1,023, plane 0 of row 0
    EXPECT_EQ(sys.acceleratorIram[(0x7FF + 64) & 0x7FF], 0x80);
    EXPECT_EQ(std::count(sys.ppu.pVram, sys.ppu.pVram + 0x10000, 0x80), 2);
}

// General DMA into CGRAM reaches the title's block rules as one block when its source crosses a 4 KiB
// page of contiguous host memory (work RAM), as the rules know palettes by their start and count; a
// source whose next page lies elsewhere in host memory is still split at that page.
struct CgramPagesCase {
    const char* name;
    uint16_t title;
    ChannelSetup channel;
    std::function<void(System&)> prepare;
    std::function<void(System&, const std::vector<uint16_t>& before)> check;
};

uint16_t colourAt(const uint8_t* bytes, int entry) {
    return uint16_t(bytes[2 * entry] | bytes[2 * entry + 1] << 8);
}

TEST(DmaCgramRulePages, RulesSeeTheWholeBlock) {
    const CgramPagesCase cases[] = {
        {"4099: a white palette from $7E:0F00 tones the current one down",
         4099,
         {0x00, 0x22, 0x7E, 0x0F00, 512},
         [](System& sys) { std::memset(sys.workRam + 0x0F00, 0xFF, 512); },
         [](System& sys, const std::vector<uint16_t>& before) {
             for (int i = 0; i < 256; ++i) {
                 const uint16_t c = before[size_t(i)];
                 const bool checked = i == 0 || i % 16 != 0;
                 const uint16_t toned = uint16_t((c & 0x8000) | (3 * (c & 31)) >> 2 | (c & 0x3E0) |
                                                 ((3 * (c >> 10 & 31) + 31) >> 2) << 10);
                 ASSERT_EQ(sys.ppu.aCgram[i], checked ? toned : c) << "entry " << i;
             }
         }},
        {"4252: 256 bytes from $7E:0F80 under the palette lock are dropped",
         4252,
         {0x00, 0x22, 0x7E, 0x0F80, 256},
         [](System& sys) {
             for (int i = 0; i < 256; ++i) sys.workRam[0x0F80 + i] = uint8_t(i * 3 + 1);
             t4252_backdropHeld = 1;
         },
         [](System& sys, const std::vector<uint16_t>& before) {
             t4252_backdropHeld = 0;
             EXPECT_EQ(std::vector<uint16_t>(sys.ppu.aCgram, sys.ppu.aCgram + 256), before);
             EXPECT_EQ(sys.ppu.nCgramAddr, 0);
         }},
        {"ROM end of bank $01, then the low RAM the bank wraps to: two blocks",
         4000,
         {0x00, 0x22, 0x01, 0xFF80, 256},
         [](System& sys) {
             for (int i = 0; i < 128; ++i) sys.workRam[i] = uint8_t(0xA0 + i);
         },
         [](System& sys, const std::vector<uint16_t>&) {
             for (int i = 0; i < 64; ++i) ASSERT_EQ(sys.ppu.aCgram[i], colourAt(sys.romImage + 0xFF80, i)) << i;
             for (int i = 64; i < 128; ++i) ASSERT_EQ(sys.ppu.aCgram[i], colourAt(sys.workRam, i - 64)) << i;
             EXPECT_EQ(sys.ppu.nCgramAddr, 256);
         }},
    };
    for (const CgramPagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto console = loadDmaConsole(c.title);
        System& sys = console->system();
        ASSERT_EQ(sys.romSize, 0x10000u);
        // A current palette of plain colours (no rule takes it).
        uint8_t palette[512];
        for (int i = 0; i < 512; ++i) palette[i] = uint8_t(i * 13 + 5) & ((i & 1) ? 0x7F : 0xFF);
        sys.ppu.nCgramAddr = 0;
        KPPU::writeCGRAMBlock(sys.ppu, palette, 512);
        sys.ppu.nCgramAddr = 0;
        const std::vector<uint16_t> before(sys.ppu.aCgram, sys.ppu.aCgram + 256);
        c.prepare(sys);
        programChannel(sys, 0, c.channel);
        {
            EventsHeld held(sys);
            sys.doMDMA_(0);
        }
        c.check(sys, before);
    }
}

}  // namespace
}  // namespace KMRD::test
