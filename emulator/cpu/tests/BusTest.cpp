// The bus operations: page crossings, charges taken from the access-time table, DMA, cartridge RAM
// and its write record, I/O routing and host pointers.

#include <gtest/gtest.h>

#include "emulator/cpu/tests/TestSystem.h"
#include "emulator/stubs/ScriptedController.h"

namespace KMRD::test {
namespace {

using fakes::Access;
using fakes::FakeLog;
using fakes::Unit;

class Bus : public SystemTest {
protected:
    // The work-RAM fill i ^ (i >> 8) ^ (i >> 16) makes neighbouring bytes differ, so a byte read
    // from the wrong offset shows. Cycles are zeroed so that each test sees only its own charges.
    void SetUp() override {
        SystemTest::SetUp();
        mapImage();
        for (uint32_t i = 0; i < sizeof sys->workRam; ++i) sys->workRam[i] = uint8_t(i ^ (i >> 8) ^ (i >> 16));
        sys->cycles = 0;
    }
};

TEST_F(Bus, Read16AcrossAPageUsesTwoLookups) {
    // $7E:1FFF and $7E:2000 lie in different host pages; give the second its own block.
    static uint8_t other[4096];
    other[0] = 0xC3;
    // Page index is the address >> 12, so entry $7E2 covers $7E:2000-$2FFF and receives the high
    // byte of the read.
    sys->pages.read[0x7E2] = hostEntry(other);
    EXPECT_EQ(sys->read16(0x7E1FFF), uint16_t(sys->workRam[0x1FFF] | 0xC3 << 8));
    // Reads add no charge, even when they span two pages.
    EXPECT_EQ(sys->cycles, 0);
}

TEST_F(Bus, Read16AtTheBankEndTakesTheHighByteFromTheNextBank) {
    // $12:FFFF is ROM, $13:0000 work RAM.
    const uint16_t word = sys->read16(0x12FFFF);
    // Bank $12's $FFFF is expected at image offset $12 * $8000 + $7FFF, that is 32 KiB of image
    // per bank.
    EXPECT_EQ(word & 0xFF, image[0x12 * 0x8000 + 0x7FFF]);
    EXPECT_EQ(word >> 8, sys->workRam[0]);
    EXPECT_EQ(sys->read16(0x7EFFFF), uint16_t(sys->workRam[0xFFFF] | sys->workRam[0x10000] << 8));
}

TEST_F(Bus, Write16AtTheBankEndCarriesIntoTheNextBankAndWraps) {
    sys->write16(0x7EFFFF, 0xBEEF);
    EXPECT_EQ(sys->workRam[0xFFFF], 0xEF);
    EXPECT_EQ(sys->workRam[0x10000], 0xBE);
    // Both bytes fall in work RAM pages, so each is charged kAccessSlow.
    EXPECT_EQ(sys->cycles, 2 * kAccessSlow);

    sys->cycles = 0;
    // Page $FFF is $FF:F000-$FFFF. Its 1000 is charged for the ignored ROM byte, and the address
    // then wraps from $FFFFFF to $00:0000.
    sys->pages.accessTime[0xFFF] = 1000;  // charges come from the table, page by page
    sys->write16(0xFFFFFF, 0x1234);       // ROM (ignored), then $00:0000
    EXPECT_EQ(sys->workRam[0], 0x12);
    EXPECT_EQ(sys->cycles, 1000 + kAccessSlow);

    sys->cycles = 0;
    // $00:FFFF + 1 is $01:0000, which shares work RAM, so the high byte lands in workRam[0].
    sys->write16(0x00FFFF, 0x5678);  // high byte to $01:0000
    EXPECT_EQ(sys->workRam[0], 0x56);
}

TEST_F(Bus, Write16InsideAPageChargesTwiceThePageTimeOnce) {
    // $1234 and $1235 are both in page $7E1, so the write costs 2 * 700 = 1400.
    sys->pages.accessTime[0x7E1] = 700;
    sys->write16(0x7E1234, 0xA55A);
    EXPECT_EQ(sys->cycles, 1400);
    EXPECT_EQ(sys->workRam[0x1234], 0x5A);
    EXPECT_EQ(sys->workRam[0x1235], 0xA5);
}

TEST_F(Bus, Write16AcrossPagesChargesEachBytesOwnPage) {
    FakeLog::reset();
    // Only the high byte reaches the fake, as one logged write of $22 to $2000.
    sys->write16(0x001FFF, 0x2211);  // work RAM (2048), then the picture unit page (1536)
    EXPECT_EQ(sys->cycles, kAccessSlow + kAccessFast);
    EXPECT_EQ(sys->workRam[0x1FFF], 0x11);
    ASSERT_EQ(FakeLog::accesses.size(), 1u);
    EXPECT_EQ(FakeLog::accesses[0], (Access{Unit::PictureUnit, true, 0x2000, 0x22}));
}

TEST_F(Bus, WritesWhileDmaIsActiveStoreWithoutCharge) {
    // With dmaActive non-zero, the stores still land, including the one that crosses from $0FFF to
    // $1000, but nothing is charged.
    sys->dmaActive = 1;
    sys->write8(0x7E, 0x0042, 0x99);
    sys->write16(0x7E0100, 0x1234);
    sys->write16(0x7E0FFF, 0x5678);
    EXPECT_EQ(sys->cycles, 0);
    EXPECT_EQ(sys->workRam[0x42], 0x99);
    EXPECT_EQ(sys->workRam[0x100], 0x34);
    EXPECT_EQ(sys->workRam[0x1000], 0x56);
}

TEST_F(Bus, Write8ChargesEvenWhenThePageIgnoresTheWrite) {
    const uint8_t before = image[0x8000];
    // Page $018 is $01:8000, a ROM page. The charge is taken even though the image byte is
    // unchanged.
    sys->pages.accessTime[0x018] = 1111;
    sys->write8(0x01, 0x8000, 0x00);  // ROM
    EXPECT_EQ(sys->cycles, 1111);
    EXPECT_EQ(image[0x8000], before);
}

TEST_F(Bus, ReadsOfUnmappedPagesGiveTheOpenBusByteAndLatchNothing) {
    sys->openBus = 0x6B;
    EXPECT_EQ(sys->read8(0x00, 0x6000), sys->pages.scratchRam[0]);  // mapped scratch
    // Marking page $006 unmapped makes the same page return openBus, once for each byte of a
    // 16-bit read.
    sys->pages.read[0x006] = kPageUnmapped;
    EXPECT_EQ(sys->read8(0x00, 0x6123), 0x6B);
    EXPECT_EQ(sys->read16(0x006123), 0x6B6B);
    EXPECT_EQ(sys->read8(0x7E, 0x0001), sys->workRam[1]);
    // Reads from an unmapped page must not overwrite the latch.
    EXPECT_EQ(sys->openBus, 0x6B);
}

TEST_F(Bus, IoPagesCallTheUnitOncePerByteLowFirst) {
    // The CPU I/O page: $4218/$4219 read port 1 through the controller, low byte first; a 16-bit
    // write to $4202 sets the multiplicand and then, through $4203, multiplies.
    fakes::ScriptedController pad;
    pad.padWords[0] = 0x2143;
    KMRDEmuCore emu{};
    emu.controller = &pad;
    // The controller is reached through the static instance, which is reset before the local emu
    // goes out of scope.
    KMRDEmuCore::s_instance = &emu;
    EXPECT_EQ(sys->read16(0x804218), uint16_t(0x2143));
    sys->write16(0x004202, 0x0807);
    KMRDEmuCore::s_instance = nullptr;
    EXPECT_EQ(pad.calls, (std::vector<std::string>{"readAutoPortLow(0)", "readAutoPortHigh(0)"}));
    // $07 (written to $4202) times $08 (written to $4203) gives $38.
    EXPECT_EQ(sys->productOrRemainder, 0x38);
    // The read charges nothing, so the two charges are the two bytes of the write.
    EXPECT_EQ(sys->cycles, 2 * kAccessFast);

    // The picture unit's page goes to its fake the same way.
    FakeLog::responder = [](Unit, uint16_t address) { return uint8_t(address >> 4); };
    EXPECT_EQ(sys->read16(0x80213E), uint16_t(0x13 | 0x13 << 8));
    sys->write16(0x002118, 0x0201);
    const std::vector<Access> expected = {
        {Unit::PictureUnit, false, 0x213E, 0x13},
        {Unit::PictureUnit, false, 0x213F, 0x13},
        {Unit::PictureUnit, true, 0x2118, 0x01},
        {Unit::PictureUnit, true, 0x2119, 0x02},
    };
    EXPECT_EQ(FakeLog::accesses, expected);
}

TEST_F(Bus, CartridgeRamWritesUpdateTheRecord) {
    // Starting the lowest mark at $FFFF lets the first recorded write lower it.
    sys->sramLowest = 0xFFFF;
    sys->write16(0x700010, 0xABCD);  // RAM-size byte 3: kind 3 in bank $70
    EXPECT_EQ(cartridgeRam[0x10], 0xCD);
    EXPECT_EQ(cartridgeRam[0x11], 0xAB);
    EXPECT_EQ(sys->sramWritten, 1);
    EXPECT_EQ(sys->sramLowest, 0x0010);
    EXPECT_EQ(sys->sramHighest, 0x0010);
    // The two-byte write adds 2 to the count, yet both marks stay at $0010, the word's start.
    EXPECT_EQ(sys->sramWriteCount, 2);
    sys->write8(0x70, 0x0004, 1);
    sys->write8(0x71, 0x0020, 1);
    // Banks $70 and $71 feed the same marks, which follow only the 16-bit address.
    EXPECT_EQ(sys->sramLowest, 0x0004);
    EXPECT_EQ(sys->sramHighest, 0x0020);
    EXPECT_EQ(sys->sramWriteCount, 4);
}

TEST_F(Bus, CartridgeRamPagesWithoutRamChangeNothing) {
    // With mask and size zero, writes are dropped and every offset reads cartridgeRam[0], so both
    // bytes of the 16-bit read are $42.
    sys->cartridgeRamMask = 0;
    sys->cartridgeRamSize = 0;
    sys->sramLowest = 0xFFFF;
    cartridgeRam[0] = 0x42;
    sys->write8(0x70, 0x0005, 9);
    sys->write16(0x700006, 0x0909);
    EXPECT_EQ(sys->read8(0x70, 0x0005), 0x42);
    EXPECT_EQ(sys->read16(0x700005), 0x4242);
    EXPECT_EQ(cartridgeRam[5], 0);
    EXPECT_EQ(cartridgeRam[0], 0x42);
    EXPECT_EQ(sys->sramWritten, 0);
    EXPECT_EQ(sys->sramLowest, 0xFFFF);
    EXPECT_EQ(sys->sramWriteCount, 0);
}

// One call to markSramWritten: title number, bank, address, and whether the write should be
// recorded.
struct SramFilterCase {
    uint16_t title;
    uint8_t bank;
    uint16_t address;
    bool recorded;
};

// Many rows come in pairs one address, bank or title apart, pinning both sides of each title's
// recorded range.
const SramFilterCase kSramFilterCases[] = {
    {4100, 0x70, 0x0000, true},   {4252, 0x40, 0x1FFD, true},   {4252, 0x40, 0x1FFE, false},
    {4253, 0x3F, 0x0000, false},  {4253, 0xC0, 0x0100, true},   {4255, 0x70, 0x7F00, true},
    {4256, 0x70, 0x7EFF, false},  {4258, 0x70, 0x7FFF, true},   {4259, 0x7D, 0x0000, true},
    {4670, 0x7E, 0x0000, false},  {4676, 0x70, 0x8000, false},  {4667, 0x70, 0x0000, false},
    {4674, 0x70, 0x3912, false},  {4668, 0x70, 0x3912, true},   {4668, 0x71, 0x3912, false},
    {4677, 0x70, 0x3A45, true},   {4677, 0x70, 0x3A46, false},  {4669, 0x70, 0xFC00, true},
    {4675, 0x70, 0x7E7B, true},   {4675, 0x70, 0x7E7C, false},  {4669, 0x71, 0x7C00, false},
};

class SramFilters : public SystemTest, public ::testing::WithParamInterface<size_t> {};

// Calls markSramWritten directly for a single byte, with the title set in the load settings.
TEST_P(SramFilters, RecordOnlyTheTitlesSaveArea) {
    const SramFilterCase& c = kSramFilterCases[GetParam()];
    System::s_load.titleNumber = c.title;
    sys->sramLowest = 0xFFFF;
    sys->markSramWritten(c.bank, c.address, 1);
    EXPECT_EQ(sys->sramWritten, c.recorded ? 1 : 0)
        << "title " << c.title << " at $" << std::hex << int(c.bank) << ":" << c.address;
    EXPECT_EQ(sys->sramWriteCount, c.recorded ? 1 : 0) << "title " << c.title;
}

// One test instance per table row.
INSTANTIATE_TEST_SUITE_P(Table, SramFilters, ::testing::Range<size_t>(0, std::size(kSramFilterCases)));

TEST_F(Bus, HostPointerGivesHostBytesAndNullForIoPages) {
    EXPECT_EQ(sys->hostPointer(0x7E, 0x1234), sys->workRam + 0x1234);
    EXPECT_EQ(sys->hostPointer(0x00, 0x2118), nullptr);
    EXPECT_EQ(sys->hostPointer(0x00, 0x4300), nullptr);
    // The I/O pages have no host bytes; bank $80 mirrors bank $00, so $80:8001 is romImage + 1.
    EXPECT_EQ(sys->hostPointer(0x70, 0x0000), nullptr);  // cartridge RAM kind without the accelerator
    EXPECT_EQ(sys->hostPointer(0x80, 0x8001), sys->romImage + 1);
}

class AcceleratorBus : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The accelerator flag and header (map $23, type $35) select the accelerator's layout.
        // After mapImage, the I-RAM and window buffers are attached, and the picture-unit fake
        // answers $11 to every read.
        System::s_load.acceleratorFitted = 1;
        HeaderFields header;
        header.map = 0x23;
        header.type = 0x35;
        header.ramSize = 5;  // 32 KiB
        mapImage(20, 1u << 20, header);
        sys->acceleratorIram = iram;
        sys->kx1.cpuWindow = window;
        sys->sramLowest = 0xFFFF;
        FakeLog::responder = [](Unit, uint16_t) { return uint8_t(0x11); };
    }
    uint8_t iram[2048] = {};
    uint8_t window[8192] = {};
};

TEST_F(AcceleratorBus, PictureIoPageIsSplitBetweenThePictureUnitAndTheAccelerator) {
    sys->openBus = 0x77;
    sys->kx1.cpuStatus = 0x22;
    EXPECT_EQ(sys->read8(0x00, 0x2118), 0x11);
    // Only $2118 and $2100 are logged; the $22xx and $23xx accesses never reach the picture-unit
    // fake.
    EXPECT_EQ(sys->read8(0x00, 0x2300), 0x22);  // the accelerator's register block
    EXPECT_EQ(sys->read8(0x00, 0x2200), 0x77);
    EXPECT_EQ(sys->read8(0x00, 0x2000), 0x77);
    sys->write8(0x00, 0x2100, 1);
    sys->write8(0x00, 0x2201, 0x80);
    sys->write8(0x00, 0x2301, 3);  // read-only for the main CPU: dropped
    const std::vector<Access> expected = {
        {Unit::PictureUnit, false, 0x2118, 0x11},
        {Unit::PictureUnit, true, 0x2100, 1},
    };
    EXPECT_EQ(FakeLog::accesses, expected);
    // The write to $2201 sets cpuIrqEnable. kx1Status stays 0 because the $2301 write was dropped.
    EXPECT_EQ(sys->kx1.cpuIrqEnable, 0x80);
    EXPECT_EQ(sys->kx1.kx1Status, 0);
}

TEST_F(AcceleratorBus, IramWindowAndBwramKinds) {
    sys->write8(0x00, 0x3005, 0xAA);
    EXPECT_EQ(iram[5], 0xAA);
    // The I-RAM write is charged at its own access time, not the work-RAM time.
    EXPECT_EQ(sys->cycles, kAccessAcceleratorIram);
    EXPECT_EQ(sys->sramWritten, 0);  // I-RAM writes are not recorded
    sys->openBus = 0x5E;
    // $3805 lies past the 2 KiB of I-RAM mapped at $3000, so the read gives openBus.
    EXPECT_EQ(sys->read8(0x00, 0x3805), 0x5E);
    sys->write8(0x00, 0x6003, 0xBB);
    EXPECT_EQ(window[3], 0xBB);
    EXPECT_EQ(sys->sramWritten, 1);
    sys->write8(0x41, 0x0002, 0xCC);  // kind 8: offset ($0002 + $10000) & $7FFF
    EXPECT_EQ(cartridgeRam[2], 0xCC);
    EXPECT_EQ(sys->hostPointer(0x41, 0x0002), cartridgeRam.data() + 2);
    EXPECT_EQ(sys->hostPointer(0x00, 0x6003), window + 3);
    EXPECT_EQ(sys->hostPointer(0x00, 0x3005), iram + 5);
    EXPECT_EQ(sys->hostPointer(0x00, 0x2100), nullptr);
    // A 16-bit read at $37FF takes its high byte from iram[0].
    EXPECT_EQ(sys->read16(0x0037FF), uint16_t(iram[0x7FF] | iram[0] << 8));
}

TEST_F(AcceleratorBus, Bwram256KWindowStoresEvenWithoutRam) {
    // The write is stored at cartridgeRam[0] and recorded even with the mask at zero.
    sys->cartridgeRamMask = 0;
    cartridgeRam[0] = 0;
    sys->write8(0x42, 0x1234, 0x5A);
    EXPECT_EQ(cartridgeRam[0], 0x5A);
    EXPECT_EQ(sys->sramWritten, 1);
}

}  // namespace
}  // namespace KMRD::test
