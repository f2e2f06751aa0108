// Family 4343: the LDA # at $EF:DA45 held until the raster is in lines 10-20.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4343_tests {

using test::kM8;

// Taking the line as a template parameter makes each instantiation a plain function, so it fits
// the `void (*)(System&)` prepare slot and sets the raster line before the step runs.
template <int16_t Line>
void onLine(System& sys) { sys.currentLine = Line; }

// LDA #$42 at `at` from line `prepare`; a held load leaves PC on its opcode.
TitleCase heldLoad(const char* name, uint32_t at, void (*prepare)(System&), bool loads) {
    // A held load leaves A at $0001 and PC on the opcode, and it runs for 8 x 256 cycles, so the
    // hold must last that long. A load that happens gives no count, which leaves the run length to
    // runTitleCases.
    return {.name = name,
            .title = 4343,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA9, 0x42}}},
            .before = {.a = 0x0001, .pc = at, .p = kM8},
            .prepare = prepare,
            .expect = {.a = uint16_t(loads ? 0x0042 : 0x0001), .pc = loads ? at + 2 : at},
            .cycles = loads ? std::nullopt : std::optional<int32_t>(8 * 256)};
}

TEST(Family4343, Cases) {
    runTitleCases({
        heldLoad("line 9: again", 0xEFDA45, onLine<9>, false),
        heldLoad("line 10: loads", 0xEFDA45, onLine<10>, true),
        heldLoad("line 20: loads", 0xEFDA45, onLine<20>, true),
        heldLoad("line 21: again", 0xEFDA45, onLine<21>, false),
        heldLoad("line 0: again", 0xEFDA45, onLine<0>, false),
        heldLoad("another bank: loads", 0x6FDA45, onLine<9>, true),
        {.name = "from line 0 the load waits for line 10",
         .title = 4343,
         .map = TitleMap::Mapping21,
         .code = {{0xEFDA45, {0xA9, 0x42}}},
         .before = {.a = 0x0001, .pc = 0xEFDA45, .p = kM8},
         .prepare = onLine<0>,
         .run = untilLeaves(0xEFDA45, 0xEFDA46),
         .expect = {.a = 0x0042, .pc = 0xEFDA47},
         .line = 10},
    });
}

TEST(Family4343, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4343}); }

}  // namespace family4343_tests
}  // namespace KMRD::testing
