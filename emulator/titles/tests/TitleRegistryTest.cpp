// Every slot and step of the title table has its handler once the families have registered, except
// the families not built yet. A family's change deletes its row below.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"

namespace KMRD {
namespace {

struct FamilyRow {
    uint16_t family;  // its first title
    std::initializer_list<uint16_t> titles;
};

const FamilyRow kFamiliesNotYetBuilt[] = {
    {4255, {4255, 4256}},
    {4319, {4319, 4320, 4405}},
    {4327, {4327, 4328, 4388, 4391, 4392, 4393}},
    {4329, {4329}},
    {4334, {4334}},
    {4335, {4335, 4336}},
    {4342, {4342}},
    {4343, {4343}},
    {4344, {4344}},
    {4346, {4346}},
    {4347, {4347, 4348}},
    {4349, {4349, 4350}},
    {4351, {4351, 4352}},
    {4361, {4361, 4362, 4373}},
    {4367, {4367}},
    {4368, {4368}},
    {4370, {4370, 4375, 4376}},
    {4371, {4371}},
    {4667, {4667, 4674}},
    {4668, {4668, 4677}},
};

bool hasPerTitleCode(const TitleRow& row) { return row.variantCount != 0 || row.ownStep; }

// The slots of the title's row that have no registered handler.
int missingHandlers(const TitleRow& row) {
    int missing = row.ownStep && !titleStep(row.title, nullptr) ? 1 : 0;
    for (int i = 0; i < row.variantCount; ++i) missing += !titleVariant(row.title, row.opcodes[i], nullptr);
    return missing;
}

TEST(TitleRegistry, EveryListedSlotHasAHandler) {
    titles::useTitleFamilies(titles::builtInTitleFamilies());
    titles::prepareTitle(4000);

    std::set<uint16_t> notYetBuilt;
    for (const FamilyRow& family : kFamiliesNotYetBuilt) {
        int missing = 0;
        for (const uint16_t title : family.titles) {
            const TitleRow* row = findTitleRow(title);
            ASSERT_TRUE(row && hasPerTitleCode(*row)) << "family " << family.family << ": the title table gives title "
                                                      << title << " no variant and no step";
            missing += missingHandlers(*row);
            notYetBuilt.insert(title);
        }
        EXPECT_GT(missing, 0) << "family " << family.family << " is registered: delete its row";
    }

    for (const TitleRow& row : titleRows()) {
        if (!hasPerTitleCode(row) || notYetBuilt.count(row.title)) continue;
        if (row.ownStep) {
            EXPECT_TRUE(titleStep(row.title, nullptr)) << "title " << row.title << ": no step function";
        }
        for (int i = 0; i < row.variantCount; ++i)
            EXPECT_TRUE(titleVariant(row.title, row.opcodes[i], nullptr))
                << "title " << row.title << ": no variant of opcode $" << std::hex << int(row.opcodes[i]);
    }
}

}  // namespace
}  // namespace KMRD
