// Family 4342: the fixed-colour rewrite and its arming, the backdrop writes through the colour port,
// the level clamp, the flash-filter timer, the colour sets, the record rework; and the backdrop on a
// shown picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4342.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/titles/tests/FlatPicture.h"

namespace KMRD::testing {
namespace family4342_tests {

using test::kFlagI;
using test::kFlagZ;
using test::kM8;

constexpr int32_t kOpcodeFetchOnly = 8 * 256;  // one slow-ROM access

template <int32_t Armed, int32_t Count>
void coldata(System& sys) {
    sys.titleHooks.t4342_coldataArmed = Armed;
    sys.titleHooks.t4342_coldataCount = Count;
}

template <int32_t Timer>
void flashTimer(System& sys) { sys.titleHooks.t4342_flashTimer = Timer; }

// The ROM colours' page without host bytes (an image too small for them), the timer at 7.
void noRomColours(System& sys) {
    sys.pages.read[pageIndex(0xFF, 0xD8CD)] = kPageUnmapped;
    sys.titleHooks.t4342_flashTimer = 7;
}

// The colour port at byte address `Address`.
template <uint16_t Address>
void colourPortAt(System& sys) { sys.ppu.nCgramAddr = Address; }

HookValue armed(int64_t value) { return KMRD_HOOK_FIELD(t4342_coldataArmed, value); }
HookValue count(int64_t value) { return KMRD_HOOK_FIELD(t4342_coldataCount, value); }
HookValue timer(int64_t value) { return KMRD_HOOK_FIELD(t4342_flashTimer, value); }
HookValue fixedColour(int64_t colour) {
    return {"fixed colour", [](const System& s) -> int64_t { return s.ppu.aCgram[256]; }, colour};
}
HookValue portAddress(int64_t address) {
    return {"colour port address", [](const System& s) -> int64_t { return s.ppu.nCgramAddr; }, address};
}

// LDA $7E0000,X at $C3:CF4A; the byte read is $12.
TitleCase armLoad(const char* name, uint16_t x, void (*prepare)(System&), int64_t armedAfter, int64_t countAfter) {
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xC3CF4A, {0xBF, 0x00, 0x00, 0x7E}}},
            .before = {.x = x, .pc = 0xC3CF4A, .p = kM8},
            .workRam = {{x, {0x12}}},
            .prepare = prepare,
            .expect = {.a = 0x0012, .pc = 0xC3CF4E},
            .hooks = {armed(armedAfter), count(countAfter)}};
}

// STA $7E1000 at $C3:049D with A $05 (8-bit).
TitleCase fixedColourStore(const char* name, void (*prepare)(System&), bool rewrites, int64_t countAfter) {
    const uint8_t stored = rewrites ? 0x29 : 0x05;
    std::vector<BusBytes> memory = {{0x7E1000, {stored}}};
    if (rewrites) memory.push_back({0x002132, {0x43}});
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xC3049D, {0x8F, 0x00, 0x10, 0x7E}}},
            .before = {.a = 0x0005, .pc = 0xC3049D, .p = kM8},
            .prepare = prepare,
            .expect = {.a = stored, .pc = 0xC304A1},
            .memory = std::move(memory),
            .hooks = {count(countAfter), fixedColour(rewrites ? colour::make(0, 3, 3) : 0)}};
}

// AND #$00 at $FF:94F4 with the port at colour 0, which holds $1234.
TitleCase backdropAnd(const char* name, uint16_t a, uint16_t written) {
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xFF94F4, {0x29, 0x00}}},
            .before = {.a = a, .pc = 0xFF94F4, .p = kM8},
            .cgram = {{0, {0x1234}}},
            .prepare = colourPortAt<0>,
            .expect = {.a = a, .pc = 0xFF9508, .p = kM8},
            .cycles = kOpcodeFetchOnly,
            .memory = {{0x002122, {uint8_t(written >> 8)}}},
            .expectCgram = {{0, {written}}},
            .hooks = {portAddress(2)}};
}

// STA $002122 at $FF:95CB (8-bit A $77), the port at colour 2, colour 0 `before`.
TitleCase backdropStore(const char* name, uint16_t before, uint16_t after) {
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xFF95CB, {0x8F, 0x22, 0x21, 0x00}}},
            .before = {.a = 0x0077, .pc = 0xFF95CB, .p = kM8},
            .cgram = {{0, {before}}},
            .prepare = colourPortAt<4>,
            .expect = {.a = uint16_t(after >> 8), .pc = 0xFF95CF},
            .expectCgram = {{0, {after}}},
            .hooks = {portAddress(2)}};
}

// JSR $9000 at $EA:8C7F.
TitleCase clampCall(const char* name, uint16_t a, uint8_t p, uint16_t after) {
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xEA8C7F, {0x20, 0x00, 0x90}}},
            .before = {.a = a, .pc = 0xEA8C7F, .p = p},
            .expect = {.a = after, .s = 0x01FD, .pc = 0xEA9000}};
}

// LDA #$05 at `at` (8-bit), with extra placements; colours 0 and 9 hold $1111 and $2222 before.
TitleCase colourLoad(const char* name, uint32_t at, std::vector<BusBytes> more, void (*prepare)(System&),
                     std::vector<CgramColours> colours, std::vector<HookValue> hooks) {
    more.push_back({at, {0xA9, 0x05}});
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = std::move(more),
            .before = {.pc = at, .p = kM8},
            .cgram = {{0, {0x1111}}, {9, {0x2222}}},
            .prepare = prepare,
            .expect = {.a = 0x0005, .pc = at + 2},
            .expectCgram = std::move(colours),
            .hooks = std::move(hooks)};
}

std::vector<uint8_t> referenceBytes(size_t which) {
    const auto& reference = titles::family4342References[which];
    return {reference.begin(), reference.end()};
}

// The word of record `record` of the block at $7E:BB25.
BusBytes recordWord(size_t record, uint16_t word) {
    return {0x7EBB25 + uint32_t(record) * 4 + 2, {uint8_t(word), uint8_t(word >> 8)}};
}

// RTL at $FF:7B6D returning to $C0:9000, with the block.
TitleCase rework(const char* name, std::vector<uint8_t> block, std::vector<BusBytes> memory) {
    return {.name = name,
            .title = 4342,
            .map = TitleMap::Mapping21,
            .code = {{0xFF7B6D, {0x6B}}},
            .before = {.s = 0x01F0, .pc = 0xFF7B6D},
            .workRam = {{0x01F1, {0xFF, 0x8F, 0xC0}}, {titles::kRecordBlock4342, std::move(block)}},
            .expect = {.s = 0x01F3, .pc = 0xC09000},
            .memory = std::move(memory)};
}

class Family4342 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4342, FixedColourRewrite) {
    runTitleCases({
        armLoad("X $9C5B arms four rewrites", 0x9C5B, nullptr, 1, 4),
        armLoad("X $9C65 disarms", 0x9C65, coldata<1, 3>, 0, 0),
        armLoad("another X: kept", 0x9C5C, coldata<1, 3>, 1, 3),
        fixedColourStore("count 1: rewritten once more", coldata<1, 1>, true, 0),
        fixedColourStore("count 0: the next pass changes nothing", coldata<1, 0>, false, 0),
        fixedColourStore("count 4: rewritten, 3 left", coldata<1, 4>, true, 3),
        fixedColourStore("a count of 12 read back: cut to 9", coldata<1, 12>, true, 9),
        fixedColourStore("not armed: nothing", coldata<0, 4>, false, 4),
    });
}

TEST_F(Family4342, Backdrop) {
    runTitleCases({
        backdropAnd("A $0010: two zero bytes, the AND not run", 0x0010, 0x0000),
        backdropAnd("A $0000: $D2 then $18", 0x0000, 0x18D2),
        backdropStore("colour 0 set: $18D2", 0x1234, 0x18D2),
        backdropStore("colour 0 black: stays black", 0x0000, 0x0000),
        {.name = "AND # elsewhere: the AND",
         .title = 4342,
         .map = TitleMap::Mapping21,
         .code = {{0xFF94F2, {0x29, 0x00}}},
         .before = {.a = 0x0010, .pc = 0xFF94F2, .p = kM8},
         .expect = {.a = 0x0000, .pc = 0xFF94F4, .p = kM8 | kFlagZ}},
    });
}

TEST_F(Family4342, LevelClampTimerAndColourSets) {
    std::vector<uint8_t> romColours;
    std::vector<uint16_t> romColourWords;
    for (uint16_t i = 0; i < 8; ++i) {
        const uint16_t c = uint16_t(0x0421 * (i + 1) + 0x100);
        romColourWords.push_back(c);
        romColours.push_back(uint8_t(c));
        romColours.push_back(uint8_t(c >> 8));
    }
    runTitleCases({
        clampCall("A low 9: 8", 0x0009, kM8, 0x0008),
        clampCall("A low 7: kept", 0x0007, kM8, 0x0007),
        clampCall("16-bit A $0109: the high byte kept", 0x0109, test::kAll16, 0x0108),
        {.name = "SEI at $00:FF00 ends the timer",
         .title = 4342,
         .map = TitleMap::Mapping21,
         .code = {{0x00FF00, {0x78}}},
         .before = {.pc = 0x00FF00},
         .prepare = flashTimer<300>,
         .expect = {.pc = 0x00FF01, .p = kFlagI},
         .hooks = {timer(0)}},
        colourLoad("LDA # at $FF:7C9B: timer 480", 0xFF7C9B, {}, nullptr, {}, {timer(480)}),
        colourLoad("LDA # at $FF:7EB0: the eight colours", 0xFF7EB0, {}, flashTimer<7>,
                   {{0, {0x1111, 0x7BDE, 0x7BDD, 0x7BBD, 0x77BD, 0x77BC, 0x779C, 0x779B, 0x779B, 0x2222}}},
                   {timer(7), portAddress(18)}),
        colourLoad("LDA # at $FF:8099: the ROM's colours, timer 0", 0xFF8099, {{0xFFD8CD, romColours}}, flashTimer<7>,
                   {{0, {0x1111}}, {1, romColourWords}, {9, {0x2222}}}, {timer(0), portAddress(18)}),
        // The colour port still moves to colour 1: the game's own writes that follow go there.
        colourLoad("LDA # at $FF:8099 without the ROM's colours: only the address, timer 0", 0xFF8099, {},
                   noRomColours, {{0, {0x1111}}, {9, {0x2222}}}, {timer(0), portAddress(2)}),
    });
}

TEST_F(Family4342, RecordRework) {
    std::vector<uint8_t> offByOne = referenceBytes(0);
    offByOne[303] ^= 1;
    const std::vector<uint8_t> first = referenceBytes(0);
    // The first reference translated, then every word compressed toward luminance 11, worked by hand:
    // $7FFF: lum 31.000031, f 23.031269, each 31 x f / lum + 0.5 -> 23; $03E0: lum 18.184941,
    // f 15.322191, 31 x f / lum -> 26; black stays; 320, kept by the translation ($0140, green 10):
    // lum 5.86611, f 7.911644 -> 13.
    runTitleCases({
        rework("the first and then the third: translated, then compressed", first,
               {recordWord(0, 0x5EF7), recordWord(1, 0x0340), recordWord(2, 0x0000), recordWord(3, 0x01A0),
                {0x7EBB25, {first[0], first[1]}}}),
        rework("the second: its table; 192 is past its end and kept", referenceBytes(1),
               {recordWord(0, 192), recordWord(1, 0x2345)}),
        rework("the third alone: compressed", referenceBytes(2), {recordWord(0, 0x5EF7), recordWord(2, 0x0000)}),
        rework("one byte off: nothing", offByOne, {recordWord(0, 5), recordWord(3, 320)}),
    });
}

TEST_F(Family4342, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4342}); }

// family4342.s reaches the AND # at $FF:94F4 with A bit 4 clear and the colour port at colour 0: the
// title writes the backdrop $18D2 and goes on at $FF:9508. A stub runs the game's AND and its black
// backdrop.
TEST_F(Family4342, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint16_t shown;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's AND: the backdrop $18D2", false, 0x18D2, 0x073b54ffb08c6325ull},  // looked at: flat dark red
        {"a stub AND: black", true, 0x0000, 0xd9ee297ff4a52325ull},  // looked at: flat black
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        useTitleHandlers(4342, run.stub ? std::optional<uint8_t>(0x29) : std::nullopt);
        TitleImageMachine machine(readTitleImage(FAMILY4342_BIN), {.title = 4342, .map = TitleMap::Mapping21});
        ASSERT_EQ(machine.status(), 0);
        ASSERT_TRUE(showSetUpPicture(machine)) << "the program never went on";
        System& sys = machine.system();

        expectFlatPicture(sys, run.shown, std::string("titles_4342_") + (run.stub ? "stub" : "title"), run.hash);
    }
}

}  // namespace family4342_tests
}  // namespace KMRD::testing
