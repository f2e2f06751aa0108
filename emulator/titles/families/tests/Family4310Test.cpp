// Family 4310 (titles 4310, 4311, 4312): the lightened flash palette and its restore, the white
// colour on a pointer, the brightened colour and the flash filter's start and reset.

#include <gtest/gtest.h>

#include <string>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4310.h"
#include "emulator/titles/families/TitleColour.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4310_tests {

using test::kM8;

// The weight is Tenths / 10.0, so lighten<65, 4> lightens entry 65 by 0.4.
template <int Index, int Tenths>
HookValue lighten(int64_t colour) {
    return {"n4310_LightenColour",
            [](const System& s) -> int64_t { return titles::n4310_LightenColour(s, Index, Tenths / 10.0); }, colour};
}

// Table entries 65 ($7C00) and 66 (0) lightened by 0.4: blue 31, green and red 0 + 31 x 0.4 = 12.4
// -> $7D8C; all three 12 -> $318C. Index 200 reads entry 95 ($14E5); entry 0 holds no colour.
TEST(Family4310, LightenColour) {
    // Only the hooks are checked here: the NOP at $C0:0000 gives the case an instruction to step,
    // and indices -7 and 16 give 0 just as entry 0 does.
    runTitleCases({{.name = "table colours",
                    .title = 4310,
                    .map = TitleMap::Mapping21,
                    .code = {{0xC00000, {0xEA}}},
                    .before = {.pc = 0xC00000},
                    .hooks = {lighten<65, 4>(0x7D8C), lighten<66, 4>(0x318C), lighten<65, 0>(0x7C00),
                              lighten<200, 0>(0x14E5), lighten<95, 0>(0x14E5), lighten<0, 4>(0),
                              lighten<-7, 4>(0), lighten<16, 4>(0)}}});
}

// Plain holds the table's colours, Lightened holds the same colours blended 0.4 toward white, and
// Neither holds the plain set with one colour changed so it matches no set.
enum class Buffer { Plain, Lightened, Neither };

// Colours 0-95 at the palette base: the table's colours of the set (entry 66 of neither set also
// $1234), $0421 where the table holds none.
std::vector<uint8_t> buffer(Buffer set) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 96; ++i) {
        // A negative entry means the table holds no colour at that index, and such slots get $0421
        // in every set.
        const int32_t entry = titles::kLightenColours4310[size_t(i)];
        uint16_t colour = 0x0421;
        // Uses the same 0.4 blend toward $7FFF as lighten<_, 4>, so entry 65 ($7C00) gives $7D8C.
        if (entry >= 0) colour = set == Buffer::Lightened ? titles::blendColour(uint16_t(entry), 0x7FFF, 0.4) : uint16_t(entry);
        if (set == Buffer::Neither && i == 66) colour = 0x1234;
        // Colours are stored low byte first, two bytes per colour, for 192 bytes in all.
        bytes.push_back(uint8_t(colour));
        bytes.push_back(uint8_t(colour >> 8));
    }
    return bytes;
}

// Any CGRAM word still at $2222 afterwards was not written by the handler.
constexpr uint16_t kUntouched = 0x2222;

// STA $7E:2000 at `at` with the buffer at `base` holding `set`; CGRAM 16-95 $2222 before. `after` is
// the set the buffer holds afterwards; CGRAM 16-95 hold it where written.
TitleCase flash(const char* name, uint16_t title, uint32_t at, uint32_t base, Buffer set, Buffer after,
                bool cgramWritten) {
    const std::vector<uint8_t> expected = buffer(after);
    std::vector<uint16_t> cgram(80, kUntouched);
    if (cgramWritten) {
        // Only slots the table gives a colour are written. CGRAM index i sits at cgram[i - 16] and
        // is read back from bytes 2i and 2i + 1 of the expected buffer.
        for (int i = 16; i < 96; ++i)
            if (titles::kLightenColours4310[size_t(i)] >= 0) cgram[size_t(i - 16)] = uint16_t(expected[2 * i] | expected[2 * i + 1] << 8);
    }
    // STA $7E:2000 ($8F, with 8-bit A = $55) must still store $55, whatever the handler does to
    // the buffer and CGRAM.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8F, 0x00, 0x20, 0x7E}}},
            .before = {.a = 0x0055, .pc = at, .p = kM8},
            .workRam = {{base, buffer(set)}},
            .cgram = {{16, std::vector<uint16_t>(80, kUntouched)}},
            .expect = {.pc = at + 4},
            .memory = {{0x7E0000 + base, expected}, {0x7E2000, {0x55}}},
            .expectCgram = {{16, cgram}}};
}

TEST(Family4310, LightenAndRestore) {
    // 4312 shares these addresses with 4310, while 4311 has its own at $C1:19FB and $C1:1A04, with
    // its buffer at $1745.
    constexpr uint32_t lighten4310 = 0xC11A49, restore4310 = 0xC11A52;
    // In the hand-worked case, colour 65 sits at $1743 + 2 × 65 = $17C5, so the four bytes there
    // are $7D8C and $318C, each low byte first.
    runTitleCases({
        flash("lighten on the plain colours", 4310, lighten4310, 0x1743, Buffer::Plain, Buffer::Lightened, true),
        flash("lighten on the lightened colours: nothing", 4312, lighten4310, 0x1743, Buffer::Lightened,
              Buffer::Lightened, false),
        flash("lighten on neither: nothing", 4310, lighten4310, 0x1743, Buffer::Neither, Buffer::Neither, false),
        flash("restore on the lightened colours", 4310, restore4310, 0x1743, Buffer::Lightened, Buffer::Plain, true),
        flash("restore on the plain colours: nothing", 4310, restore4310, 0x1743, Buffer::Plain, Buffer::Plain, false),
        flash("restore on neither: nothing", 4312, restore4310, 0x1743, Buffer::Neither, Buffer::Neither, false),
        flash("4311 lightens at $C1:19FB, buffer at $1745", 4311, 0xC119FB, 0x1745, Buffer::Plain, Buffer::Lightened,
              true),
        flash("4311 restores at $C1:1A04", 4311, 0xC11A04, 0x1745, Buffer::Lightened, Buffer::Plain, true),
        flash("4311 at 4310's address: nothing", 4311, lighten4310, 0x1745, Buffer::Plain, Buffer::Plain, false),
        // Hand-worked: entries 65 and 66 lightened are $7D8C and $318C.
        {.name = "colours 65 and 66 lightened",
         .title = 4310,
         .map = TitleMap::Mapping21,
         .code = {{lighten4310, {0x8F, 0x00, 0x20, 0x7E}}},
         .before = {.a = 0x0055, .pc = lighten4310, .p = kM8},
         .workRam = {{0x1743, buffer(Buffer::Plain)}},
         .expect = {.pc = lighten4310 + 4},
         .memory = {{0x7E1743 + 2 * 65, {0x8C, 0x7D, 0x8C, 0x31}}},
         .expectCgram = {{65, {0x7D8C, 0x318C}}}},
    });
}

// LDA [$40] at `at` (16-bit A) with the pointer bytes at D + $40; the load reads $1234 at
// $C1:3A5F and $1212 at $C1:3A60, $C1:3A11 for 4311.
TitleCase white(const char* name, uint16_t title, uint32_t at, uint16_t d, std::vector<uint8_t> pointer,
                uint16_t loaded, uint32_t base, bool whitened) {
    // LDA [$40] ($A7) reads a three-byte pointer at D + $40. ROM $C1:3A5F holds $34 $12 $12, so
    // the pointer $C1:3A5F loads $1234 and a pointer one byte on loads $1212. Only the trigger
    // pointer turns colour 0 at base from $0421 into white $7FFF.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA7, 0x40}}, {0xC13A5F, {0x34, 0x12, 0x12}}, {0xC13A11, {0x34, 0x12}}},
            .before = {.a = 0, .d = d, .pc = at, .p = 0x00},
            .workRam = {{uint32_t(d + 0x40), std::move(pointer)}, {base, {0x21, 0x04}}},
            .expect = {.a = loaded, .pc = at + 2},
            .memory = {{0x7E0000 + base, {uint8_t(whitened ? 0xFF : 0x21), uint8_t(whitened ? 0x7F : 0x04)}}}};
}

template <int32_t Timer, int32_t Level>
void flashIs(System& sys) {
    // Sets the flash state before the step, so the SEI cases can show whether it is cleared.
    sys.titleHooks.t4310_flashTimer = Timer;
    sys.titleHooks.t4310_flashLevel = Level;
}

// STA $1000 at `at` (16-bit A) with the colour at work RAM $6103.
TitleCase brighten(const char* name, uint32_t at, uint16_t stored, uint16_t a) {
    // On the trigger at $C1:0934, the store takes the colour at $6103 with 3 added to each 5-bit
    // component, capped at 31, and A holds that value afterwards. For example, 0 gives 3 + 3 × 32
    // + 3 × 1024 = $0C63. At other addresses $0101 is stored.
    return {.name = name,
            .title = 4310,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x0101, .pc = at, .p = 0x00},
            .workRam = {{0x6103, {uint8_t(stored), uint8_t(stored >> 8)}}},
            .expect = {.a = a, .pc = at + 3},
            .memory = {{0x001000, {uint8_t(a), uint8_t(a >> 8)}}}};
}

// LDX #$0000 at `at` with A.
TitleCase flashStart(const char* name, uint16_t title, uint32_t at, uint16_t a, uint16_t aAfter, int64_t timer,
                     int64_t level) {
    // LDX #$0000 leaves X = 0 with Z set in every case. At the trigger address, timer 10 and level
    // 5 are set whatever A holds, and only A = $001F is changed, to $18D2; at other addresses
    // timer and level stay 0.
    return {.name = name,
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0xA2, 0x00, 0x00}}},
            .before = {.a = a, .x = 0x1111, .pc = at, .p = 0x00},
            .expect = {.a = aAfter, .x = 0, .pc = at + 3, .p = test::kFlagZ},
            .hooks = {KMRD_HOOK_FIELD(t4310_flashTimer, timer), KMRD_HOOK_FIELD(t4310_flashLevel, level)}};
}

TEST(Family4310, FlashWhiteAndBrighten) {
    // 4310 and 4312 share the trigger $C2:2F69, while 4311's is $C2:2F72, so an address is no
    // trigger under a title it does not belong to.
    runTitleCases({
        flashStart("A $001F becomes $18D2", 4310, 0xC22F69, 0x001F, 0x18D2, 10, 5),
        flashStart("another A is unchanged", 4312, 0xC22F69, 0x011F, 0x011F, 10, 5),
        flashStart("4311 at $C2:2F72", 4311, 0xC22F72, 0x001F, 0x18D2, 10, 5),
        flashStart("LDX # elsewhere: nothing", 4311, 0xC22F69, 0x001F, 0x001F, 0, 0),
        {.name = "SEI at $00:FAF3 clears the flash",
         .title = 4310,
         .map = TitleMap::Mapping21,
         .code = {{0x00FAF3, {0x78}}},
         .before = {.pc = 0x00FAF3, .p = 0x00},
         .prepare = flashIs<7, 5>,
         .expect = {.pc = 0x00FAF4, .p = test::kFlagI},
         .hooks = {KMRD_HOOK_FIELD(t4310_flashTimer, 0), KMRD_HOOK_FIELD(t4310_flashLevel, 0)}},
        {.name = "SEI at $00:FAF3 is not 4311's",
         .title = 4311,
         .map = TitleMap::Mapping21,
         .code = {{0x00FAF3, {0x78}}},
         .before = {.pc = 0x00FAF3, .p = 0x00},
         .prepare = flashIs<7, 5>,
         .expect = {.pc = 0x00FAF4, .p = test::kFlagI},
         .hooks = {KMRD_HOOK_FIELD(t4310_flashTimer, 7), KMRD_HOOK_FIELD(t4310_flashLevel, 5)}},
        brighten("$7FFF stays $7FFF", 0xC10934, 0x7FFF, 0x7FFF),
        brighten("0 gives (3, 3, 3)", 0xC10934, 0x0000, 0x0C63),
        // (30, 1, 28) + 3 each, capped: (31, 4, 31).
        brighten("capped at 31", 0xC10934, 0x703E, 0x7C9F),
        brighten("STA elsewhere stores A", 0xC10937, 0x0000, 0x0101),
        white("the exact pointer: colour 0 white", 4310, 0xC03E89, 0, {0x5F, 0x3A, 0xC1}, 0x1234, 0x1743, true),
        white("the pointer in a page of D", 4310, 0xC03E89, 0x0100, {0x5F, 0x3A, 0xC1}, 0x1234, 0x1743, true),
        white("a pointer one byte on: nothing", 4310, 0xC03E89, 0, {0x60, 0x3A, 0xC1}, 0x1212, 0x1743, false),
        white("4311's pointer and buffer", 4311, 0xC03EBB, 0, {0x11, 0x3A, 0xC1}, 0x1234, 0x1745, true),
    });
}

TEST(Family4310, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    // Checks each of 4310, 4311 and 4312 against the default handlers away from the trigger
    // addresses tested above.
    expectVariantsDefaultEquivalent({4310, 4311, 4312});
}

}  // namespace family4310_tests
}  // namespace KMRD::testing
