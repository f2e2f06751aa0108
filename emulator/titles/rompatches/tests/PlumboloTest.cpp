// Titles 4255-4257: their prepared images through the emulator's load with -fp 2 and -fp 1, images
// of another title and short images refused, the flash filters' settings, and the row limit the frame
// hook picks on the line-range program (a V-timer IRQ rewrites BG1's scroll at a chosen line).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/titles/tests/TitleRig.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace plumbolo_test {
namespace {

using KMRD::PatchKind;
using KMRD::PatchOperation;
using KMRD::PatchStep;

// Reads a test data file that sits beside the test program.
std::vector<uint8_t> fileBytes(const char* path) {
    return shell_test::readBinary(zund::besideProgram(path).c_str());
}

// Little-endian: bytes 1B 00 read as 0x001B. The caller keeps at + 1 inside the image.
uint16_t wordAt(const uint8_t* rom, uint32_t at) {
    return uint16_t(rom[at] | rom[at + 1] << 8);
}

// The fixed places of each title; 4257 has 4255's and lacks the 4255/4256-only rows.
struct TitleCase {
    uint16_t title;
    const char* image;
    const char* rom;
    // Four offsets whose 16-bit word reads 0x001B after a -fp 2 load and keeps 0x041F after a -fp
    // 1 load.
    uint32_t blueWords[4];
    // The life count's offset; its byte starts at 2 and is zeroed only for titles with firstTwo
    // set.
    uint32_t lifeCount;
    // The fifth common zeroed byte, which starts at 0xA6.
    uint32_t lastByte;
    // True for 4255 and 4256. It adds three zeroed bytes and the seven table bytes; 4257 keeps its
    // fixture bytes at those places.
    bool firstTwo;
};
// 4257 shares 4255's offsets, which is why 4255's ROM loads as 4257.
const TitleCase kCases[] = {
    {4255, PLUMBOLO_4255_IMAGE, PLUMBOLO_4255_ROM, {0x30EB3C, 0x30EB60, 0x30F036, 0x30F05A}, 0x38B03, 0x9A936, true},
    {4256, PLUMBOLO_4256_IMAGE, PLUMBOLO_4256_ROM, {0x30F2E9, 0x30F30D, 0x30F7E3, 0x30F807}, 0x38307, 0x9A862, true},
    {4257, PLUMBOLO_4257_IMAGE, PLUMBOLO_4257_ROM, {0x30EB3C, 0x30EB60, 0x30F036, 0x30F05A}, 0x38B03, 0x9A936, false},
};

// Seven table offsets with their values before and after. Only 4255 and 4256 rewrite them, and
// only with -fp 2.
constexpr uint32_t kTableBytes[] = {0x13E5D6, 0x13E5DB, 0x13E5E0, 0x13E5EA, 0x13E5F4, 0x13E5F9, 0x13E5FE};
constexpr uint8_t kTableBefore[] = {0x3F, 0x5F, 0x9F, 0xEE, 0x3F, 0x40, 0x80};
constexpr uint8_t kTableAfter[] = {0x22, 0x42, 0x82, 0xCC, 0x22, 0x42, 0x82};

// One offset and the value it holds before the patch; a -fp 2 load sets it to 0.
struct ByteChange {
    uint32_t at;
    uint8_t before;
};
// Five rows common to all titles, plus three when firstTwo is set: 8 rows for 4255 and 4256, 5 for
// 4257.
std::vector<ByteChange> zeroedBytes(const TitleCase& c) {
    std::vector<ByteChange> bytes = {{0x2901, 0x99}, {0x119F7A, 0xA4}, {0xF6378, 0xA9}, {0x9124, 0xEB}, {c.lastByte, 0xA6}};
    if (c.firstTwo) bytes.insert(bytes.end(), {{0x15101C, 0xA4}, {0x1510C5, 0x20}, {c.lifeCount, 2}});
    return bytes;
}

// Every row of the other set holds its replacement.
void expectOtherSetWritten(uint16_t title, const uint8_t* rom) {
    // Only the other set's steps are checked here; the tests below show they run under both -fp 1
    // and -fp 2, while the rest depend on the option.
    for (const PatchStep& step : KMRD::patchStepsOf(title)) {
        if (step.set != KMRD::kOtherSet) continue;
        for (const PatchOperation& op : step.operations)
            EXPECT_EQ(std::memcmp(rom + op.offset, op.replacement, op.length), 0) << std::hex << op.offset;
    }
}

class Plumbolo : public shell_test::LoadTest {
protected:
    void TearDown() override {
        g_gamescreen.flashFilterMode = 100;
        LoadTest::TearDown();
    }
    // Sets the option before loading, so the load sees it.
    int32_t loadWith(const std::vector<uint8_t>& file, int32_t flashFilterOption) {
        g_gamescreen.flashFilterMode = flashFilterOption;
        return load(file);
    }
    // Valid only after a successful load.
    static const uint8_t* rom() { return KMRDEmuCore::s_system->romImage; }
};

TEST_F(Plumbolo, PreparedImagesHoldTheReplacementsWithFlashFilters) {
    for (const TitleCase& c : kCases) {
        SCOPED_TRACE(c.title);
        const std::vector<uint8_t> fixture = fileBytes(c.rom);
        ASSERT_EQ(loadWith(fileBytes(c.image), 2), 0) << output;
        for (const uint32_t at : c.blueWords) EXPECT_EQ(wordAt(rom(), at), 0x001B) << std::hex << at;
        for (const ByteChange& change : zeroedBytes(c)) EXPECT_EQ(rom()[change.at], 0) << std::hex << change.at;
        for (size_t i = 0; i < std::size(kTableBytes); ++i)
            EXPECT_EQ(rom()[kTableBytes[i]], c.firstTwo ? kTableAfter[i] : fixture[kTableBytes[i]]);
        expectOtherSetWritten(c.title, rom());
        emu.Unload();
    }
}

TEST_F(Plumbolo, WithoutFlashFiltersOnlyTheOtherSetRuns) {
    for (const TitleCase& c : kCases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(loadWith(fileBytes(c.image), 1), 0) << output;
        for (const uint32_t at : c.blueWords) EXPECT_EQ(wordAt(rom(), at), 0x041F) << std::hex << at;
        // With -fp 1 every zeroed byte keeps its original value.
        for (const ByteChange& change : zeroedBytes(c)) EXPECT_EQ(rom()[change.at], change.before) << std::hex << change.at;
        if (c.firstTwo)
            for (size_t i = 0; i < std::size(kTableBytes); ++i) EXPECT_EQ(rom()[kTableBytes[i]], kTableBefore[i]);
        expectOtherSetWritten(c.title, rom());
        emu.Unload();
    }
}

// The tables lie at each title's own places: another title's image is refused (4255's image holds
// every place 4257 compares, so it loads as 4257).
TEST_F(Plumbolo, ImagesOfAnotherTitleAreRefused) {
    struct Row {
        const char* rom;
        uint16_t loadedAs;
        int32_t status;
    };
    // 4255 and 4256 refuse each other's ROM and 4257's, and 4257 refuses the flash-screen ROM.
    // Only 4255's ROM is accepted under another number, as 4257, with status 0.
    const Row rows[] = {
        {PLUMBOLO_4256_ROM, 4255, 80}, {PLUMBOLO_4255_ROM, 4256, 80}, {PLUMBOLO_4257_ROM, 4255, 80},
        {PLUMBOLO_4257_ROM, 4256, 80}, {FLASH_SCREEN_ROM, 4257, 80},  {PLUMBOLO_4255_ROM, 4257, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.rom << " as " << row.loadedAs);
        VxromLayout layout;
        layout.titleNumber = row.loadedAs;
        EXPECT_EQ(loadWith(buildVxrom(fileBytes(row.rom), layout), 2), row.status) << output;
        emu.Unload();
    }
}

// Refused at the first verified byte: before it only the other set's unverified rows were written.
TEST(PlumboloPatches, RefusalStopsAtTheFirstVerifiedByte) {
    // 4256's ROM is applied as 4255, so the first verified comparison fails.
    const std::vector<uint8_t> fixture = fileBytes(PLUMBOLO_4256_ROM);
    std::vector<uint8_t> expected = fixture;
    // The expected image is the fixture with only the unverified runs of every 4255 step written,
    // in table order.
    for (const PatchStep& step : KMRD::patchStepsOf(4255))
        for (const PatchOperation& op : step.operations)
            if (op.kind == PatchKind::Unverified) std::memcpy(expected.data() + op.offset, op.replacement, op.length);
    std::vector<uint8_t> rom = fixture;
    // The same status 80 as a refused load.
    EXPECT_EQ(KMRD::createRomPatches(4255, 2).ApplyGuarded(rom.data(), uint32_t(rom.size())), 80);
    EXPECT_TRUE(rom == expected);
}

// An unverified run that leaves the image is refused like a comparison (an allocation of exactly the
// image's size, for the address sanitizer).
TEST(PlumboloPatches, UnverifiedRunPastTheImageIsRefused) {
    const std::vector<uint8_t> fixture = fileBytes(PLUMBOLO_4255_ROM);
    for (const PatchStep& step : KMRD::patchStepsOf(4255)) {
        for (const PatchOperation& op : step.operations) {
            if (op.kind != PatchKind::Unverified) continue;
            SCOPED_TRACE(::testing::Message() << "image ending inside the run at 0x" << std::hex << op.offset);
            // Ends the image one byte before the run's last byte; for example, a run of 4 at 0x100
            // gives 0x103 bytes, leaving 0x103 outside.
            const uint32_t size = op.offset + op.length - 1;
            std::unique_ptr<uint8_t[]> rom(new uint8_t[size]);
            std::memcpy(rom.get(), fixture.data(), size);
            // Refused with -fp 1 as well, so the check does not depend on the flash-filter option.
            EXPECT_EQ(KMRD::createRomPatches(4255, 1).ApplyGuarded(rom.get(), size), 80);
        }
    }
}

// Lets unique_ptr free the set through destroyFlashFilterSet, even when an assertion ends the test
// early.
struct SetDeleter {
    void operator()(FlashFilterSet* set) const { destroyFlashFilterSet(set); }
};
using FilterSet = std::unique_ptr<FlashFilterSet, SetDeleter>;

// The same layout the load tests store in g_gamescreen.sourceRect: origin 0, 0 with width 256 and
// height 224.
constexpr int32_t kFrame[4] = {0, 0, 256, 224};

TEST(PlumboloPatches, FlashFilterSettings) {
    // A dynamic_cast to a reference throws std::bad_cast if 4256's object is not a
    // RomPatches_Plumbolo.
    auto& patches = dynamic_cast<KMRD::RomPatches_Plumbolo&>(KMRD::createRomPatches(4256, 2));
    FilterSet set(createFlashFilterSet());
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(patches.ConfigureFlashFilter(*set, kFrame, 1));
    EXPECT_EQ(set->selector, 2);
    set->forEachFilter([](auto& filter) {
        EXPECT_EQ(filter.height, 224);
        EXPECT_EQ(filter.borderRows, 0);
        EXPECT_EQ(filter.snapshotPeriodFactor, 1.0f);
        EXPECT_EQ(filter.redThreshold, 27.0f);
        EXPECT_EQ(filter.ratioAlways, 0);
    });
    // Both limits start at the frame's 224 rows.
    EXPECT_EQ(patches.defaultRowLimit.load(), 224);
    EXPECT_EQ(patches.rowLimit.load(), 224);
}

// The frame hook on the line-range program loaded as a title without patches, the 4255 object made
// beside it: mode 1 with the last range from line 54 limits the filters to 170 rows.
TEST(PlumboloPatches, RowLimitFollowsTheScreenDrawnFromLine54) {
    // Loaded as title 4000, so the rig's program runs without patches while the 4255 object is
    // built beside it.
    KMRD::testing::TitleRig rig(zund::besideProgram(PROGRAM_RANGE_SAMPLE_BIN), {.titleNumber = 4000});
    ASSERT_TRUE(rig.loaded()) << rig.error();
    rig.makeCurrent();
    auto& patches = dynamic_cast<KMRD::RomPatches_Plumbolo&>(KMRD::createRomPatches(4255, 2));
    FilterSet set(createFlashFilterSet());
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(patches.ConfigureFlashFilter(*set, kFrame, 0));

    struct Row {
        const char* what;
        uint8_t irqOn;
        uint8_t irqLine;
        uint8_t modeAfter;  // written to $2105 after the frames
        uint16_t sample;
        int32_t rows;
    };
    const Row rows[] = {
        {"mode 1, last range from line 54", 1, 54, 1, 54, 170},
        {"mode 1, last range from line 53", 1, 53, 1, 53, 224},
        {"mode 3 written after a frame drawn from line 54", 1, 54, 3, 54, 224},
        {"mode 1, no mid-frame change", 0, 54, 1, 0, 224},
        {"mode 1, line 54 again", 1, 54, 1, 54, 170},
    };
    KMRD::System& sys = rig.system();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from mode 1 at $2105 and sets the IRQ line at $4209, and the flag poked
        // into work RAM 0x11 turns the mid-frame change on or off.
        rig.writeRegister(0x2105, 1);
        rig.writeRegister(0x4209, row.irqLine);
        rig.pokeWorkRam(0x11, std::vector<uint8_t>{row.irqOn});
        rig.runFrames(3);
        rig.writeRegister(0x2105, row.modeAfter);
        // With the IRQ flag off the sample is 0, meaning no range was recorded.
        ASSERT_EQ(sys.ppu.rangeSample, row.sample);
        patches.OnFrameStart();
        EXPECT_TRUE(patches.IsFlashFilterActive(*set));
        set->forEachFilter([&](auto& filter) { EXPECT_EQ(filter.fixRows, row.rows); });
    }
}

TEST(PlumboloPatches, StoredRowLimitIsClampedToTheFilteredRows) {
    auto& patches = dynamic_cast<KMRD::RomPatches_Plumbolo&>(KMRD::createRomPatches(4255, 2));
    FilterSet set(createFlashFilterSet());
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(patches.ConfigureFlashFilter(*set, kFrame, 0));
    ASSERT_EQ(set->large->activeRows, 224);
    // The stored limit is clamped to 0 through activeRows (224): 225 and 1 << 30 become 224, -1
    // and INT32_MIN become 0, and 100 stays 100.
    const std::pair<int32_t, int32_t> rows[] = {{225, 224}, {1 << 30, 224}, {-1, 0}, {INT32_MIN, 0}, {100, 100}};
    for (const auto& [stored, used] : rows) {
        SCOPED_TRACE(stored);
        patches.rowLimit = stored;
        // The gate call is the step that copies the clamped limit into each filter's fixRows.
        EXPECT_TRUE(patches.IsFlashFilterActive(*set));
        set->forEachFilter([used = used](auto& filter) { EXPECT_EQ(filter.fixRows, used); });
    }
}

}  // namespace
}  // namespace plumbolo_test
