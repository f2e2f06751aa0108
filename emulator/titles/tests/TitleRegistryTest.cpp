// Every slot and step of the title table has its handler once the families have registered.

#include <gtest/gtest.h>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"

namespace KMRD {
namespace {

TEST(TitleRegistry, EveryListedSlotHasAHandler) {
    titles::useTitleFamilies(titles::builtInTitleFamilies());
    titles::prepareTitle(4000);

    for (const TitleRow& row : titleRows()) {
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
