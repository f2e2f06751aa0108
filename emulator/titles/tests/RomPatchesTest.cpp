// The per-title patch object: class by title, patch sets by -fp, the guarded application and the
// flash-filter countdown.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/titles/RomPatches.h"

namespace KMRD {
namespace {

// Each title must give the subclass its row's predicate checks with dynamic_cast; 4258, 0 and
// 65535 all fall to RomPatches_NotYetSplitByGameAndCategory.
TEST(RomPatches, ClassByTitle) {
    struct Row {
        uint32_t title;
        // Captureless lambdas in the rows convert to this plain function pointer.
        bool (*is)(RomPatches*);
    };
    const Row rows[] = {
        {4139, [](RomPatches* p) { return dynamic_cast<RomPatches_Quillomar*>(p) != nullptr; }},
        {4255, [](RomPatches* p) { return dynamic_cast<RomPatches_Plumbolo*>(p) != nullptr; }},
        {4257, [](RomPatches* p) { return dynamic_cast<RomPatches_Plumbolo*>(p) != nullptr; }},
        {4667, [](RomPatches* p) { return dynamic_cast<RomPatches_Zephyrun*>(p) != nullptr; }},
        {4674, [](RomPatches* p) { return dynamic_cast<RomPatches_Zephyrun*>(p) != nullptr; }},
        {4668, [](RomPatches* p) { return dynamic_cast<RomPatches_Zephyrun2*>(p) != nullptr; }},
        {4677, [](RomPatches* p) { return dynamic_cast<RomPatches_Zephyrun2*>(p) != nullptr; }},
        {4258, [](RomPatches* p) { return dynamic_cast<RomPatches_NotYetSplitByGameAndCategory*>(p) != nullptr; }},
        {0, [](RomPatches* p) { return dynamic_cast<RomPatches_NotYetSplitByGameAndCategory*>(p) != nullptr; }},
        {65535, [](RomPatches* p) { return dynamic_cast<RomPatches_NotYetSplitByGameAndCategory*>(p) != nullptr; }},
    };
    for (const Row& row : rows) {
        // Each call replaces the object g_romPatches points at, so the checks on the global must
        // follow the call that made it; a fresh object starts with countdown and applying at zero.
        RomPatches& patches = createRomPatches(row.title, 100);
        EXPECT_EQ(g_romPatches, &patches) << row.title;
        EXPECT_TRUE(row.is(&patches)) << row.title;
        EXPECT_EQ(patches.title, row.title);
        EXPECT_EQ(patches.countdown.load(), 0);
        EXPECT_EQ(patches.applying, 0);
    }
    // The static_cast leans on the row for 4668 above; with option 0 the fields hold their
    // defaults of 216, 0 and 0.
    auto& zephyrun2 = static_cast<RomPatches_Zephyrun2&>(createRomPatches(4668, 0));
    EXPECT_EQ(zephyrun2.cycleBudget, 216);
    EXPECT_EQ(zephyrun2.holdFrames, 0);
    EXPECT_EQ(zephyrun2.highThreshold, 0);
}

TEST(RomPatches, PatchSetsFollowTheFlashFilterOption) {
    // The option maps to patchSets in these rows as 0 and 1 to 1, and 2, 5 and 100 to 3;
    // GuardedApplication shows option 2 running both sets and option 1 only the "other" one.
    const std::pair<int32_t, uint8_t> rows[] = {{0, 1}, {1, 1}, {2, 3}, {5, 3}, {100, 3}};
    for (const auto& [option, sets] : rows) EXPECT_EQ(createRomPatches(4000, option).patchSets, sets) << option;
}

// A title object with two blocks in its "other" set and one in its flash-filter set.
class TwoBlockPatches final : public RomPatches {
public:
    using RomPatches::RomPatches;
    // The order the sets ran in, as 'o' and 't'.
    std::vector<char> calls;
    void RomOverwriteForOther(uint8_t* rom, uint32_t) override {
        calls.push_back('o');
        const uint8_t expected[] = {1, 2}, replacement[] = {9, 9};
        // Each block replaces its two bytes only where they match `expected`; the second block
        // checks bytes 2 and 3.
        PatchBytes(rom, 2, expected, replacement);
        PatchBytes(rom + 2, 2, expected, replacement);
    }
    // Runs after the "other" set and only when the flash-filter set is on.
    void RomOverwriteForTarzic(uint8_t* rom, uint32_t) override {
        calls.push_back('t');
        const uint8_t expected[] = {5}, replacement[] = {6};
        PatchBytes(rom + 4, 1, expected, replacement);
    }
};

TEST(RomPatches, GuardedApplication) {
    {
        TwoBlockPatches patches(4000, 2);
        std::vector<uint8_t> rom = {1, 2, 1, 2, 5};
        // 0 means every block matched: {1, 2, 1, 2, 5} becomes {9, 9, 9, 9, 6}, with 'o' before
        // 't'.
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 0);
        EXPECT_EQ(rom, (std::vector<uint8_t>{9, 9, 9, 9, 6}));
        EXPECT_EQ(patches.calls, (std::vector<char>{'o', 't'}));
        EXPECT_EQ(patches.applying, 0);
    }
    {
        // The second block differs: 80, the first block stays written, nothing after it runs.
        TwoBlockPatches patches(4000, 2);
        std::vector<uint8_t> rom = {1, 2, 1, 3, 5};
        // The mismatch at byte 3 returns 80 and stops the application, so 't' never runs; applying
        // is back at 0 even after the failure.
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 80);
        EXPECT_EQ(rom, (std::vector<uint8_t>{9, 9, 1, 3, 5}));
        EXPECT_EQ(patches.calls, (std::vector<char>{'o'}));
        EXPECT_EQ(patches.applying, 0);
    }
    {
        // -fp 1: only the "other" set.
        TwoBlockPatches patches(4000, 1);
        std::vector<uint8_t> rom = {1, 2, 1, 2, 5};
        EXPECT_EQ(patches.ApplyGuarded(rom.data(), uint32_t(rom.size())), 0);
        // With option 1 the flash-filter block is skipped, so byte 4 keeps its 5.
        EXPECT_EQ(rom[4], 5);
    }
    {
        // Outside a guarded application a mismatch changes nothing and returns.
        TwoBlockPatches patches(4000, 2);
        std::vector<uint8_t> rom = {7, 7};
        const uint8_t expected[] = {1, 2}, replacement[] = {9, 9};
        // Called directly, outside ApplyGuarded, a mismatch neither writes nor aborts anything.
        patches.PatchBytes(rom.data(), 2, expected, replacement);
        EXPECT_EQ(rom, (std::vector<uint8_t>{7, 7}));
    }
}

// A countdown of 2 makes the next two checks report the filter off, each one counting down; the
// third finds 0 and reports it on again.
TEST(RomPatches, CountdownHoldsTheFiltersOff) {
    RomPatches& patches = createRomPatches(4000, 2);
    EXPECT_TRUE(patches.IsFlashFilterActive());
    patches.SetFlashFilterCountdown(2);
    EXPECT_FALSE(patches.IsFlashFilterActive());
    EXPECT_FALSE(patches.IsFlashFilterActive());
    EXPECT_TRUE(patches.IsFlashFilterActive());
    EXPECT_EQ(patches.countdown.load(), 0);
}

}  // namespace
}  // namespace KMRD
