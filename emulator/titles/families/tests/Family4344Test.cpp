// Family 4344: the colour scale chosen at the two LDA # sites and applied at the four stores.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4344.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4344_tests {

using test::kM8;

// The scale compared bit for bit.
HookValue scale(double value) {
    // Bit-casting both sides to int64 makes the check exact, so a float 0.55 widened to double is
    // told apart from the double literal 0.55.
    return {"t4344_colourScale (bits)",
            [](const System& s) -> int64_t { return std::bit_cast<int64_t>(s.titleHooks.t4344_colourScale); },
            std::bit_cast<int64_t>(value)};
}

// Tenths 55 stores the float 0.55 widened to double, the same bits as kPoint55. Every other value
// is Tenths / 10 in double, so scaleSet<4> gives exactly 0.4 and not kPoint4.
template <int Tenths>
void scaleSet(System& sys) { sys.titleHooks.t4344_colourScale = Tenths == 55 ? double(0.55f) : Tenths / 10.0; }

template <int Tenths>
void signatureAndScale(System& sys) {
    scaleSet<Tenths>(sys);
    // The signature goes into work RAM at $2640 after the scale is set, so the $3B:BC09 rows show
    // the site overwriting a prepared 0.3.
    std::copy(titles::family4344PaletteSignature.begin(), titles::family4344PaletteSignature.end(),
              sys.workRam + 0x2640);
}

// LDA #$05 at `at` with Y.
TitleCase scaleLoad(const char* name, uint32_t at, uint16_t y, void (*prepare)(System&), double after) {
    // The LDA #$05 still loads 5 and moves PC by 2, whatever scale the hook picks.
    return {.name = name,
            .title = 4344,
            .code = {{at, {0xA9, 0x05}}},
            .before = {.y = y, .pc = at, .p = kM8},
            .prepare = prepare,
            .expect = {.a = 0x0005, .pc = at + 2},
            .hooks = {scale(after)}};
}

// STA $7E2000,X at `at`, X 0, 16-bit A `a`.
TitleCase scaledStore(const char* name, uint32_t at, uint16_t a, void (*prepare)(System&), uint16_t stored) {
    // STA $7E2000,X with X 0 is expected to leave A equal to the word stored, so any scaling shows
    // up in A as well as in memory.
    return {.name = name,
            .title = 4344,
            .code = {{at, {0x9F, 0x00, 0x20, 0x7E}}},
            .before = {.a = a, .pc = at},
            .prepare = prepare,
            .expect = {.a = stored, .pc = at + 4},
            .memory = {{0x7E2000, {uint8_t(stored), uint8_t(stored >> 8)}}}};
}

TEST(Family4344, ScaleChoice) {
    // These are the float values 0.55 and 0.4 widened to double, and the load rows expect exactly
    // these bits.
    const double kPoint55 = 0.550000011920929, kPoint4 = 0.4000000059604645;
    // At $3B:BD65, Y 32, 8 and 256 give 1.0, while Y 48, 0 and 240 give 0.4. At $3B:BC09, Y 0
    // gives 0.5 with the signature and 0.55 without it. Rows with a prepare of 0.3 show the site
    // replacing it, and at $3B:BC0B the 0.3 stays.
    runTitleCases({
        scaleLoad("$3B:BD65, Y 32: 1.0", 0x3BBD65, 32, scaleSet<3>, 1.0),
        scaleLoad("$3B:BD65, Y 48: 0.4", 0x3BBD65, 48, nullptr, kPoint4),
        scaleLoad("$3B:BD65, Y 8: 1.0", 0x3BBD65, 8, scaleSet<3>, 1.0),
        scaleLoad("$3B:BD65, Y 0: 0.4", 0x3BBD65, 0, nullptr, kPoint4),
        scaleLoad("$3B:BD65, Y 240: 0.4", 0x3BBD65, 240, nullptr, kPoint4),
        scaleLoad("$3B:BD65, Y 256: 1.0", 0x3BBD65, 256, scaleSet<3>, 1.0),
        scaleLoad("the mirror bank $BB: 0.4", 0xBBBD65, 48, nullptr, kPoint4),
        scaleLoad("$3B:BC09, Y 32: 1.0", 0x3BBC09, 32, signatureAndScale<3>, 1.0),
        scaleLoad("$3B:BC09, the signature: 0.5", 0x3BBC09, 0, signatureAndScale<3>, 0.5),
        scaleLoad("$3B:BC09, another palette: 0.55", 0x3BBC09, 0, scaleSet<3>, kPoint55),
        scaleLoad("elsewhere: kept", 0x3BBC0B, 48, scaleSet<3>, 0.3),
    });
}

// With no scale site run first, the store writes $0000, as a scale of 0 would. At $3B:BC17 the
// word goes through unchanged.
TEST(Family4344, ScaledStores) {
    // 31 x 0.55 = 17.05 -> 17; (10, 20, 31) x 0.4: 4.0, 8.0, 12.4 -> 4, 8, 12.
    runTitleCases({
        scaledStore("$3B:BC13: 31 x 0.55 gives 17", 0x3BBC13, 0x7FFF, scaleSet<55>, colour::make(17, 17, 17)),
        scaledStore("$3B:BC2F", 0x3BBC2F, 0x7FFF, scaleSet<55>, colour::make(17, 17, 17)),
        scaledStore("$3B:BD70 at 0.4", 0x3BBD70, colour::make(10, 20, 31), scaleSet<4>, colour::make(4, 8, 12)),
        scaledStore("$3B:BD95 at 1.0: as it was", 0x3BBD95, colour::make(10, 20, 31), scaleSet<10>,
                    colour::make(10, 20, 31)),
        scaledStore("before any scale site: black", 0x3BBC13, 0x7FFF, nullptr, 0x0000),
        scaledStore("elsewhere: as written", 0x3BBC17, 0x7FFF, scaleSet<55>, 0x7FFF),
    });
}

TEST(Family4344, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4344}); }

}  // namespace family4344_tests
}  // namespace KMRD::testing
