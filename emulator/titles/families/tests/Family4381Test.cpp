// Family 4381 (title 4381): its STA abs,X is the default handler everywhere, across a bank and in
// emulation mode too.

#include <gtest/gtest.h>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/DefaultEquivalence.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4381_tests {

// The operand lies after the opcode in work RAM (the random states run there).
uint8_t& operandHigh(System& sys) { return sys.workRam[(sys.programCounter + 1 - 0x7E0000) & 0x1FFFF]; }

TEST(Family4381, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4381}); }

TEST(Family4381, StoreIsTheDefaultAcrossABankAndInEmulationMode) {
    struct Row {
        const char* name;
        StateFilter filter;
    };
    const Row rows[] = {
        // Operand $8000 or more plus X $FFF0 or more: the effective address is in the next bank.
        {"16-bit X carrying into the next bank",
         [](System& sys) {
             if (sys.indexIs8()) return false;
             sys.x |= 0xFFF0;
             operandHigh(sys) |= 0x80;
             return true;
         }},
        {"emulation mode", [](System& sys) { return sys.flagE != 0; }},
    };
    titles::prepareTitle(4381);
    const CpuHandler variant = titleVariant(4381, 0x9D, nullptr);
    ASSERT_NE(variant, nullptr);
    for (const Row& row : rows) EXPECT_EQ(differenceFromDefault(variant, 0x9D, 4381, row.filter), "") << row.name;
}

}  // namespace family4381_tests
}  // namespace KMRD::testing
