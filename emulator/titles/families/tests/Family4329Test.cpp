// Family 4329: the green ramp of the STA abs,X site, and the battle store's mode chosen at Y = 62
// (ramp, or the pull toward green on a signed palette) and kept for the stores after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4329.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4329_tests {

HookValue mode(int64_t value) {
    return {"green mode", [](const System&) -> int64_t { return titles::tnqGreenMode(); }, value};
}

// STA $1000,X at $0E:9876, X = 4, with the word at $0104.
TitleCase ramp(const std::string& name, uint16_t source, uint16_t a) {
    return {.name = rowName(name),
            .title = 4329,
            .code = {{0x0E9876, {0x9D, 0x00, 0x10}}},
            .before = {.a = 0x1111, .x = 4, .pc = 0x0E9876},
            .workRam = {{0x0104, {uint8_t(source), uint8_t(source >> 8)}}},
            .expect = {.a = a, .pc = 0x0E9879},
            .memory = {{0x7E1004, {uint8_t(a), uint8_t(a >> 8)}}}};
}

// STA [$2F],Y at $04:F338 (16-bit A $1111), D = $0100, the pointer $7E:3000; the palette's bytes 32-63
// the first signature when `signed`, and the colour at $3000 + Y given. A and the stored word after,
// and the mode.
TitleCase battle(const std::string& name, uint16_t y, bool isSigned, uint16_t colour, uint16_t a, int64_t modeAfter) {
    std::vector<uint8_t> palette(64, 0x00);
    if (isSigned)
        std::copy(titles::family4329PaletteSignatures[0].begin(), titles::family4329PaletteSignatures[0].end(),
                  palette.begin() + 32);
    std::vector<WorkRamBytes> ram = {{0x012F, {0x00, 0x30, 0x7E}}, {0x3000, palette}};
    if (y != 62) ram.push_back({uint32_t(0x3000 + y), {uint8_t(colour), uint8_t(colour >> 8)}});
    return {.name = rowName(name),
            .title = 4329,
            .code = {{0x04F338, {0x97, 0x2F}}},
            .before = {.a = 0x1111, .y = y, .d = 0x0100, .pc = 0x04F338},
            .workRam = std::move(ram),
            .expect = {.a = a, .pc = 0x04F33A},
            .memory = {{uint32_t(0x7E3000 + y), {uint8_t(a), uint8_t(a >> 8)}}},
            .hooks = {mode(modeAfter)}};
}

class Family4329 : public ::testing::Test {
protected:
    void SetUp() override { titles::resetTNQ_Green(); }
    void TearDown() override { titles::resetTNQ_Green(); }
};

TEST_F(Family4329, RampColours) {
    // White: luminance 31.000031, index 62; black: index 0; green 31: 18.18, index 36.
    EXPECT_EQ(titles::greenRampColour(0x7FFF), 0x7FFF);
    EXPECT_EQ(titles::greenRampColour(0x0000), 0x0100);
    EXPECT_EQ(titles::greenRampColour(0x03E0), 0x03E0);
    EXPECT_EQ(titles::greenRampColour(0x801F), 0x01E0);  // red 31: 9.27, index 18; bit 15 ignored
}

TEST_F(Family4329, Cases) {
    // The rows run in order on one process-wide mode, as the game's stores do.
    runTitleCases({
        ramp("white stays white", 0x7FFF, 0x7FFF),
        ramp("black becomes $0100", 0x0000, 0x0100),
        battle("mode off: stored as it is", 4, false, 0x001F, 0x1111, 0),
        // The colour at Y = 62 is the signature's last word, $A598 (24, 12, 9): (6, 21, 3).
        battle("Y 62 with the signature: toward green", 62, true, 0, 0x0EA6, 2),
        battle("red $001F toward green: $0248", 4, false, 0x001F, 0x0248, 2),
        // 31 + (-31 x 192) / 256 = 8; 31 + (-7 x 192) / 256 = 26.
        battle("white toward green", 6, false, 0x7FFF, 0x2348, 2),
        battle("Y 62 without: the ramp", 62, false, 0, 0x0100, 1),
        battle("white on the ramp", 8, false, 0x7FFF, 0x7FFF, 1),
        battle("black on the ramp", 10, false, 0x0000, 0x0100, 1),
    });
}

TEST_F(Family4329, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4329}); }

}  // namespace family4329_tests
}  // namespace KMRD::testing
