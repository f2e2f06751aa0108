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
    {4363, {4363, 4364, 4365}},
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
