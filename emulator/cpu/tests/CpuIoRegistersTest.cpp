// The CPU I/O registers through the bus: math unit, counter latch, interrupt enables, status reads,
// DMA start, fast ROM, DMA channel registers, bank registers and the per-title rules.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/cpu/tests/EventsTestSystem.h"

namespace KMRD::test {
namespace {

using fakes::FakeLog;

// Fixture that reaches the CPU I/O registers only through the bus in bank 0, so every access takes
// the normal read or write path and charges its cycles like program code would.
class CpuIo : public EventsTestSystem {
protected:
    void SetUp() override {
        EventsTestSystem::SetUp();
        // Cycles are zeroed after mapping so that cycle expectations in a test, such as one
        // kAccessFast per write, count only that test's own accesses.
        mapImage();
        sys->cycles = 0;
    }
    void poke(uint16_t address, uint8_t value) { sys->write8(0, address, value); }
    uint8_t peek(uint16_t address) { return sys->read8(0, address); }
    // Two separate bus reads, low byte first, joined little-endian, so each call costs two
    // accesses and counts as two register reads.
    uint16_t peek16(uint16_t address) { return uint16_t(peek(address) | peek(uint16_t(address + 1)) << 8); }
};

// The product of $4202 and $4203 is readable at $4216/$4217 on the very next access, with no wait:
// 0xFF × 0xFF = 0xFE01; writing only $4203 again starts a new product with the kept $4202.
TEST_F(CpuIo, MultiplyIsReadyAtOnce) {
    poke(0x4202, 0xFF);
    poke(0x4203, 0xFF);
    EXPECT_EQ(peek16(0x4216), 0xFE01);
    poke(0x4203, 0x00);
    EXPECT_EQ(peek16(0x4216), 0x0000);
}

// The dividend goes in as two bytes at $4204/$4205 and the write to $4206 starts the division; the
// quotient is read at $4214 and the remainder at $4216. For example, 1000 / 7 gives 142 remainder
// 6, since 142 × 7 = 994. A zero divisor gives quotient 0xFFFF with the dividend as remainder, as
// in 0x1234 / 0.
TEST_F(CpuIo, DivideTable) {
    struct Row {
        uint16_t dividend;
        uint8_t divisor;
        uint16_t quotient, remainder;
    };
    const Row rows[] = {
        {0xFFFF, 1, 0xFFFF, 0}, {0x1234, 0, 0xFFFF, 0x1234}, {1000, 7, 142, 6}, {5, 200, 0, 5}, {0, 0, 0xFFFF, 0},
    };
    // All rows run on one system, and each row rewrites all three inputs, so no value carries from
    // the row before.
    for (const Row& r : rows) {
        poke(0x4204, uint8_t(r.dividend));
        poke(0x4205, uint8_t(r.dividend >> 8));
        poke(0x4206, r.divisor);
        EXPECT_EQ(peek16(0x4214), r.quotient) << r.dividend << " / " << int(r.divisor);
        EXPECT_EQ(peek16(0x4216), r.remainder) << r.dividend << " / " << int(r.divisor);
    }
}

// With mathHoldCount W still 0, a math write leaves interruptHoldOff alone. With W = 5, every
// listed data access sets the counter to W, and the two writes that start a calculation, $4203 and
// $4206, set it to 2W = 10.
TEST_F(CpuIo, MathHoldSetsTheInterruptHoldCounter) {
    sys->interruptHoldOff = 77;
    poke(0x4203, 1);
    EXPECT_EQ(sys->interruptHoldOff, 77) << "W = 0 leaves the counter alone";
    System::s_load.mathHoldCount = 5;
    const struct {
        uint16_t address;
        bool write;
        int32_t hold;
    } rows[] = {{0x4202, true, 5}, {0x4203, true, 10}, {0x4204, true, 5}, {0x4205, true, 5}, {0x4206, true, 10},
                {0x4214, false, 5}, {0x4215, false, 5}, {0x4216, false, 5}, {0x4217, false, 5}};
    for (const auto& r : rows) {
        // The counter is reset before each row so the check sees the value set by that one access,
        // not a sum of several.
        sys->interruptHoldOff = 0;
        if (r.write)
            poke(r.address, 3);
        else
            peek(r.address);
        EXPECT_EQ(sys->interruptHoldOff, r.hold) << std::hex << r.address;
    }
}

// A $4201 write latches the counters only when bit 7 falls from 1 to 0. The latched H is (cycles +
// 22528) × 341 / 349440, so at 100,000 units: 122,528 × 341 / 349,440 = 119.
TEST_F(CpuIo, CounterLatchOncePerFallingEdge) {
    sys->currentLine = 50;
    poke(0x4201, 0x80);
    EXPECT_EQ(sys->counterLatched, 0);
    sys->cycles = 100000 - kAccessFast;  // the write's own access comes first
    poke(0x4201, 0x00);
    EXPECT_EQ(sys->counterLatched, 1);
    EXPECT_EQ(sys->latchedH, (100000 + 22528) * 341 / 349440);
    EXPECT_EQ(sys->latchedV, 50);
    // The flag is cleared by hand so the next write, with bit 7 already 0, shows that no second
    // latch happens.
    sys->counterLatched = 0;
    poke(0x4201, 0x00);
    EXPECT_EQ(sys->counterLatched, 0) << "no edge, no latch";
    // $4213 gives back the last value written to $4201: here 0x00, and 0x7F after the later write.
    EXPECT_EQ(peek(0x4213), 0x00);

    // Past the line end the latch counts into the next line.
    poke(0x4201, 0x80);
    sys->cycles = 349440 + 1000 - kAccessFast;
    poke(0x4201, 0x7F);
    EXPECT_EQ(sys->latchedH, (1000 + 22528) * 341 / 349440);
    EXPECT_EQ(sys->latchedV, 51);
    EXPECT_EQ(peek(0x4213), 0x7F);
    // The controller receives every $4201 write, including the ones that latch nothing.
    EXPECT_EQ(pad.calls, (std::vector<std::string>{"write4201(128)", "write4201(0)", "write4201(0)", "write4201(128)",
                                                   "write4201(127)"}));
    EXPECT_EQ(sys->last4201, 0x7F);
}

TEST_F(CpuIo, NmiEnabledLateInVblankRaisesOneNmi) {
    runToLine(224 + 10);
    ASSERT_EQ(sys->vblankFlag, 1);
    poke(0x4200, 0x80);
    EXPECT_EQ(sys->interruptFlags & 0x80, 0x80);
    EXPECT_EQ(sys->nmiDelay, 4);
    EXPECT_EQ(sys->irqSources & 0x80, 0x80);
    // interruptFlags is cleared by hand so that the effect of the disable and re-enable below
    // shows on its own.
    sys->interruptFlags = 0;
    poke(0x4200, 0x00);
    poke(0x4200, 0x80);
    EXPECT_EQ(sys->interruptFlags, 0) << "a second enable in the same frame raises nothing";
    EXPECT_EQ(sys->last4200, 0x80);
    EXPECT_EQ(sys->nmiEnable, 1);
}

TEST_F(CpuIo, NmiEnableAfterAVblankReadOrLateRaisesNothing) {
    runToLine(224 + 10);
    peek(0x4210);
    poke(0x4200, 0x80);
    EXPECT_EQ(sys->interruptFlags, 0) << "$4210 read first";

    // SetUp runs again so the second case starts from a freshly set-up system at power-on.
    SetUp();
    runToLine(224 + 16);
    poke(0x4200, 0x80);
    EXPECT_EQ(sys->interruptFlags, 0) << "more than 15 lines into vblank";
}

// In $4210, bit 7 is the vblank NMI flag, which the first read clears; the low bits read 0x02.
// With open bus 0xFF the second read is 0x72, so bits 4-6 come from open bus while bit 7 stays
// clear.
TEST_F(CpuIo, StatusReadsAfterVblankStart) {
    sys->openBus = 0;
    runToLine(225);
    EXPECT_EQ(peek(0x4210), 0x82);
    EXPECT_EQ(peek(0x4210), 0x02);
    sys->openBus = 0xFF;
    EXPECT_EQ(peek(0x4210), 0x72);
    // $4212: vblank, auto-read busy through V + 3, HBlank from its position.
    sys->openBus = 0;
    sys->cycles = 0;
    EXPECT_EQ(peek(0x4212), 0x81);
    sys->cycles = System::s_hblankPosition;
    EXPECT_EQ(peek(0x4212), 0xC1);
    runToLine(228);
    sys->cycles = 0;
    EXPECT_EQ(peek(0x4212), 0x80);
    runToLine(10);
    EXPECT_EQ(peek(0x4212), 0x00);
}

TEST_F(CpuIo, Read4211DropsAnIrqThatTheIFlagHolds) {
    sys->flagI = 1;
    sys->interruptFlags = 0x40;
    sys->irqSources = 0x20;
    sys->irqDelay = 1;
    for (int i = 0; i < 4; ++i) sys->tickInterrupts();
    EXPECT_EQ(sys->interruptFlags, 0x40);
    sys->openBus = 0;
    sys->cycles = 0;
    EXPECT_EQ(peek(0x4211), 0x80);
    EXPECT_EQ(sys->interruptFlags, 0);
    EXPECT_EQ(sys->irqSources, 0);
    EXPECT_EQ(peek(0x4211), 0x00);
    sys->flagI = 0;
    const uint32_t pc = sys->programCounter;
    sys->tickInterrupts();
    sys->tickInterrupts();
    EXPECT_EQ(sys->programCounter, pc) << "no IRQ entered";
}

// Writing 0 to $420B runs no channel and costs only the write access. Writing 0x05 runs channel 0,
// then channel 2, in bit order; the expected charge is the write access, then 2 × 2 × 2048 for the
// two channels, then a closing 3 × 1536.
TEST_F(CpuIo, GeneralDmaRunsTheChannelsInOrderThenChargesThree) {
    sys->dmaChannels[0].byteCount = 1;
    sys->dmaChannels[2].byteCount = 1;
    poke(0x420B, 0x00);
    EXPECT_TRUE(FakeLog::calls.empty());
    EXPECT_EQ(sys->cycles, kAccessFast);
    sys->cycles = 0;
    poke(0x420B, 0x05);
    EXPECT_EQ(FakeLog::calls, (std::vector<std::string>{"System::doMDMA_(0)", "System::doMDMA_(2)"}));
    EXPECT_EQ(sys->cycles, kAccessFast + 2 * 2 * 2048 + 3 * 1536);
}

// For title 4264, channel 1 is skipped while outside vblank and forced blank, but channel 0 still
// runs. Once forced blank is set, channel 1 runs.
TEST_F(CpuIo, Title4264TransfersChannel1OnlyInVblankOrForcedBlank) {
    System::s_load.titleNumber = 4264;
    for (auto& ch : sys->dmaChannels) ch.byteCount = 1;
    poke(0x420B, 0x03);
    EXPECT_EQ(FakeLog::calls, (std::vector<std::string>{"System::doMDMA_(0)"}));
    FakeLog::calls.clear();
    sys->dmaChannels[1].byteCount = 1;
    sys->ppu.bForcedBlank = 1;
    poke(0x420B, 0x02);
    EXPECT_EQ(FakeLog::calls, (std::vector<std::string>{"System::doMDMA_(1)"}));
}

// All eight channels are reset to their default settings, with source bank $7E and step 1, and
// started three times in a row, with event checks in between. The cycle counter must stay positive
// after each transfer.
TEST_F(CpuIo, BackToBackFullDmasDoNotOverflowTheCycleCounter) {
    for (int i = 0; i < 3; ++i) {
        for (auto& ch : sys->dmaChannels) {
            ch = System::DmaChannel{};
            ch.refreshSourceOnWrite = 1;
            ch.aBank = 0x7E;
            ch.step = 1;
        }
        poke(0x420B, 0xFF);
        ASSERT_GT(sys->cycles, 0) << "after transfer " << i;
        sys->checkEvents();
    }
    FakeLog::accesses.clear();
}

TEST_F(CpuIo, FastRomRewritesOnceAndNotWithTheAccelerator) {
    // Access times are indexed bank × 16 + page, so each bank has sixteen 4 KiB pages.
    const auto time = [&](uint32_t bank, uint32_t page) { return sys->pages.accessTime[bank * 16 + page]; };
    // Setting bit 0 of $420D makes $80-$BF:8000-FFFF and all of $C0-$FF fast. The lower halves of
    // those banks and the banks below $80 stay slow.
    poke(0x420D, 0x01);
    EXPECT_EQ(time(0x80, 0x8), kAccessFast);
    EXPECT_EQ(time(0xBF, 0xF), kAccessFast);
    EXPECT_EQ(time(0xC0, 0x0), kAccessFast);
    EXPECT_EQ(time(0xFF, 0xF), kAccessFast);
    EXPECT_EQ(time(0x80, 0x7), kAccessSlow) << "the low half of banks $80-$BF keeps its time";
    EXPECT_EQ(time(0x00, 0x8), kAccessSlow);
    EXPECT_EQ(time(0x40, 0x8), kAccessSlow);
    // Index 0xC00 is bank $C0, page 0. The planted value survives a write with the same bit, which
    // shows the tables are rewritten only when the bit changes.
    sys->pages.accessTime[0xC00] = 999;
    poke(0x420D, 0x01);
    EXPECT_EQ(time(0xC0, 0x0), 999) << "same bit: no rewrite";
    poke(0x420D, 0x00);
    EXPECT_EQ(time(0xC0, 0x0), kAccessSlow);
    EXPECT_EQ(time(0x80, 0x8), kAccessSlow);

    // With the accelerator fitted, the write leaves the access times alone, but the value still
    // reaches the shadow.
    System::s_load.acceleratorFitted = 1;
    poke(0x420D, 0x01);
    EXPECT_EQ(time(0x80, 0x8), kAccessSlow);
    EXPECT_EQ(sys->ioShadow[0x420D], 0x01);
}

// Channel 5's registers read back what was written, except these: $435A returns only its low seven
// bits, and $435B and $435F read 0.
TEST_F(CpuIo, DmaChannelRegistersTable) {
    struct Row {
        uint16_t address;
        uint8_t written, readBack;
    };
    const Row rows[] = {
        {0x4350, 0xDB, 0xDB}, {0x4351, 0x18, 0x18}, {0x4352, 0x34, 0x34}, {0x4353, 0x12, 0x12},
        {0x4354, 0x7E, 0x7E}, {0x4355, 0xCD, 0xCD}, {0x4356, 0xAB, 0xAB}, {0x4357, 0x05, 0x05},
        {0x4358, 0x78, 0x78}, {0x4359, 0x56, 0x56}, {0x435A, 0x85, 0x05}, {0x435B, 0x99, 0x00},
        {0x435F, 0x99, 0x00},
    };
    for (const Row& r : rows) {
        poke(r.address, r.written);
        char text[64];
        std::snprintf(text, sizeof text, "$%04X written $%02X", r.address, r.written);
        EXPECT_EQ(peek(r.address), r.readBack) << text;
        EXPECT_EQ(sys->ioShadow[r.address], 0) << text << ": channel registers skip the shadow";
    }
    // 0xDB decodes as pattern 3 in bits 0-2, bit 3 fixing the address, bit 6 indirect and bit 7
    // direction. $4355/$4356 feed both indirectAddress and byteCount, and $435A splits into a
    // repeat bit 7 and a seven-bit line counter.
    const System::DmaChannel& ch = sys->dmaChannels[5];
    EXPECT_EQ(ch.pattern, 3);
    EXPECT_EQ(ch.toA, 0x80);
    EXPECT_EQ(ch.indirect, 0x40);
    EXPECT_EQ(ch.step, 0) << "bit 3 fixes the address";
    EXPECT_EQ(ch.aAddress, 0x1234);
    EXPECT_EQ(ch.indirectAddress, 0xABCD);
    EXPECT_EQ(ch.byteCount, 0xABCD);
    EXPECT_EQ(ch.tableAddress, 0x5678);
    EXPECT_EQ(ch.repeat, 0x80);
    EXPECT_EQ(ch.lineCounter, 0x05);
    // Bit 4 alone makes the address count down; with bits 3 and 4 both clear it counts up.
    poke(0x4350, 0x10);
    EXPECT_EQ(ch.step, -1);
    poke(0x4350, 0x00);
    EXPECT_EQ(ch.step, 1);
}

// When refreshSourceOnWrite is set, a write to the table address clears the cached source pointer,
// but writes to the A-address registers do not.
TEST_F(CpuIo, PointerResetFollowsTheChannelFlag) {
    static const uint8_t data[4] = {};
    System::DmaChannel& ch = sys->dmaChannels[7];
    ch.source = data;
    poke(0x4372, 0x00);
    EXPECT_EQ(ch.source, data) << "the source address registers keep the pointer";
    poke(0x4378, 0x40);
    EXPECT_EQ(ch.source, nullptr);
    // Only the low byte was written, so the high byte stays 0.
    EXPECT_EQ(ch.tableAddress, 0x0040);
    // Titles 4249-4251 (flag 0): an entry in progress keeps its pointer.
    ch.refreshSourceOnWrite = 0;
    ch.source = data;
    for (uint16_t address = 0x4374; address <= 0x4379; ++address) poke(address, 1);
    EXPECT_EQ(ch.source, data);
}

// Fixture that maps a 4 MiB image. readEntry turns a read-table entry into its host pointer, and
// rom points into the image, so mappings can be compared as addresses.
class CpuIoBanks : public CpuIo {
protected:
    void SetUp() override {
        CpuIo::SetUp();
        mapImage(25, 4u << 20);
    }
    const uint8_t* readEntry(uint32_t bank, uint32_t page) { return hostBlock(sys->pages.read[bank * 16 + page]); }
    const uint8_t* rom(uint32_t offset) { return sys->romImage + offset; }
};

TEST_F(CpuIoBanks, Register4805MapsBothWindows) {
    // The write-table entry is saved first, to show that bank register writes change only the read
    // table.
    const uintptr_t writeEntry = sys->pages.write[0x20 * 16 + 8];
    // With the value 2, the upper halves of $20-$3F (32 × 32 KiB = 1 MiB) show image offsets 1-2
    // MiB, and $D0-$DF (16 × 64 KiB) shows offsets from 2 MiB. With $82, the $20-$3F window also
    // starts at 2 MiB.
    poke(0x4805, 0x02);
    EXPECT_EQ(readEntry(0x20, 0x8), rom(1u << 20));
    EXPECT_EQ(readEntry(0x20, 0x9), rom((1u << 20) + 0x1000));
    EXPECT_EQ(readEntry(0x3F, 0xF), rom((2u << 20) - 0x1000));
    EXPECT_EQ(readEntry(0xD0, 0x0), rom(2u << 20));
    EXPECT_EQ(readEntry(0xDF, 0xF), rom((3u << 20) - 0x1000));
    EXPECT_EQ(sys->pages.write[0x20 * 16 + 8], writeEntry) << "the write half is untouched";
    EXPECT_EQ(peek(0x4805), 0x02);
    poke(0x4805, 0x82);
    EXPECT_EQ(readEntry(0x20, 0x8), rom(2u << 20));
    EXPECT_EQ(readEntry(0xD0, 0x0), rom(2u << 20));
    // Block 5 of a 4 MiB image wraps to its second MiB.
    poke(0x4806, 0x85);
    EXPECT_EQ(readEntry(0x80, 0x8), rom(1u << 20));
    EXPECT_EQ(readEntry(0xE0, 0x0), rom(1u << 20));
}

// Every value of $4804-$4807 is tried on an image of 3 MiB + 8 KiB. Each host read entry must
// point either at a whole 4 KiB block inside the image or outside the image altogether, never at a
// block that runs past its end.
TEST_F(CpuIoBanks, EveryBankRegisterByteMapsInsideTheImage) {
    // An image that is not a whole number of MiB.
    mapImage(25, (3u << 20) + 0x2000);
    const uint8_t* first = sys->romImage;
    const uint8_t* last = sys->romImage + sys->romSize - 0x1000;
    for (uint16_t address = 0x4804; address <= 0x4807; ++address) {
        for (int value = 0; value < 256; ++value) {
            poke(address, uint8_t(value));
            // Indices 0x000-0xFFF cover all 256 banks × 16 pages.
            for (uint32_t index = 0x000; index < 0x1000; ++index) {
                const uintptr_t entry = sys->pages.read[index];
                // Entries that are not host pointers hold no address to check.
                if (!isHostEntry(entry)) continue;
                const uint8_t* block = hostBlock(entry);
                const bool inRom = block >= first && block <= last;
                const bool elsewhere = block < sys->romImage || block >= sys->romImage + sys->romSize;
                ASSERT_TRUE(inRom || elsewhere) << std::hex << "$" << address << "=" << value << " page " << index;
            }
        }
    }
}

// The auto-read words come out little-endian, with the low byte at the even address: 0x8040 reads
// 0x40 at $4218 and 0x80 at $4219. $4016/$4017 are read from the controller's serial queues.
TEST_F(CpuIo, PadRegistersGoThroughTheController) {
    pad.padWords[0] = 0x8040;
    pad.padWords[1] = 0x1234;
    pad.padWords[2] = 0x5678;
    pad.padWords[3] = 0x9ABC;
    pad.serial4016 = {1, 0};
    pad.serial4017 = {0x1D};
    const uint16_t addresses[] = {0x4218, 0x4219, 0x421A, 0x421B, 0x421C, 0x421D, 0x421E, 0x421F};
    const uint8_t expected[] = {0x40, 0x80, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(peek(addresses[i]), expected[i]) << std::hex << addresses[i];
    sys->cycles = 0;
    EXPECT_EQ(peek(0x4016), 1);
    EXPECT_EQ(peek(0x4017), 0x1D);
    EXPECT_EQ(sys->cycles, 2 * CPU::internalCycle) << "$4000-$41FF reads add an internal operation";
    pad.calls.clear();
    sys->cycles = 0;
    poke(0x4016, 1);
    poke(0x4017, 0);
    poke(0x4200, 0x81);
    // Each of the three writes charges a fast access, and the two writes in $4000-$41FF add an
    // internal cycle each.
    EXPECT_EQ(sys->cycles, kAccessFast * 3 + 2 * CPU::internalCycle);
    EXPECT_EQ(pad.calls, (std::vector<std::string>{"write4016(1)", "write4017(0)", "write4200(129)"}));
    EXPECT_EQ(sys->last4016, 1);
    // 0x81 sets bit 0, auto-joypad enable, as well as the NMI enable in bit 7.
    EXPECT_EQ(sys->autoJoypadEnable, 1);
    EXPECT_EQ(sys->ioShadow[0x4016], 1);

    // Without a controller the ports read 0 (auto) or open bus (serial).
    KMRDEmuCore::s_instance = nullptr;
    sys->openBus = 0x5A;
    EXPECT_EQ(peek(0x4218), 0);
    EXPECT_EQ(peek(0x421B), 0);
    EXPECT_EQ(peek(0x4016), 0x5A);
}

// Reads of registers that are write-only or unhandled return openBus. Writes to unhandled
// addresses land in the shadow, and $4800/$4801 read back from it.
TEST_F(CpuIo, OtherAddressesReadOpenBusAndWriteTheShadow) {
    sys->openBus = 0x3C;
    for (uint16_t address : {0x4000, 0x4100, 0x4200, 0x420B, 0x4220, 0x4380, 0x4802, 0x5FFF})
        EXPECT_EQ(peek(address), 0x3C) << std::hex << address;
    poke(0x5ABC, 0x99);
    EXPECT_EQ(sys->ioShadow[0x5ABC], 0x99);
    poke(0x4800, 0x11);
    poke(0x4801, 0x22);
    EXPECT_EQ(peek(0x4800), 0x11);
    EXPECT_EQ(peek(0x4801), 0x22);
}

// For title 4351, a $4200 write with the V-timer enable while the V timer is 0 sets hTimer to 0x20
// and adds bit 4. So 0xA0 is stored as 0xB0 in both last4200 and the shadow.
TEST_F(CpuIo, Title4351EnablesTheHTimerForAVOnlySetup) {
    System::s_load.titleNumber = 4351;
    poke(0x4200, 0xA0);
    EXPECT_EQ(sys->hTimer, 0x20);
    EXPECT_EQ(sys->hTimerIrqEnable, 1);
    EXPECT_EQ(sys->last4200, 0xB0);
    EXPECT_EQ(sys->ioShadow[0x4200], 0xB0);
    poke(0x4209, 3);
    poke(0x4200, 0xA0);
    EXPECT_EQ(sys->hTimerIrqEnable, 0) << "V timer not 0: no change";
}

// eventKind is set to EndOfLine by hand so that any re-plan shows as a change. For title 4229, a
// $4200 write re-plans only once frameDone is set.
TEST_F(CpuIo, Title4229ReplansOnlyWhileTheFrameIsDone) {
    System::s_load.titleNumber = 4229;
    sys->now = 0;
    sys->eventKind = EndOfLine;
    poke(0x4200, 0x10);
    EXPECT_EQ(sys->eventKind, EndOfLine) << "no re-plan";
    sys->frameDone = 1;
    poke(0x4200, 0x10);
    EXPECT_NE(sys->eventKind, EndOfLine);
}

// For title 4167, each case plants a value first and then writes from one listed program address.
// Reading back the planted value shows the write was replaced. After the $0091F2 case sets the
// latch, writes are no longer replaced until the address $7E:DB40 with indirect bank $7E clears
// it.
TEST_F(CpuIo, Titles4167And4168RewriteChannel7Bytes) {
    struct Step {
        uint32_t pc;
        uint16_t address;
        uint8_t value, stored;
    };
    // Title 4167, compare byte $DF.
    System::s_load.titleNumber = 4167;
    // Sets the program counter before the write, since the rewrite depends on it, and returns the
    // stored byte.
    const auto write = [&](const Step& s) {
        sys->programCounter = s.pc;
        poke(s.address, s.value);
        return peek(s.address);
    };
    poke(0x4372, 0xDF);
    EXPECT_EQ(write({0x0091E2, 0x4372, 0x40, 0}), 0xDF) << "P1";
    poke(0x4373, 0x83);
    EXPECT_EQ(write({0x0091E9, 0x4373, 0xDB, 0}), 0x83) << "P2";
    poke(0x4374, 0x01);
    EXPECT_EQ(write({0x0091F0, 0x4374, 0x7E, 0}), 0x01) << "P3";
    poke(0x4377, 0x01);
    EXPECT_EQ(write({0x0091F2, 0x4377, 0x7E, 0}), 0x01) << "P4 sets the latch";
    EXPECT_EQ(write({0x0091F0, 0x4374, 0x7E, 0}), 0x7E) << "latched: no rewrite";
    // $7E:DB40 with indirect bank $7E clears the latch.
    poke(0x4372, 0x40);
    poke(0x4373, 0xDB);
    poke(0x4377, 0x7E);
    poke(0x4374, 0x7E);
    poke(0x4374, 0x01);
    EXPECT_EQ(write({0x0091F0, 0x4374, 0x7E, 0}), 0x01) << "latch cleared again";
    EXPECT_EQ(write({0x0091F1, 0x4374, 0x7E, 0}), 0x7E) << "other program address";
}

// Writes every value to every address in $4000-$5FFF, then reads each address once, checking only
// that all of them complete. Channels are re-armed with one byte before each $420B write, cycles
// are zeroed per write, and the access log is cleared every 256 addresses to keep it small.
TEST_F(CpuIo, EveryWriteAndReadOfThePageCompletes) {
    for (uint32_t address = 0x4000; address < 0x6000; ++address) {
        for (int value = 0; value < 256; ++value) {
            if (address == 0x420B)
                for (auto& ch : sys->dmaChannels) ch.byteCount = 1;
            sys->cycles = 0;
            poke(uint16_t(address), uint8_t(value));
        }
        if ((address & 0xFF) == 0) FakeLog::accesses.clear();
    }
    for (uint32_t address = 0x4000; address < 0x6000; ++address) peek(uint16_t(address));
    SUCCEED();
}

}  // namespace
}  // namespace KMRD::test
