// Fixture images of patched titles: the expected bytes at every compared place, the image grown to
// the furthest byte, rows checked against each other, the 8 MiB limit and the flipped byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/titles/rompatches/tests/PatchTableOverride.h"

namespace KMRD {
namespace {

constexpr uint8_t kBlock[] = {1, 2};
constexpr uint8_t kBlockNew[] = {3, 4};
constexpr uint8_t kNine[] = {9};
constexpr uint16_t kSpreadOffsets[] = {0, 4};
constexpr uint8_t kSpreadExpected[] = {5, 6};
constexpr uint8_t kSpreadNew[] = {7, 8};

constexpr PatchOperation kSpread[] = {patchBlock(0x20, kBlock, kBlockNew), writeUnverified(0x30, kNine),
                                      patchScattered(0x10, kSpreadOffsets, kSpreadExpected, kSpreadNew)};
constexpr PatchOperation kWriteThenVerify[] = {patchValue8(4, 0x11, 0x22), verifyValue8(4, 0x22)};
constexpr PatchOperation kDisagree[] = {patchValue8(4, 0x11, 0x22), verifyValue8(4, 0x33)};
constexpr PatchOperation kLastByte[] = {verifyValue8(kLargestRomImage - 1, 0x5A)};
constexpr PatchOperation kPastTheLimit[] = {verifyValue8(kLargestRomImage - 1, 0x5A), verifyValue16(kLargestRomImage - 1, 0x005A)};

TEST(TitleFixture, Preparation) {
    struct Row {
        const char* name;
        std::span<const PatchOperation> ops;
        std::string error;  // a part of the message; empty when the preparation succeeds
        size_t size;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;
    };
    const Row rows[] = {
        {"compared bytes written, the image grown over every byte touched", kSpread, "", 0x31,
         {{0x0F, 0x00}, {0x10, 5}, {0x11, 0xFF}, {0x14, 6}, {0x20, 1}, {0x21, 2}, {0x30, 0xFF}}},
        {"a comparison after a write expects the written byte", kWriteThenVerify, "", 16, {{4, 0x11}}},
        {"rows that disagree", kDisagree, "rows disagree at offset 0x4: 0x33 expected where an earlier row left 0x22", 16, {}},
        {"the last byte of 8 MiB", kLastByte, "", kLargestRomImage, {{kLargestRomImage - 1, 0x5A}}},
        {"a byte past 8 MiB", kPastTheLimit, "offset 0x800000 lies past the 8 MiB", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PatchStep steps[] = {{kOtherSet, row.ops}};
        std::vector<uint8_t> rom(16, 0);
        const std::string error = prepareTitleFixture(rom, steps);
        if (!row.error.empty()) {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(rom.size(), row.size);
        for (const auto& [offset, value] : row.bytes) EXPECT_EQ(rom[offset], value) << "offset " << offset;
        // The rows apply to the image they prepared.
        const TitlePatches table[] = {{4000, steps}};
        testing::PatchTableOverride use(table);
        RomPatches_NotYetSplitByGameAndCategory patches(4000, 2);
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 0);
    }
}

TEST(TitleFixture, FlippedByte) {
    std::vector<uint8_t> rom = {0x00, 0x5A};
    EXPECT_EQ(flipFixtureByte(rom, 1), "");
    EXPECT_EQ(rom, (std::vector<uint8_t>{0x00, 0xA5}));
    EXPECT_EQ(flipFixtureByte(rom, 3), "");
    EXPECT_EQ(rom, (std::vector<uint8_t>{0x00, 0xA5, 0xFF, 0x00}));
    EXPECT_NE(flipFixtureByte(rom, kLargestRomImage).find("lies past the 8 MiB"), std::string::npos);
    EXPECT_NE(flipFixtureByte(rom, uint64_t(1) << 32).find("lies past the 8 MiB"), std::string::npos);
    EXPECT_EQ(rom.size(), 4u);
}

// A grown image ends on a whole 8 KiB unit, padded with 0xFF; an image that did not grow is kept.
TEST(TitleFixture, GrownImageEndsOnAWholeUnit) {
    struct Row {
        size_t original, grown, padded;
    };
    for (const Row& row : {Row{16, 16, 16}, Row{0x31, 0x31, 0x31}, Row{16, 0x31, 0x2000}, Row{16, 0x2000, 0x2000},
                           Row{0x2000, 0x2001, 0x4000}, Row{0x100000, 0x1196AC, 0x11A000}}) {
        SCOPED_TRACE(::testing::Message() << row.original << " grown to " << row.grown);
        std::vector<uint8_t> rom(row.grown, 0x5A);
        padGrownFixture(rom, row.original);
        EXPECT_EQ(rom.size(), row.padded);
        EXPECT_EQ(std::count(rom.begin(), rom.end(), 0xFF), ptrdiff_t(row.padded - row.grown));
    }
}

// Every title of the program's table: the steps of a title with a class of its own list the other set
// first (the order its load applies them in, which the fixture follows), and the title's fixture
// image takes all of its patches.
TEST(TitleFixture, EveryPatchedTitleAppliesToItsFixture) {
    for (const TitlePatches& row : titlePatchTable()) {
        SCOPED_TRACE(row.title);
        RomPatches& patches = createRomPatches(row.title, 2);
        if (dynamic_cast<RomPatches_NotYetSplitByGameAndCategory*>(&patches) == nullptr) {
            bool tarzicSeen = false;
            for (const PatchStep& step : row.steps) {
                EXPECT_FALSE(tarzicSeen && step.set == kOtherSet) << "an other-set step after a flash-filter one";
                tarzicSeen = tarzicSeen || step.set == kTarzicSet;
            }
        }
        std::vector<uint8_t> rom;
        ASSERT_EQ(prepareTitleFixture(rom, row.steps), "");
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 0);
    }
}

}  // namespace
}  // namespace KMRD
