// The patch operations inside a guarded application, one row per kind: matching bytes, one differing
// byte, a range one past the image; then the bounded form outside an application and the missing image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/tests/PatchTableOverride.h"

namespace KMRD {
namespace {

constexpr uint32_t kNone = ~0u;
constexpr uint16_t kTitle = 4000;

// A patch before the operation under test and one after it, at offsets 0 and 1.
constexpr PatchOperation kBefore = patchValue8(0, 0x40, 0xB0);
constexpr PatchOperation kAfter = patchValue8(1, 0x41, 0xB1);

constexpr uint8_t kThree[] = {0x11, 0x12, 0x13};
constexpr uint8_t kThreeNew[] = {0x21, 0x22, 0x23};
constexpr uint8_t kFour[] = {0x11, 0x12, 0x13, 0x14};
constexpr uint8_t kEight[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
constexpr uint8_t kEightNew[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
constexpr uint8_t kTwoNew[] = {0x21, 0x22};
// Out of order, so the last byte compared (at 8 + 2) lies between the others.
constexpr uint16_t kScatter[] = {0, 5, 2};

struct OperationRow {
    const char* name;
    PatchOperation op;
    uint32_t lastCompared;  // the byte flipped for the mismatch case; kNone when nothing is compared
    uint32_t end;           // one past the furthest byte the operation touches
    std::vector<std::pair<uint32_t, uint8_t>> written;
};

const std::vector<OperationRow>& operationRows() {
    static const std::vector<OperationRow> rows = {
        {"block", patchBlock(8, kThree, kThreeNew), 10, 11, {{8, 0x21}, {9, 0x22}, {10, 0x23}}},
        {"value8", patchValue8(8, 0x11, 0x21), 8, 9, {{8, 0x21}}},
        {"value16", patchValue16(8, 0x1211, 0x2221), 9, 10, {{8, 0x21}, {9, 0x22}}},
        {"verify8", verifyValue8(8, 0x11), 8, 9, {}},
        {"verify16", verifyValue16(8, 0x1211), 9, 10, {}},
        {"signature", requireSignature(8, kFour), 11, 12, {}},
        {"scattered", patchScattered(8, kScatter, kThree, kThreeNew), 10, 14, {{8, 0x21}, {13, 0x22}, {10, 0x23}}},
        {"guarded write", patchIfSignature(8, kEight, kEightNew), 15, 16,
         {{8, 0x21}, {9, 0x22}, {10, 0x23}, {11, 0x24}, {12, 0x25}, {13, 0x26}, {14, 0x27}, {15, 0x28}}},
        {"unverified", writeUnverified(8, kTwoNew), kNone, 10, {{8, 0x21}, {9, 0x22}}},
    };
    return rows;
}

// 32 bytes 0x40, 0x41, ... with the operation's expected bytes in place.
std::vector<uint8_t> fixtureFor(std::span<const PatchStep> steps) {
    std::vector<uint8_t> rom(32);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(0x40 + i);
    const std::string error = prepareTitleFixture(rom, steps);
    EXPECT_EQ(error, "");
    EXPECT_EQ(rom.size(), 32u);
    return rom;
}

TEST(PatchOperations, EachKindInAGuardedApplication) {
    for (const OperationRow& row : operationRows()) {
        SCOPED_TRACE(row.name);
        const bool skips = row.op.kind == PatchKind::IfSignature;
        const PatchOperation ops[] = {kBefore, row.op, kAfter};
        const PatchStep steps[] = {{kOtherSet, ops}};
        const TitlePatches table[] = {{kTitle, steps}};
        testing::PatchTableOverride use(table);
        const std::vector<uint8_t> fixture = fixtureFor(steps);

        // Matching bytes take the replacements, and the application goes on.
        std::vector<uint8_t> rom = fixture;
        std::vector<uint8_t> expected = fixture;
        expected[0] = 0xB0;
        expected[1] = 0xB1;
        for (const auto& [offset, value] : row.written) expected[offset] = value;
        RomPatches_NotYetSplitByGameAndCategory patches(kTitle, 2);
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 0);
        EXPECT_EQ(rom, expected);
        EXPECT_EQ(patches.applying, 0);

        // One differing byte: 80 (a guarded write skips instead), the earlier patch stays written, the
        // later one does not run, and the operation writes none of its bytes.
        if (row.lastCompared != kNone) {
            rom = fixture;
            rom[row.lastCompared] ^= 0xFF;
            expected = rom;
            expected[0] = 0xB0;
            if (skips) expected[1] = 0xB1;
            EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), skips ? 0 : 80);
            EXPECT_EQ(rom, expected);
            EXPECT_EQ(patches.applying, 0);
        }

        // An image that ends one byte short of the operation: a range failure, nothing read past the
        // buffer (an allocation of exactly that size, for the address sanitizer).
        const uint32_t size = row.end - 1;
        std::unique_ptr<uint8_t[]> shortImage(new uint8_t[size]);
        std::memcpy(shortImage.get(), fixture.data(), size);
        EXPECT_EQ(patches.ApplyGuarded(shortImage.get(), size), skips ? 0 : 80);
        expected.assign(fixture.begin(), fixture.begin() + size);
        expected[0] = 0xB0;
        if (skips) expected[1] = 0xB1;
        EXPECT_EQ(std::vector<uint8_t>(shortImage.get(), shortImage.get() + size), expected);
    }
}

// Outside a guarded application (the call-outs patch cartridge RAM) a mismatch or a range failure
// returns and writes nothing.
TEST(PatchOperations, BoundedFormOutsideAnApplication) {
    struct Row {
        const char* name;
        std::vector<uint8_t> ram;
        uint32_t offset;
        std::vector<uint8_t> after;
    };
    const Row rows[] = {
        {"matching", {0, 0, 0, 0, 0x11, 0x12}, 4, {0, 0, 0, 0, 0xA1, 0xA2}},
        {"differing", {0, 0, 0, 0, 0x11, 0x13}, 4, {0, 0, 0, 0, 0x11, 0x13}},
        {"one past the end", {0, 0, 0, 0, 0, 0, 0x11}, 6, {0, 0, 0, 0, 0, 0, 0x11}},
    };
    const uint8_t expected[] = {0x11, 0x12};
    const uint8_t replacement[] = {0xA1, 0xA2};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> ram = row.ram;
        const bool written = row.ram != row.after;
        RomPatches patches(kTitle, 0);
        EXPECT_EQ(patches.PatchBytes(std::span<uint8_t>(ram), row.offset, 2, expected, replacement), written);
        EXPECT_EQ(ram, row.after);
    }
}

// A missing or empty image: every operation of a patched title fails its range; a title without
// patches and a guarded write alone complete.
TEST(PatchOperations, MissingImage) {
    const PatchOperation block[] = {kBefore};
    const PatchOperation guarded[] = {patchIfSignature(0, kEight, kEightNew)};
    const PatchStep blockSteps[] = {{kOtherSet, block}};
    const PatchStep guardedSteps[] = {{kOtherSet, guarded}};
    const TitlePatches table[] = {{kTitle, blockSteps}, {kTitle + 1, guardedSteps}};
    testing::PatchTableOverride use(table);
    uint8_t one = 0x40;
    struct Row {
        uint16_t title;
        uint8_t* image;
        uint32_t size;
        int32_t status;
    };
    for (const Row& row : {Row{kTitle, nullptr, 0, 80}, Row{kTitle, nullptr, 64, 80}, Row{kTitle, &one, 0, 80},
                           Row{kTitle + 1, nullptr, 0, 0}, Row{kTitle + 2, nullptr, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << row.title << " size " << row.size);
        RomPatches_NotYetSplitByGameAndCategory patches(row.title, 2);
        EXPECT_EQ(patches.ApplyGuarded(row.image, row.size), row.status);
    }
    EXPECT_EQ(one, 0x40);
}

}  // namespace
}  // namespace KMRD
