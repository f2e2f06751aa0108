// Every builder and variant, page by page, against the reference tables; and the whole 24-bit
// address space through read8 for each mapping kind.

#include <gtest/gtest.h>

#include <functional>

#include "emulator/cpu/tests/ReferenceMap.h"
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {
namespace {

// One builder run. map picks the reference table, mappingKind and settings go into the global load
// settings, and romSize and header shape the generated image.
struct SweepCase {
    MapCase map;
    uint8_t mappingKind;
    uint32_t romSize;
    HeaderFields header;
    std::function<void(LoadSettings&)> settings;
};

// Only the type and map bytes are set; the other header fields keep their defaults.
HeaderFields withType(uint8_t type, uint8_t map = 0x20) {
    HeaderFields h;
    h.type = type;
    h.map = map;
    return h;
}

HeaderFields graphicsHeader() {
    HeaderFields h;
    h.type = 0x14;
    h.maker = 0x33;
    h.expansionRam = 5;
    return h;
}

HeaderFields acceleratorHeader() {
    HeaderFields h;
    h.map = 0x23;
    h.type = 0x35;
    h.ramSize = 8;
    return h;
}

// Fourteen cases. The Range(0, 14) below must match this count, because each parameter indexes
// this vector.
const std::vector<SweepCase>& sweepCases() {
    static const std::vector<SweepCase> cases = {
        {MapCase::Banks32K, 20, 4u << 20, withType(2), [](LoadSettings&) {}},
        {MapCase::Banks32K, 20, 3u << 20, withType(0), [](LoadSettings&) {}},
        {MapCase::Banks32KCommand, 20, 4u << 20, withType(3), [](LoadSettings& s) { s.commandCoprocessorFitted = 1; }},
        {MapCase::Banks32KCommand, 20, 1u << 20, withType(5), [](LoadSettings& s) { s.commandCoprocessorFitted = 1; }},
        {MapCase::Banks32KGraphics, 20, 4u << 20, graphicsHeader(), [](LoadSettings& s) { s.graphicsCoprocessorFitted = 1; }},
        {MapCase::Banks32K7F40, 20, 4u << 20, withType(0xF3), [](LoadSettings& s) { s.coprocessor7F40Fitted = 1; }},
        {MapCase::Banks64K, 21, 4u << 20, withType(2, 0x21), [](LoadSettings&) {}},
        {MapCase::Banks64K, 25, 3u << 20, withType(2, 0x25), [](LoadSettings&) {}},
        {MapCase::Banks64KCommand, 21, 4u << 20, withType(5, 0x21), [](LoadSettings& s) { s.commandCoprocessorFitted = 1; }},
        {MapCase::Banks64K7F40, 21, 4u << 20, withType(0xF3, 0x21), [](LoadSettings& s) { s.coprocessor7F40Fitted = 1; }},
        {MapCase::ChipKind3, 20, 4u << 20, withType(0x43), [](LoadSettings& s) { s.chipKind3 = 1; }},
        {MapCase::ChipKind5, 21, 4u << 20, withType(5), [](LoadSettings& s) { s.chipKind5 = 1; }},
        {MapCase::Accelerator, 20, 4u << 20, acceleratorHeader(), [](LoadSettings& s) { s.acceleratorFitted = 1; }},
        {MapCase::AcceleratorOwn, 21, 4u << 20, acceleratorHeader(), [](LoadSettings& s) { s.acceleratorFitted = 1; }},
    };
    return cases;
}

class MapSweep : public SystemTest, public ::testing::WithParamInterface<size_t> {
protected:
    // Maps the case's generated image; the header block lies where the case's builder reads it.
    void mapCase(const SweepCase& c) {
        // The global load settings are written before parseCartridgeHeader maps the image, so this
        // case's kind and fitted units are in place when it runs.
        System::s_load.mappingKind = c.mappingKind;
        c.settings(System::s_load);
        // Kind 20 and any chipKind5 case put the header at $7FB0, and every other case at $FFB0.
        // The ChipKind5 row uses kind 21 yet still takes the low position.
        const bool lowHeader = c.mappingKind == 20 || System::s_load.chipKind5;
        image = makeImage(c.romSize, lowHeader ? 0x7FB0 : 0xFFB0, c.header);
        ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1) << name(c.map);
    }
    std::vector<uint8_t> image;
};

TEST_P(MapSweep, EveryPageMatchesTheMapTables) {
    const SweepCase& c = sweepCases()[GetParam()];
    mapCase(c);
    // The AcceleratorOwn case checks the accelerator's own table in kx1; every other case checks
    // the main table.
    const PageTableBlock& block = c.map == MapCase::AcceleratorOwn ? sys->kx1.pages : sys->pages;
    int mismatches = 0;
    // Stops after ten mismatching pages so that a wrong builder does not flood the log.
    for (unsigned index = 0; index < 4096 && mismatches < 10; ++index) {
        const unsigned bank = index >> 4, page = index & 15;
        const ExpectedPage expected = expectedPage(c.map, bank, page);
        const PageRef read = decodeEntry(*sys, block, block.read[index]);
        const PageRef write = decodeEntry(*sys, block, block.write[index]);
        // A page passes only when its read entry, write entry and access time all match.
        const bool ok = samePage(expected.read, read, sys->romSize) && samePage(expected.write, write, sys->romSize) &&
                        expected.time == block.accessTime[index];
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << name(c.map) << " bank $" << std::hex << bank << " page " << page << std::dec
                          << ": expected read " << describe(expected.read) << ", write " << describe(expected.write)
                          << ", time " << expected.time << "; got read " << describe(read) << ", write "
                          << describe(write) << ", time " << block.accessTime[index];
        }
    }
}

// Test names join the index and the map's name, with every non-alphanumeric character turned into
// an underscore so that gtest accepts the name.
INSTANTIATE_TEST_SUITE_P(AllBuilders, MapSweep, ::testing::Range<size_t>(0, 14), [](const auto& info) {
    std::string n = std::to_string(info.param) + "_" + name(sweepCases()[info.param].map);
    for (char& ch : n)
        if (!isalnum(uint8_t(ch))) ch = '_';
    return n;
});

// Reads every one of the 16,777,216 addresses and compares each host-page byte with the ROM,
// work-RAM or scratch byte the tables give; unmapped pages must read the open-bus byte.
class FullAddressSpace : public SystemTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(FullAddressSpace, ReadsEveryAddressFromTheTableOffsets) {
    const uint8_t mappingKind = GetParam();
    // Kind 20 is checked against the 32 KiB-bank table, and kinds 21 and 25 against the 64
    // KiB-bank table.
    const MapCase map = mappingKind == 20 ? MapCase::Banks32K : MapCase::Banks64K;
    // The image carries 512 leading bytes before the ROM data, so expected ROM bytes are read 512
    // bytes further in.
    const uint32_t copierHeader = 512;
    System::s_load.mappingKind = mappingKind;
    std::vector<uint8_t> image = makeImage(4u << 20, mappingKind == 20 ? 0x7FB0 : 0xFFB0, withType(2), copierHeader);
    ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
    // Each store gets its own fill pattern that also varies from block to block, so a read from
    // the wrong store or offset shows as a mismatch.
    for (uint32_t i = 0; i < sizeof sys->workRam; ++i) sys->workRam[i] = uint8_t(i * 7 + (i >> 9));
    for (uint32_t i = 0; i < sizeof sys->pages.scratchRam; ++i) sys->pages.scratchRam[i] = uint8_t(i * 13 + 5);
    for (uint32_t i = 0; i < cartridgeRam.size(); ++i) cartridgeRam[i] = uint8_t(i * 3 + (i >> 8) * 11);
    const uint32_t mask = sys->cartridgeRamMask;  // RAM-size byte 3: 8 KiB
    ASSERT_EQ(mask, 0x1FFFu);
    sys->openBus = 0xA5;

    uint64_t compared = 0;
    int mismatches = 0;
    for (unsigned bank = 0; bank < 256; ++bank) {
        for (unsigned page = 0; page < 16; ++page) {
            const PageRef ref = expectedPage(map, bank, page).read;
            // Picture and CPU I/O pages are left out; every other page is compared byte by byte.
            if (ref.backing == Backing::Kind && (ref.kind == kPagePictureIo || ref.kind == kPageCpuIo)) continue;
            for (unsigned low = 0; low < 0x1000; ++low) {
                const uint16_t address = uint16_t(page << 12 | low);
                uint8_t expected = 0;
                switch (ref.backing) {
                    // ROM offsets wrap at the 4 MiB image size before the 512 leading bytes and
                    // the in-page offset are added.
                    case Backing::Rom: expected = image[copierHeader + (ref.offset % (4u << 20)) + low]; break;
                    case Backing::WorkRam: expected = sys->workRam[ref.offset + low]; break;
                    case Backing::Scratch: expected = sys->pages.scratchRam[ref.offset + low]; break;
                    default:
                        // 32 KiB cartridge-RAM pages use the low 15 address bits plus $8000 per
                        // bank, masked to 8 KiB: bank 2 at $0010 gives $10010 & $1FFF = $0010. The
                        // 8 KiB window at $6000 uses the bank's low nibble to pick an 8 KiB block:
                        // bank $31 at $6005 gives (5 + $2000) & $1FFF = $0005. Any other page
                        // reads the $A5 open-bus byte.
                        if (ref.kind == kPageCartRam32K)
                            expected = cartridgeRam[((address & 0x7FFFu) + bank * 0x8000u) & mask];
                        else if (ref.kind == kPageCartRam8KAt6000)
                            expected = cartridgeRam[((address & 0x7FFFu) - 0x6000u + (bank & 0xFu) * 0x2000u) & mask];
                        else
                            expected = 0xA5;
                        break;
                }
                const uint8_t actual = sys->read8(uint8_t(bank), address);
                ++compared;
                // Counts every mismatch but reports only the first ten.
                if (actual != expected && ++mismatches <= 10)
                    ADD_FAILURE() << "kind " << int(mappingKind) << " $" << std::hex << bank << ":" << address
                                  << " expected " << int(expected) << " got " << int(actual);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against a loop that skips most pages. The 16,777,216 addresses, less the skipped I/O
    // pages, must still exceed twelve million.
    EXPECT_GT(compared, 12'000'000u);
}

INSTANTIATE_TEST_SUITE_P(MappingKinds, FullAddressSpace, ::testing::Values(20, 21, 25),
                         [](const auto& info) { return "kind" + std::to_string(info.param); });

}  // namespace
}  // namespace KMRD::test
