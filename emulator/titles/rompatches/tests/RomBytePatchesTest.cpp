// The per-title ROM byte patches of the program's table, each title on the image its rows prepare
// (mktitlefixture's preparation): what a case writes, that every compared byte refuses a different
// image, the guarded writes, short images, the titles without a case, the flash-filter patches and the
// computed colour patches against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "emulator/titles/rompatches/ColourRules.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"

namespace KMRD {
namespace {

// The titles without a class of their own that have a case.
constexpr uint16_t kPatchedTitles[] = {
    4098, 4100, 4102, 4124, 4125, 4126, 4128, 4130, 4131, 4150, 4151, 4181, 4182, 4183, 4206, 4207, 4208,
    4230, 4231, 4232, 4233, 4239, 4242, 4243, 4245, 4246, 4247, 4248, 4252, 4258, 4259, 4260, 4261, 4262,
    4263, 4264, 4271, 4272, 4273, 4274, 4275, 4276, 4280, 4282, 4283, 4284, 4301, 4302, 4303, 4316, 4317,
    4318, 4319, 4320, 4323, 4324, 4325, 4340, 4342, 4344, 4347, 4348, 4354, 4355, 4356, 4357, 4358, 4370,
    4375, 4376, 4382, 4400, 4401, 4402, 4403, 4404, 4405, 4406, 4496, 4669, 4675};
static_assert(std::size(kPatchedTitles) == 81);

constexpr uint8_t kBothSets = kOtherSet | kTarzicSet;

std::vector<uint8_t> caseImage(std::span<const PatchStep> steps) {
    std::vector<uint8_t> rom;
    EXPECT_EQ(prepareTitleFixture(rom, steps), "");
    return rom;
}

int32_t applyAs(uint16_t title, int32_t flashFilterOption, std::vector<uint8_t>& rom) {
    return createRomPatches(title, flashFilterOption).ApplyGuarded(rom.data(), uint32_t(rom.size()));
}

bool compares(const PatchOperation& op) {
    return op.kind != PatchKind::IfSignature && op.kind != PatchKind::Unverified;
}

// Calls visit(offset) for every byte the row compares or writes.
template <typename Visit>
void forEachByte(const PatchOperation& op, Visit visit) {
    for (uint32_t i = 0; i < op.length; ++i) visit(op.kind == PatchKind::Scattered ? op.offset + op.offsets[i] : op.offset + i);
}

std::pair<uint32_t, uint32_t> firstAndLast(const PatchOperation& op) {
    if (op.kind == PatchKind::Scattered) return {op.offset + op.offsets[0], op.offset + op.offsets[op.length - 1]};
    return {op.offset, op.offset + op.length - 1};
}

// The row's replacement written as the applier writes it.
void writeRow(std::vector<uint8_t>& rom, const PatchOperation& op) {
    const uint8_t value[2] = {uint8_t(op.replacementValue), uint8_t(op.replacementValue >> 8)};
    switch (op.kind) {
    case PatchKind::Block:
    case PatchKind::IfSignature:
    case PatchKind::Unverified:
        std::memcpy(rom.data() + op.offset, op.replacement, op.length);
        break;
    case PatchKind::Value8:
    case PatchKind::Value16:
        std::memcpy(rom.data() + op.offset, value, op.length);
        break;
    case PatchKind::Scattered:
        for (uint32_t i = 0; i < op.length; ++i) rom[op.offset + op.offsets[i]] = op.replacement[i];
        break;
    case PatchKind::Verify8:
    case PatchKind::Verify16:
    case PatchKind::Signature:
        break;
    }
}

// The image a case leaves on its fixture: the replacements of the rows of the chosen sets, except the
// skipped row. The regions a code step verified are what the code made of them, taken from `actual`
// (the colour tests below check those).
std::vector<uint8_t> expectedImage(const std::vector<uint8_t>& fixture, std::span<const PatchStep> steps, uint8_t sets,
                                   const std::vector<uint8_t>& actual, const PatchOperation* skipped = nullptr) {
    std::vector<uint8_t> rom = fixture;
    for (const PatchStep& step : steps) {
        if ((step.set & sets) == 0) continue;
        for (const PatchOperation& op : step.operations) {
            if (&op == skipped) continue;
            writeRow(rom, op);
            if (step.compute != nullptr && op.kind == PatchKind::Signature && actual.size() == rom.size())
                std::memcpy(rom.data() + op.offset, actual.data() + op.offset, op.length);
        }
    }
    return rom;
}

// Puts the fixture's bytes back wherever the title's rows (and so its code steps) could have written.
void restore(std::vector<uint8_t>& rom, const std::vector<uint8_t>& fixture, std::span<const PatchStep> steps) {
    for (const PatchStep& step : steps)
        for (const PatchOperation& op : step.operations) forEachByte(op, [&](uint32_t at) { rom[at] = fixture[at]; });
}

// The first byte where two images differ; "none" when they are equal.
std::string firstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    if (actual.size() != expected.size()) return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
    if (actual == expected) return "none";  // one comparison of the whole image; the walk below only finds where
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (at.first == actual.end()) return "none";
    char text[80];
    std::snprintf(text, sizeof text, "offset 0x%zX: 0x%02X where 0x%02X was expected", size_t(at.first - actual.begin()),
                  *at.first, *at.second);
    return text;
}

TEST(RomBytePatches, EveryCaseAppliesToItsImage) {
    // The table's titles of the class (the classes' own titles have rows of their own there).
    std::vector<uint16_t> tableTitles;
    for (const TitlePatches& row : titlePatchTable())
        if (dynamic_cast<RomPatches_NotYetSplitByGameAndCategory*>(&createRomPatches(row.title, 2)) != nullptr)
            tableTitles.push_back(row.title);
    EXPECT_EQ(tableTitles, std::vector<uint16_t>(std::begin(kPatchedTitles), std::end(kPatchedTitles)));

    for (const uint16_t title : kPatchedTitles) {
        SCOPED_TRACE(title);
        const std::span<const PatchStep> steps = patchStepsOf(title);
        ASSERT_FALSE(steps.empty());

        // No two rows of a case touch one byte, so each flip below meets exactly one comparison.
        std::vector<uint32_t> touched;
        for (const PatchStep& step : steps)
            for (const PatchOperation& op : step.operations) forEachByte(op, [&](uint32_t at) { touched.push_back(at); });
        std::ranges::sort(touched);
        EXPECT_EQ(std::ranges::adjacent_find(touched), touched.end()) << "two rows touch one byte";

        const std::vector<uint8_t> fixture = caseImage(steps);
        std::vector<uint8_t> rom = fixture;
        ASSERT_EQ(applyAs(title, 2, rom), 0);
        EXPECT_EQ(firstDifference(rom, expectedImage(fixture, steps, kBothSets, rom)), "none");
    }
}

TEST(RomBytePatches, EveryComparedRegionRefusesAFlippedByte) {
    for (const TitlePatches& row : titlePatchTable()) {
        const uint16_t title = row.title;
        const std::span<const PatchStep> steps = patchStepsOf(title);
        const std::vector<uint8_t> fixture = caseImage(steps);
        std::vector<uint8_t> rom = fixture;
        for (const PatchStep& step : steps) {
            for (const PatchOperation& op : step.operations) {
                if (!compares(op)) continue;
                const auto [first, last] = firstAndLast(op);
                for (const uint32_t at : {first, last}) {
                    SCOPED_TRACE(::testing::Message() << title << " flipped at 0x" << std::hex << at);
                    rom[at] ^= 0xFF;
                    EXPECT_EQ(applyAs(title, 2, rom), 80);
                    restore(rom, fixture, steps);
                }
            }
        }
    }
}

TEST(RomBytePatches, GuardedWriteWithAWrongSignatureIsSkipped) {
    int guardedWrites = 0;
    for (const uint16_t title : kPatchedTitles) {
        const std::span<const PatchStep> steps = patchStepsOf(title);
        const std::vector<uint8_t> fixture = caseImage(steps);
        for (const PatchStep& step : steps) {
            for (const PatchOperation& op : step.operations) {
                if (op.kind != PatchKind::IfSignature) continue;
                ++guardedWrites;
                SCOPED_TRACE(::testing::Message() << title << " guarded write at 0x" << std::hex << op.offset);
                std::vector<uint8_t> wrong = fixture;
                wrong[op.offset + 7] ^= 0xFF;
                std::vector<uint8_t> rom = wrong;
                ASSERT_EQ(applyAs(title, 2, rom), 0);
                EXPECT_TRUE(std::equal(rom.begin() + op.offset, rom.begin() + op.offset + 8, wrong.begin() + op.offset));
                EXPECT_EQ(firstDifference(rom, expectedImage(wrong, steps, kBothSets, rom, &op)), "none");
            }
        }
    }
    EXPECT_EQ(guardedWrites, 15);  // five for each of 4206, 4207 and 4208
}

// An image that ends one byte before the furthest compared or written byte: 80, and nothing read or
// written past the buffer (an allocation of exactly that size, for the address sanitizer).
TEST(RomBytePatches, ImageEndingBeforeTheLastPlaceIsRefused) {
    for (const TitlePatches& row : titlePatchTable()) {
        const uint16_t title = row.title;
        SCOPED_TRACE(title);
        const std::span<const PatchStep> steps = patchStepsOf(title);
        uint32_t end = 0;
        for (const PatchStep& step : steps)
            for (const PatchOperation& op : step.operations)
                if (op.kind != PatchKind::IfSignature) end = std::max(end, firstAndLast(op).second + 1);
        const std::vector<uint8_t> fixture = caseImage(steps);
        const uint32_t size = end - 1;
        std::unique_ptr<uint8_t[]> rom(new uint8_t[size]);
        std::memcpy(rom.get(), fixture.data(), size);
        EXPECT_EQ(createRomPatches(title, 2).ApplyGuarded(rom.get(), size), 80);
    }
}

// 4127 sits among patched neighbours, 4134 is a title of the class without a case, 4000 and 65535 are
// no titles at all: each leaves an image its neighbour's rows prepared as it was.
TEST(RomBytePatches, TitlesWithoutACaseAreUntouched) {
    const std::pair<uint16_t, uint16_t> rows[] = {{4127, 4124}, {4127, 4128}, {4134, 4131}, {4000, 4100}, {65535, 4496}};
    for (const auto& [title, neighbour] : rows) {
        SCOPED_TRACE(::testing::Message() << title << " on " << neighbour << "'s image");
        EXPECT_TRUE(patchStepsOf(title).empty());
        const std::vector<uint8_t> fixture = caseImage(patchStepsOf(neighbour));
        std::vector<uint8_t> rom = fixture;
        for (const int32_t option : {0, 2}) {
            EXPECT_EQ(applyAs(title, option, rom), 0);
            EXPECT_EQ(firstDifference(rom, fixture), "none");
        }
    }
}

// The flash-filter patches (patchSets bit 1, -fp 2 and above) of the titles that have any; every other
// row of every case runs whatever -fp holds.
TEST(RomBytePatches, FlashFilterPatchesNeedPatchSetsBit1) {
    struct Row {
        uint16_t title;
        std::vector<uint32_t> places;  // the flash-filter rows' offsets
    };
    const Row rows[] = {
        {4150, {0x2912A}},          {4151, {0x290F9}},          {4316, {0x2B1B1, 0x1019FB}},
        {4317, {0x2B151, 0x1019FB}}, {4496, {0x2E737, 0x2E739}}, {4669, {0x14BD1, 0x17FD7, 0x14D47}},
        {4675, {0x14BD1, 0x17FD7, 0x14D47}},
    };
    for (const uint16_t title : kPatchedTitles) {
        SCOPED_TRACE(title);
        const std::span<const PatchStep> steps = patchStepsOf(title);
        std::vector<uint32_t> places;
        for (const PatchStep& step : steps)
            if (step.set == kTarzicSet)
                for (const PatchOperation& op : step.operations) places.push_back(op.offset);
        const Row* row = std::ranges::find(rows, title, &Row::title);
        EXPECT_EQ(places, row != std::end(rows) ? row->places : std::vector<uint32_t>{});

        const std::vector<uint8_t> fixture = caseImage(steps);
        for (const int32_t option : {0, 1, 2, 5, 100}) {
            SCOPED_TRACE(::testing::Message() << "-fp " << option);
            std::vector<uint8_t> rom = fixture;
            ASSERT_EQ(applyAs(title, option, rom), 0);
            const uint8_t sets = option >= 2 ? kBothSets : uint8_t(kOtherSet);
            EXPECT_EQ(firstDifference(rom, expectedImage(fixture, steps, sets, rom)), "none");
        }
    }

    // 4496 by its values: the colour words change only with the flash filters, the text always.
    const std::vector<uint8_t> fixture = caseImage(patchStepsOf(4496));
    const auto word = [](const std::vector<uint8_t>& rom, uint32_t at) { return rom[at] | rom[at + 1] << 8; };
    for (const auto& [option, first, second] : {std::tuple{0, 0x7BFF, 0x6BFF}, std::tuple{2, 0x4FBE, 0x53BE}}) {
        SCOPED_TRACE(::testing::Message() << "4496 with -fp " << option);
        std::vector<uint8_t> rom = fixture;
        ASSERT_EQ(applyAs(4496, option, rom), 0);
        EXPECT_EQ(word(rom, 0x2E737), first);
        EXPECT_EQ(word(rom, 0x2E739), second);
        EXPECT_FALSE(std::equal(rom.begin() + 0x125AB, rom.begin() + 0x125AB + 74, fixture.begin() + 0x125AB));
    }
}

TEST(RomBytePatches, ColourRules) {
    struct Row {
        const char* rule;
        uint16_t result;
        uint16_t expected;
    };
    const Row rows[] = {
        {"blue shift (10, 20, 15)", blueShift(colourOf({10, 20, 15})), colourOf({8, 16, 18})},
        {"blue shift (31, 31, 0)", blueShift(colourOf({31, 31, 0})), colourOf({25, 25, 6})},
        {"blue shift drops bit 15", blueShift(0x8000), colourOf({0, 0, 6})},
        {"half intensity 31", halfIntensity(colourOf({31, 31, 31})), colourOf({16, 16, 16})},
        {"half intensity 1 and 0, bit 15 kept", halfIntensity(0x8000 | colourOf({1, 0, 1})), 0x8000 | colourOf({1, 0, 1})},
        {"half intensity without bit 15", halfIntensity(colourOf({0, 31, 1})), colourOf({0, 16, 1})},
        {"retint (10, 10, 10) to 5", luminanceRetint(colourOf({10, 10, 10}), 5), colourOf({5, 5, 5})},
        {"retint black to 5", luminanceRetint(0x0000, 5), 0x0000},
        {"retint black to 31", luminanceRetint(0x0000, 31), 0x0000},
        // s = 0.298912 x 31 = 9.27: 31 x 31 / 9.27 = 103.7, clamped.
        {"retint (31, 0, 0) to 31", luminanceRetint(colourOf({31, 0, 0}), 31), colourOf({31, 0, 0})},
        // s = 0.586611 x 4 = 2.35: 4 x 3 / 2.35 = 5.11.
        {"retint (0, 4, 0) to 3", luminanceRetint(colourOf({0, 4, 0}), 3), colourOf({0, 5, 0})},
        {"blend 3 and 4, 31 and 30", halfwayBlend(colourOf({3, 31, 0}), colourOf({4, 30, 1})), colourOf({3, 30, 0})},
        {"blend drops bit 15", halfwayBlend(0x8000 | colourOf({2, 2, 2}), 0x8000 | colourOf({4, 4, 4})), colourOf({3, 3, 3})},
    };
    for (const Row& row : rows) EXPECT_EQ(row.result, row.expected) << row.rule;
}

uint16_t wordAt(const std::vector<uint8_t>& rom, uint32_t at) {
    return uint16_t(rom[at] | rom[at + 1] << 8);
}

// The computed cases on their images: the hand-worked colours the data puts first, and every colour of
// each verified region against the rule (checked by hand above) or unchanged outside the runs.
TEST(RomBytePatches, ComputedColourCases) {
    for (const uint16_t title : {4323, 4324, 4325}) {
        SCOPED_TRACE(title);
        const std::vector<uint8_t> fixture = caseImage(patchStepsOf(title));
        std::vector<uint8_t> rom = fixture;
        ASSERT_EQ(applyAs(title, 0, rom), 0);
        EXPECT_EQ(wordAt(fixture, 0x36CA4), colourOf({10, 20, 15}));
        EXPECT_EQ(wordAt(rom, 0x36CA4), colourOf({8, 16, 18}));
        EXPECT_EQ(wordAt(fixture, 0x36CA6), colourOf({31, 31, 0}));
        EXPECT_EQ(wordAt(rom, 0x36CA6), colourOf({25, 25, 6}));
        int shifted = 0;
        for (uint32_t at = 0x36CA4; at < 0x36CA4 + 768; at += 2) {
            const bool inRun = (at - 0x36CA4) % 0x80 < 60;
            shifted += inRun;
            EXPECT_EQ(wordAt(rom, at), inRun ? blueShift(wordAt(fixture, at)) : wordAt(fixture, at)) << std::hex << at;
        }
        EXPECT_EQ(shifted, 180);
    }

    struct Retint {
        uint16_t title;
        uint32_t colours, rows;
    };
    for (const Retint& row : {Retint{4347, 0xE3A40, 0xE3B00}, Retint{4348, 0xE4C10, 0xE4CD0}}) {
        SCOPED_TRACE(row.title);
        const std::vector<uint8_t> fixture = caseImage(patchStepsOf(row.title));
        std::vector<uint8_t> rom = fixture;
        ASSERT_EQ(applyAs(row.title, 2, rom), 0);
        for (uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(wordAt(rom, row.rows + 64 + 2 * i),
                      halfwayBlend(wordAt(fixture, row.rows + 2 * i), wordAt(fixture, row.rows + 32 + 2 * i)));
            EXPECT_EQ(wordAt(rom, row.rows + 2 * i), wordAt(fixture, row.rows + 2 * i));
        }
        EXPECT_FALSE(std::equal(rom.begin() + row.colours, rom.begin() + row.colours + 16, fixture.begin() + row.colours));
    }
    const std::vector<uint8_t> fixture = caseImage(patchStepsOf(4347));
    std::vector<uint8_t> rom = fixture;
    ASSERT_EQ(applyAs(4347, 2, rom), 0);
    EXPECT_EQ(wordAt(rom, 0xE3A40), colourOf({5, 5, 5}));  // (10, 10, 10) at level 5
    EXPECT_EQ(wordAt(rom, 0xE3A42), 0x0000);               // black at level 9
    EXPECT_EQ(wordAt(rom, 0xE3B40), colourOf({3, 30, 10}));  // (3, 31, 10) and (4, 30, 11)

    // The half-intensity palette: white with bit 15 and (1, 0, 31) first.
    for (const auto& [title, at] : {std::pair{4150, 0x2912A}, std::pair{4151, 0x290F9}}) {
        SCOPED_TRACE(title);
        std::vector<uint8_t> image = caseImage(patchStepsOf(uint16_t(title)));
        ASSERT_EQ(applyAs(uint16_t(title), 2, image), 0);
        EXPECT_EQ(wordAt(image, at), 0xC210);
        EXPECT_EQ(wordAt(image, at + 2), 0x4001);
    }
}

}  // namespace
}  // namespace KMRD
