// The default-equivalence check itself: it passes the default handlers and a body written in the
// family pattern, and it names the field when a copy of a default goes wrong.

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/tests/DefaultEquivalence.h"

namespace KMRD::testing::equivalence {

// Copies of default handlers, faithful and faulty.
struct Copies : CPU {
    void loadImmediate() { defaultBody<0xA9>(*this); }
    void loadImmediateOneInternalOperationMore() {
        defaultBody<0xA9>(*this);
        cycles += internalCycle;
    }
    void loadAbsoluteLatchingTheLowByte() {
        const uint32_t operand = programCounter;
        defaultBody<0xAD>(*this);
        openBus = system().read8(uint8_t(operand >> 16), uint16_t(operand));
    }
};

// A variant in the family pattern, for a title the table gives no slot: at $7E:1234 it sets bit 6 of
// A and steps over the immediate instead of loading it.
constexpr uint32_t kPatternHook = 0x7E1234;

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediateWithHook(CPU& cpu) {
    if (titles::at24(cpu, kPatternHook)) {
        cpu.a |= 0x40;
        cpu.programCounter += 1;
        return;
    }
    defaultBody<0xA9>(cpu);
}

}  // namespace KMRD::testing::equivalence

KMRD_TITLE_VARIANT(A9, 4000, KMRD::testing::equivalence::loadImmediateWithHook)

namespace KMRD::testing::equivalence {
namespace {

struct CopyCase {
    const char* what;
    CpuHandler handler;
    uint8_t opcode;
    const char* difference;  // how the first difference starts; empty when there is none
};

TEST(DefaultEquivalence, NamesTheFieldAFaultyCopyChanges) {
    const CopyCase cases[] = {
        {"the default LDA #", &CPU::doA9, 0xA9, ""},
        {"the default STA a", &CPU::do8D, 0x8D, ""},
        {"the default MVN", &CPU::do54, 0x54, ""},
        {"a copy of LDA #", static_cast<CpuHandler>(&Copies::loadImmediate), 0xA9, ""},
        {"LDA # with one more internal operation",
         static_cast<CpuHandler>(&Copies::loadImmediateOneInternalOperationMore), 0xA9, "cycles:"},
        {"LDA a latching the operand's low byte", static_cast<CpuHandler>(&Copies::loadAbsoluteLatchingTheLowByte),
         0xAD, "openBus:"},
    };
    for (const CopyCase& c : cases) {
        const std::string difference = differenceFromDefault(c.handler, c.opcode, 4000, {}, 300);
        if (*c.difference)
            EXPECT_THAT(difference, ::testing::StartsWith(c.difference)) << c.what;
        else
            EXPECT_EQ(difference, "") << c.what;
    }
}

TEST(DefaultEquivalence, HoldsForAPatternVariantAwayFromItsAddress) {
    const CpuHandler variant = &CPU::doA9<4000u>;
    const StateFilter awayFromHook = [](System& sys) {
        return (sys.programCounter & 0xFFFFFF) != kPatternHook + 1;
    };
    EXPECT_EQ(differenceFromDefault(variant, 0xA9, 4000, awayFromHook), "");

    const StateFilter atHookWith8BitA = [](System& sys) {
        sys.programCounter = kPatternHook + 1;
        sys.flagM = 1;
        return true;
    };
    EXPECT_THAT(differenceFromDefault(variant, 0xA9, 4000, atHookWith8BitA, 50), ::testing::StartsWith("a:"));
}

// A registered variant is found through the registry; a faulty one fails the test that checks it.
class RegisteredVariant : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(RegisteredVariant, IsCheckedAgainstItsDefault) {
    ASSERT_TRUE(registerTitleVariant(4124, 0xA9, static_cast<CpuHandler>(&Copies::loadImmediate)));
    expectDefaultEquivalent(4124, 0xA9);

    ASSERT_TRUE(registerTitleVariant(4124, 0xA9, static_cast<CpuHandler>(&Copies::loadImmediateOneInternalOperationMore)));
    EXPECT_NONFATAL_FAILURE(expectDefaultEquivalent(4124, 0xA9), "cycles:");
    EXPECT_NONFATAL_FAILURE(expectDefaultEquivalent(4124, 0x48), "no registered variant");
}

TEST_F(RegisteredVariant, ASlotTheTableDoesNotListIsRefusedAndReported) {
    const titles::TitleVariantRow rows[] = {KMRD_VARIANT_ROW(A9, 4000), {4124, 0xA9, &CPU::doA9<4000u>}};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(titles::registerVariants(rows), 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Title 4000"));
    EXPECT_EQ(titleVariant(4000, 0xA9, nullptr), nullptr);
    EXPECT_EQ(titleVariant(4124, 0xA9, nullptr), &CPU::doA9<4000u>);
}

}  // namespace
}  // namespace KMRD::testing::equivalence
