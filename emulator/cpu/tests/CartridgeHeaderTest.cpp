// parseCartridgeHeader: the map edge cases, the header checks with refused images, and the
// per-title timing settings.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "emulator/cpu/tests/ReferenceMap.h"
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

// One row of the map table: the mapping kind written to s_load before setup runs, the ROM size and
// copier-header length handed to makeImage, a hook that edits the header fields and load settings,
// the value parseCartridgeHeader must return, and a check that runs after a successful parse (rows
// expecting 0 leave it null).
struct MapEdgeCase {
    const char* name;
    uint8_t mappingKind;
    uint32_t romSize;
    // Bytes placed ahead of the ROM in the image; the 512 row shows romImage then starts 512 bytes
    // in while romSize stays the ROM length alone.
    uint32_t copierHeader;
    std::function<void(HeaderFields&, LoadSettings&)> setup;
    int expectedResult;
    // The check gets the whole image, copier header included, and the fixture's cartridge RAM
    // buffer, so writes can be seen in the backing bytes.
    std::function<void(System&, const std::vector<uint8_t>&, std::vector<uint8_t>& cartridgeRam)> check;
};

// ROM byte at a ROM offset of the case's image.
uint8_t romAt(const std::vector<uint8_t>& image, const System& sys, uint32_t offset) {
    // romImage points into the image, so the difference is the copier-header length; with a
    // 512-byte header, offset 0 reads image[512].
    return image[(sys.romImage - image.data()) + offset];
}

// Each row becomes one parameterised test by index; only the kind 21 row moves the header to $FFB0
// and sets map byte $21 to match.
const MapEdgeCase kMapEdgeCases[] = {
    {"1 MiB kind 20 offsets", 20, 1u << 20, 0, [](HeaderFields&, LoadSettings&) {}, 1,
     [](System& s, const std::vector<uint8_t>& image, std::vector<uint8_t>&) {
         // Banks $00 and $20 at $8000 both show ROM offset 0, so a 1 MiB ROM repeats there.
         EXPECT_EQ(s.read8(0x00, 0x8000), romAt(image, s, 0));
         EXPECT_EQ(s.read8(0x20, 0x8000), romAt(image, s, 0));
         // The high banks use 4 KiB pages that start 2 KiB apart: $40:$1000 is page 1, which
         // begins at $0800; $C0:$0800 is page 0 plus $800, the same byte. The last table row
         // traces this at the ROM end.
         EXPECT_EQ(s.read8(0x40, 0x1000), romAt(image, s, 0x0800));
         EXPECT_EQ(s.read8(0xC0, 0x0800), romAt(image, s, 0x0800));
         EXPECT_EQ(s.read8(0x40, 0x1001), romAt(image, s, 0x0801));
     }},
    {"512-byte copier header is skipped", 20, 1u << 20, 512, [](HeaderFields&, LoadSettings&) {}, 1,
     [](System& s, const std::vector<uint8_t>& image, std::vector<uint8_t>&) {
         // The checks below use romByte, not romAt, so they compare against fixed ROM contents; a
         // header that was not skipped would shift every read by 512.
         EXPECT_EQ(s.romImage, image.data() + 512);
         EXPECT_EQ(s.romSize, 1u << 20);
         EXPECT_EQ(s.read8(0x00, 0x8000), romByte(0));
         EXPECT_EQ(s.read8(0x40, 0x1000), romByte(0x0800));
         // $9F:FFFF: bank $9F mirrors $1F, and $1F x $8000 + $7FFF = $FFFFF, the last byte of the
         // 1 MiB ROM.
         EXPECT_EQ(s.read8(0x9F, 0xFFFF), romByte(0xFFFFF));
     }},
    {"scratch RAM shared by $00/$80/$45:6000", 20, 1u << 20, 0, [](HeaderFields&, LoadSettings&) {}, 1,
     [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
         // A byte written through bank $00 must appear through $80 and $45 at the same address.
         s.write8(0x00, 0x6000, 0x5C);
         EXPECT_EQ(s.read8(0x80, 0x6000), 0x5C);
         EXPECT_EQ(s.read8(0x45, 0x6000), 0x5C);
         // $80:$7000 lands at scratchRam[$1000], so the window starting at $6000 indexes the
         // buffer by address minus $6000.
         s.write8(0x80, 0x7000, 0x3D);
         EXPECT_EQ(s.pages.scratchRam[0x1000], 0x3D);
     }},
    {"3 MiB kind 21 wraps at 3 MiB", 21, 3u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.map = 0x21; }, 1,
     [](System& s, const std::vector<uint8_t>& image, std::vector<uint8_t>&) {
         // With 64 KiB banks, $00:$8000 is ROM $8000; bank $30 gives $308000, and $308000 mod 3
         // MiB ($300000) = $8000.
         EXPECT_EQ(s.read8(0x00, 0x8000), romAt(image, s, 0x8000));
         EXPECT_EQ(s.read8(0x30, 0x8000), romAt(image, s, 0x308000 % (3u << 20)));
         // From bank $40 the whole bank is ROM: $7D:$FFFF is $3DFFFF from $40, and $3DFFFF mod
         // $300000 = $0DFFFF.
         EXPECT_EQ(s.read8(0x40, 0x0000), romAt(image, s, 0));
         EXPECT_EQ(s.read8(0x7D, 0xFFFF), romAt(image, s, 0x0DFFFF));
     }},
    {"RAM-size byte 3 mirrors every 8 KiB", 20, 1u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.ramSize = 3; }, 1,
     [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>& ram) {
         // The size bytes in these rows follow 1 KiB << byte: 3 gives $2000 (mask $1FFF), 6 gives
         // 64 KiB and 8 gives 256 KiB.
         EXPECT_EQ(s.cartridgeRamMask, 0x1FFFu);
         EXPECT_EQ(s.cartridgeRamSize, 0x2000u);
         s.write8(0x70, 0x0000, 0x99);
         EXPECT_EQ(ram[0], 0x99);
         // $70:$2000 and $71:$0000 both fold onto offset 0 under the $1FFF mask.
         EXPECT_EQ(s.read8(0x70, 0x2000), 0x99);
         EXPECT_EQ(s.read8(0x71, 0x0000), 0x99);
     }},
    {"RAM-size byte 0 drops writes", 20, 1u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.ramSize = 0; }, 1,
     [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>& ram) {
         // The buffer is filled first, so a dropped write can be told apart from a write of zero.
         ram[0] = 0x77;
         ram[0x10] = 0x11;
         s.write8(0x70, 0x0000, 0x12);
         s.write8(0x70, 0x0010, 0x12);
         EXPECT_EQ(ram[0], 0x77);
         EXPECT_EQ(ram[0x10], 0x11);
         // With no RAM, a read at offset $10 returns ram[0] (0x77), not ram[0x10], and sramWritten
         // stays 0.
         EXPECT_EQ(s.read8(0x70, 0x0010), 0x77);
         EXPECT_EQ(s.sramWritten, 0);
     }},
    {"region byte 2 is a 50 Hz cartridge", 20, 1u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.region = 2; }, 1,
     [](System&, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
         // These are static timing values set by the parse.
         EXPECT_EQ(System::s_linesPerFrame, 312);
         EXPECT_EQ(System::s_visibleLines, 239);
         EXPECT_EQ(System::s_palFlag, 1);
     }},
    {"region byte $30 is 60 Hz", 20, 1u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.region = 0x30; }, 1,
     [](System&, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
         // Region byte $30 must give the 60 Hz values, and the next row shows $31 is refused.
         EXPECT_EQ(System::s_linesPerFrame, 262);
         EXPECT_EQ(System::s_visibleLines, 224);
         EXPECT_EQ(System::s_palFlag, 0);
     }},
    {"region byte $31 fails", 20, 1u << 20, 0, [](HeaderFields& h, LoadSettings&) { h.region = 0x31; }, 0, nullptr},
    {"type $14 with maker $33 takes the RAM size from $xFBD", 20, 1u << 20, 0,
     [](HeaderFields& h, LoadSettings& s) {
         // With type $14 and maker $33 the RAM size comes from expansionRam, and the two size
         // bytes may hold $FF without a refusal.
         h.type = 0x14;
         h.maker = 0x33;
         h.expansionRam = 6;
         h.romSize = 0xFF;  // neither size byte is checked for these types
         h.ramSize = 0xFF;
         s.graphicsCoprocessorFitted = 1;
     },
     1,
     [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
         // Byte 6 gives 64 KiB; maker $33 also has the two-letter maker code filled in.
         EXPECT_EQ(s.cartridge.ramSizeByte, 6);
         EXPECT_EQ(s.cartridgeRamSize, 64u * 1024);
         EXPECT_EQ(s.cartridge.makerCode[0], 'A');
         EXPECT_EQ(s.cartridge.makerCode[1], 'B');
     }},
    {"type $14 with another maker has 32 KiB", 20, 1u << 20, 0,
     [](HeaderFields& h, LoadSettings&) {
         // With another maker, expansionRam 9 is ignored and the size stays at 32 KiB.
         h.type = 0x14;
         h.maker = 0x01;
         h.expansionRam = 9;
     },
     1, [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>&) { EXPECT_EQ(s.cartridgeRamSize, 32u * 1024); }},
    {"type $34 fails even with the accelerator", 20, 1u << 20, 0,
     [](HeaderFields& h, LoadSettings& s) {
         // Map byte $23 and a fitted accelerator are not enough for type $34; the row expects a
         // refusal.
         h.type = 0x34;
         h.map = 0x23;
         s.acceleratorFitted = 1;
     },
     0, nullptr},
    {"type $35 with map byte $23 passes with the accelerator", 20, 1u << 20, 0,
     [](HeaderFields& h, LoadSettings& s) {
         // Type $35 with map $23 and the accelerator is accepted; RAM-size byte 8 gives 256 KiB.
         h.type = 0x35;
         h.map = 0x23;
         h.ramSize = 8;
         s.acceleratorFitted = 1;
     },
     1,
     [](System& s, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
         EXPECT_EQ(s.cartridgeRamSize, 256u * 1024);
         // The accelerator's mask is the RAM size minus one.
         EXPECT_EQ(s.kx1.bwramMask, 256u * 1024 - 1);
     }},
    {"2 KiB-step page at the ROM end reads zeros past it", 20, 72u * 1024, 0, [](HeaderFields&, LoadSettings&) {}, 1,
     [](System& s, const std::vector<uint8_t>& image, std::vector<uint8_t>&) {
         // Bank $44 page 3: 4 x $4000 + 3 x $800 = $11800, 2 KiB before the end of a 72 KiB ROM.
         EXPECT_EQ(s.read8(0x44, 0x3000), romAt(image, s, 0x11800));
         // $44:$37FF is $11FFF, the last ROM byte; $3800 would be $12000, exactly 72 KiB, so it
         // and the rest of the page read 0.
         EXPECT_EQ(s.read8(0x44, 0x37FF), romAt(image, s, 0x11FFF));
         EXPECT_EQ(s.read8(0x44, 0x3800), 0);
         EXPECT_EQ(s.read8(0x44, 0x3FFF), 0);
     }},
};

// Parameter is an index into kMapEdgeCases.
class MapEdgeCases : public SystemTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(MapEdgeCases, Case) {
    const MapEdgeCase& c = kMapEdgeCases[GetParam()];
    SCOPED_TRACE(c.name);
    HeaderFields header;
    // The kind is set before setup so a setup hook sees it and may adjust other load settings on
    // top.
    System::s_load.mappingKind = c.mappingKind;
    c.setup(header, System::s_load);
    // The header goes at $7FB0 for kind 20 or when chipKind5 is set, otherwise at $FFB0.
    const bool lowHeader = c.mappingKind == 20 || System::s_load.chipKind5;
    std::vector<uint8_t> image = makeImage(c.romSize, lowHeader ? 0x7FB0 : 0xFFB0, header, c.copierHeader);
    // ASSERT ends the row here on a wrong result, so check never runs against a half-built map.
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), c.expectedResult) << c.name;
    if (c.check) c.check(*sys, image, cartridgeRam);
}

INSTANTIATE_TEST_SUITE_P(Table, MapEdgeCases, ::testing::Range<size_t>(0, std::size(kMapEdgeCases)));

// Parses one 3 MiB image as kind 21, copies both page tables, then parses it again as kind 25 into
// the same System; every read and write entry must match.
TEST_F(SystemTest, Kind25MapsExactlyAsKind21) {
    HeaderFields header;
    std::vector<uint8_t> image = makeImage(3u << 20, 0xFFB0, header);
    System::s_load.mappingKind = 21;
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    std::vector<uintptr_t> read21(sys->pages.read, sys->pages.read + kPageCount);
    std::vector<uintptr_t> write21(sys->pages.write, sys->pages.write + kPageCount);
    System::s_load.mappingKind = 25;
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    EXPECT_TRUE(std::equal(read21.begin(), read21.end(), sys->pages.read));
    EXPECT_TRUE(std::equal(write21.begin(), write21.end(), sys->pages.write));
}

// Maker $33 selects the two-letter maker code; highMapping is expected to be 0 for kind 20.
TEST_F(SystemTest, DescriptionFieldsComeFromTheHeader) {
    HeaderFields header;
    header.maker = 0x33;
    System::s_load.mappingKind = 20;
    std::vector<uint8_t> image = makeImage(1u << 20, 0x7FB0, header);
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    EXPECT_STREQ(sys->cartridge.gameCode, "GCOD");
    EXPECT_STREQ(sys->cartridge.makerCode, "AB");
    EXPECT_STREQ(sys->cartridge.title, "abcdefghijklmnopqrstu ");
    EXPECT_EQ(sys->cartridge.checksum, 0xEDCBu);
    EXPECT_EQ(sys->cartridge.checksumComplement, 0x1234u);
    EXPECT_EQ(sys->cartridge.highMapping, 0);
}

// ---------------------------------------------------------------- refused images

struct BadHeaderCase {
    const char* name;
    uint8_t mappingKind;
    uint32_t length;
    std::function<void(HeaderFields&, LoadSettings&)> setup;
    int expected;
};

// Boundaries shown across both tables: ROM-size bytes 7 and 14 fail; RAM byte 9 fails with the
// accelerator while 8 passes; region 13 passes while 14 fails.
const BadHeaderCase kBadHeaderCases[] = {
    {"image under 64 KiB", 20, 65535, [](HeaderFields&, LoadSettings&) {}, 0},
    {"mapping kind 22", 22, 1u << 20, [](HeaderFields&, LoadSettings&) {}, 0},
    {"type 3 without the command coprocessor", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.type = 3; }, 0},
    {"type 5 without the command coprocessor, 64 KiB banks", 21, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.type = 5; }, 0},
    {"type 3 with chip kind 3 needs no command coprocessor", 20, 1u << 20,
     [](HeaderFields& h, LoadSettings& s) {
         // chipKind3 lifts the command-coprocessor requirement for type 3.
         h.type = 3;
         s.chipKind3 = 1;
     },
     1},
    {"type 6 without a coprocessor", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.type = 6; }, 0},
    {"type $F3 with the $7F40 coprocessor", 20, 1u << 20,
     [](HeaderFields& h, LoadSettings& s) {
         // Type $F3 passes only when coprocessor7F40Fitted is set; the next row refuses it
         // otherwise.
         h.type = 0xF3;
         s.coprocessor7F40Fitted = 1;
     },
     1},
    {"type $F3 without it", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.type = 0xF3; }, 0},
    {"type $20", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.type = 0x20; }, 0},
    {"ROM-size byte 7", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.romSize = 7; }, 0},
    {"ROM-size byte 14", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.romSize = 14; }, 0},
    {"RAM-size byte 6 without the accelerator", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.ramSize = 6; }, 0},
    {"RAM-size byte 9 with the accelerator", 20, 1u << 20,
     [](HeaderFields& h, LoadSettings& s) {
         h.ramSize = 9;
         s.acceleratorFitted = 1;
     },
     0},
    {"accelerator with map byte $20 needs type <= 5", 20, 1u << 20,
     [](HeaderFields& h, LoadSettings& s) {
         // Type $35 with the default map byte $20 is refused, while map $23 passes in the map
         // table.
         h.type = 0x35;
         s.acceleratorFitted = 1;
     },
     0},
    {"graphics type declaring 512 KiB through $xFBD", 20, 1u << 20,
     [](HeaderFields& h, LoadSettings&) {
         // expansionRam 9 would be 1 KiB << 9 = 512 KiB; byte 6 passes for type $14 in the map
         // table.
         h.type = 0x1A;
         h.maker = 0x33;
         h.expansionRam = 9;
     },
     0},
    {"region byte 14", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.region = 14; }, 0},
    {"region byte 13", 20, 1u << 20, [](HeaderFields& h, LoadSettings&) { h.region = 13; }, 1},
};

// Parameter is an index into kBadHeaderCases.
class BadHeaders : public SystemTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BadHeaders, RefusedImagesChangeNothing) {
    const BadHeaderCase& c = kBadHeaderCases[GetParam()];
    SCOPED_TRACE(c.name);
    // A mapped cartridge first, so untouched tables are told from rebuilt ones.
    HeaderFields good;
    // A good kind 20 image is parsed first, giving known tables and a known romImage for a refused
    // parse to leave alone.
    System::s_load.mappingKind = 20;
    std::vector<uint8_t> first = makeImage(1u << 20, 0x7FB0, good);
    ASSERT_EQ(sys->parseCartridgeHeader(first.data(), uint32_t(first.size())), 1);
    std::vector<uintptr_t> readBefore(sys->pages.read, sys->pages.read + kPageCount);
    const uint8_t* romBefore = sys->romImage;

    HeaderFields header;
    System::s_load.mappingKind = c.mappingKind;
    c.setup(header, System::s_load);
    // The buffer is at least 64 KiB so the header can be written even when the reported length is
    // shorter.
    const uint32_t size = std::max<uint32_t>(c.length, 0x10000);
    // Kinds 21 and 25 carry the header at $FFB0; every other kind here uses $7FB0.
    const bool lowHeader = c.mappingKind != 21 && c.mappingKind != 25;
    std::vector<uint8_t> image = makeImage(size, lowHeader ? 0x7FB0 : 0xFFB0, header);
    // The length passed is the case's, not the buffer size: the first row hands 65535 bytes of a
    // 64 KiB buffer.
    EXPECT_EQ(sys->parseCartridgeHeader(image.data(), c.length), c.expected) << c.name;
    // Only refused rows check that the read table and romImage still belong to the first
    // cartridge.
    if (c.expected == 0) {
        EXPECT_TRUE(std::equal(readBefore.begin(), readBefore.end(), sys->pages.read)) << c.name;
        EXPECT_EQ(sys->romImage, romBefore) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadHeaders, ::testing::Range<size_t>(0, std::size(kBadHeaderCases)));

// ---------------------------------------------------------------- timing settings

struct TimingCase {
    // Expected statics after the parse for the given title number.
    uint16_t title;
    int32_t refreshCost, hOffset, hblank, lineLength;
    uint32_t timerRate;
    // s_lineLength is set to this before the parse; the 359424 rows expect it to stay at that
    // value.
    int32_t presetLineLength = 349440;  // what the loader set before the parse
};

// Most rows keep hOffset 22528 with hblank 262144 - hOffset; 4667, 4670 and 4677 instead expect
// hOffset 0, hblank 280576 and line length 349184, and 4499 differs only in timer rate.
const TimingCase kTimingCases[] = {
    {4097, 12032, 22528, 262144 - 22528, 349440, 21992727},
    {4098, 10240, 22528, 262144 - 22528, 349440, 21992727},
    {4201, 10240, 22528, 262144 - 22528, 349440, 21992727},
    {4343, 10240, 22528, 262144 - 22528, 349440, 21992727},
    {4110, 13312, 22528, 262144 - 22528, 349440, 21992727},
    {4111, 14848, 22528, 262144 - 22528, 349440, 21992727},
    {4127, 16384, 22528, 262144 - 22528, 349440, 21992727},
    {4302, 11520, 22528, 262144 - 22528, 349440, 21992727},
    {4223, 12032, 7168, 254976, 349440, 21992727},
    {4224, 12032, 7168, 254976, 349440, 21992727},
    {4230, 12032, 2048, 262144 - 2048, 359424, 21992727, 359424},
    {4231, 12032, 3072, 262144 - 3072, 359424, 21992727, 359424},
    {4233, 12032, 2048, 262144 - 2048, 359424, 21992727, 359424},
    {4273, 6144, 22528, 262144 - 22528, 349440, 21992727},
    {4276, 13824, 22528, 262144 - 22528, 349440, 21992727},
    {4356, 9728, 22528, 262144 - 22528, 349440, 21992727},
    {4381, 8704, 22528, 262144 - 22528, 349440, 21992727},
    {4667, 10240, 0, 280576, 349184, 21992727},
    {4670, 10240, 0, 280576, 349184, 21992727},
    {4671, 12032, 22528, 262144 - 22528, 349440, 21992727},
    {4677, 10240, 0, 280576, 349184, 21992727},
    {4499, 12032, 22528, 262144 - 22528, 349440, 21477273},
};

class TitleTimings : public SystemTest, public ::testing::WithParamInterface<size_t> {};

// The title number and line length are preset in the shared load settings before the parse; all
// checked values are statics.
TEST_P(TitleTimings, SettingsFollowTheTitleNumber) {
    const TimingCase& c = kTimingCases[GetParam()];
    System::s_load.mappingKind = 20;
    System::s_load.titleNumber = c.title;
    System::s_lineLength = c.presetLineLength;
    HeaderFields header;
    std::vector<uint8_t> image = makeImage(1u << 20, 0x7FB0, header);
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    EXPECT_EQ(System::s_refreshCost, c.refreshCost) << "title " << c.title;
    EXPECT_EQ(System::s_hOffset, c.hOffset) << "title " << c.title;
    // refreshPosition is 137216 - hOffset: for 22528 that is 114688.
    EXPECT_EQ(System::s_refreshPosition, 137216 - c.hOffset) << "title " << c.title;
    EXPECT_EQ(System::s_hblankPosition, c.hblank) << "title " << c.title;
    EXPECT_EQ(System::s_lineLength, c.lineLength) << "title " << c.title;
    EXPECT_EQ(SoundCPU::s_timerRate, c.timerRate) << "title " << c.title;
    // These statics outlive the test, so the common preset and timer rate are put back for the
    // next row.
    System::s_lineLength = 349440;
    SoundCPU::s_timerRate = 21992727;
}

INSTANTIATE_TEST_SUITE_P(Table, TitleTimings, ::testing::Range<size_t>(0, std::size(kTimingCases)));

}  // namespace
}  // namespace KMRD::test
