// Families 4295 and 4298: the conditionless variants of 4295-4297, and BG2's horizontal scroll reset
// while a reference palette is on screen.

#include <gtest/gtest.h>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Jp1065Palettes.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4298_tests {

// BG2's horizontal scroll at $0123 beforehand (two writes, low then high).
void scrolled(System& sys) {
    // Together these two writes set BG2's horizontal scroll to $0123, the value that the cases
    // expecting nothing check is still there afterwards.
    KPPU::writeIO(sys.ppu, 0x210F, 0x23);
    KPPU::writeIO(sys.ppu, 0x210F, 0x01);
}

// Reads layer 1's nHofs after the step, so each case can state the BG2 scroll it expects: 0 after
// a reset, or $0123 when the handler leaves it alone.
HookValue bg2Scroll(int64_t value) {
    return {"BG2 horizontal scroll", [](const System& s) -> int64_t { return s.ppu.layers[1].nHofs; }, value};
}

// Copies a fixed-size reference table into the vector form that a case's cgram entries take.
std::vector<uint16_t> palette(const std::array<uint16_t, titles::jp1065::kPaletteColours>& colours) {
    return {colours.begin(), colours.end()};
}

std::vector<uint16_t> oneColourOff() {
    std::vector<uint16_t> colours = palette(titles::jp1065::aData1);
    // Flipping the lowest bit of colour 63 makes the palette differ from aData1 by one bit, and
    // that one bit is enough to stop the reset.
    colours[63] ^= 1;
    return colours;
}

// STX $1000 at `at` with X and colours 64-127.
TitleCase scrollCase(const char* name, uint16_t title, uint32_t at, uint16_t x, std::vector<uint16_t> colours,
                     int64_t scrollAfter) {
    // STX $1000 ($8E $00 $10) must store X at $1000 low byte first and end 3 bytes on in every
    // case, so only the BG2 scroll tells a reset from none.
    return {.name = name,
            .title = title,
            .code = {{at, {0x8E, 0x00, 0x10}}},
            .before = {.x = x, .pc = at},
            .cgram = {{64, std::move(colours)}},
            .prepare = scrolled,
            .expect = {.pc = at + 3},
            .memory = {{0x001000, {uint8_t(x), uint8_t(x >> 8)}}},
            .hooks = {bg2Scroll(scrollAfter)}};
}

// The reset needs title, address, X bit 5 and palette all to match: $0020 and $01E7 have bit 5
// set, but $01DF ($DF = 1101 1111) does not.
TEST(Family4298, ScrollResetOnAKnownPalette) {
    using titles::jp1065::aData0;
    using titles::jp1065::aData1;
    runTitleCases({
        scrollCase("first palette, X bit 5 set: scroll 0", 4298, 0x009AA9, 0x0020, palette(aData0), 0),
        scrollCase("second palette (4299)", 4299, 0x009AB0, 0x01E7, palette(aData1), 0),
        scrollCase("4300 at its address", 4300, 0x809AB2, 0x0020, palette(aData0), 0),
        scrollCase("X bit 5 clear: nothing", 4298, 0x009AA9, 0x01DF, palette(aData0), 0x0123),
        scrollCase("one colour off: nothing", 4299, 0x009AB0, 0x0020, oneColourOff(), 0x0123),
        scrollCase("4299's address on 4298: nothing", 4298, 0x009AB0, 0x0020, palette(aData0), 0x0123),
    });
}

TEST(Family4298, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4295, 4296, 4297, 4298, 4299, 4300});
    // Restores the built-in title families so later tests start from them.
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4298_tests
} // namespace KMRD::testing
