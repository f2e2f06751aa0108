// The per-title patch object: class by title, the routines -fp chooses, and the flash-filter gate.
#include <gtest/gtest.h>

#include <string>

#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/tests/PatchTableOverride.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace KMRD {
namespace {

TEST(RomPatchObject, ClassByTitle) {
    struct Row {
        uint32_t title;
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
        RomPatches& patches = createRomPatches(row.title, 100);
        EXPECT_EQ(g_romPatches, &patches) << row.title;
        EXPECT_EQ(&flashFilterPatches(), &patches) << row.title << ": the display's gate is the object's";
        EXPECT_TRUE(row.is(&patches)) << row.title;
        EXPECT_EQ(patches.title, row.title);
        EXPECT_EQ(patches.countdown.load(), 0);
        EXPECT_EQ(patches.applying, 0);
    }
    auto& zephyrun2 = static_cast<RomPatches_Zephyrun2&>(createRomPatches(4668, 0));
    EXPECT_EQ(zephyrun2.cycleBudget, 216);
    EXPECT_EQ(zephyrun2.holdFrames, 0);
    EXPECT_EQ(zephyrun2.highThreshold, 0);
    setFlashFilterPatches(nullptr);
}

std::string g_ran;
void ranOther(RomPatches&) {
    g_ran += 'o';
}
void ranTarzic(RomPatches&) {
    g_ran += 't';
}

// -fp 0 and 1 run only the other set; 2-5 and the per-title value 100 run both. A title of a class of
// its own runs the other set first; the others run their steps in the listed order.
TEST(RomPatchObject, FlashFilterOptionChoosesTheRoutines) {
    const PatchStep steps[] = {{kTarzicSet, {}, ranTarzic}, {kOtherSet, {}, ranOther}};
    const TitlePatches table[] = {{4000, steps}, {4139, steps}};
    testing::PatchTableOverride use(table);
    struct Row {
        uint32_t title;
        int32_t option;
        uint8_t sets;
        const char* ran;
    };
    const Row rows[] = {
        {4000, 0, 1, "o"},   {4000, 1, 1, "o"},    {4000, 2, 3, "to"}, {4000, 5, 3, "to"},
        {4000, 100, 3, "to"}, {4139, 0, 1, "o"},   {4139, 1, 1, "o"},  {4139, 2, 3, "ot"},
        {4139, 3, 3, "ot"},  {4139, 4, 3, "ot"},   {4139, 5, 3, "ot"}, {4139, 100, 3, "ot"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.title << " -fp " << row.option);
        g_ran.clear();
        RomPatches& patches = createRomPatches(row.title, row.option);
        EXPECT_EQ(patches.patchSets, row.sets);
        uint8_t byte = 0;
        EXPECT_EQ(patches.ApplyGuarded(&byte, 1), 0);
        EXPECT_EQ(g_ran, row.ran);
    }
    setFlashFilterPatches(nullptr);
}

// The gate: a positive countdown holds the filters off one frame per call; 0 or less lets them run.
TEST(RomPatchObject, Gate) {
    struct Row {
        int32_t countdown;
        std::string answers;  // 'f' for false, 't' for true, one per call
        int32_t left;
    };
    const Row rows[] = {{3, "ffft", 0}, {1, "ftt", 0}, {0, "tt", 0}, {-4, "t", -4}};
    RomPatches patches(4000, 2);
    FlashFilterSet set;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.countdown);
        patches.SetFlashFilterCountdown(row.countdown);
        std::string answers;
        for (size_t i = 0; i < row.answers.size(); ++i) answers += patches.IsFlashFilterActive(set) ? 't' : 'f';
        EXPECT_EQ(answers, row.answers);
        EXPECT_EQ(patches.countdown.load(), row.left);
    }
    // A store between the gate's read and its swap stands: the decrement meant for the old value is
    // dropped.
    patches.SetFlashFilterCountdown(5);
    const int32_t read = patches.countdown.load();
    patches.SetFlashFilterCountdown(10);
    EXPECT_FALSE(patches.countDownFrom(read));
    EXPECT_EQ(patches.countdown.load(), 10);
}

}  // namespace
}  // namespace KMRD
