// Family 4271 (titles 4271, 4273, 4274, 4275) and title 4272: the fixed-colour filter of the flash
// stores, the text replacement, the skipped long stores; and the filter's pulse on a shown picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4271_tests {

using test::kM8;

const char* keep(const std::string& name) {
    static std::deque<std::string> names;  // the rows keep C strings
    names.push_back(name);
    return names.back().c_str();
}

template <uint8_t On, uint8_t Index>
void filter(System& sys) {
    sys.titleHooks.t4271_filterOn = On;
    sys.titleHooks.t4271_dataIndex = Index;
}

// STA `target` at `at` with A (8-bit unless `p` says otherwise); the I/O bytes and work RAM $0010
// show what was written. `written` is the byte expected at the target (a register's last write).
TitleCase flashStore(const std::string& name, uint16_t title, uint32_t at, uint16_t target, void (*prepare)(System&),
                     uint8_t written, int64_t indexAfter, int64_t portAfter, uint16_t a = 0x0055, uint8_t p = kM8) {
    return {.name = keep(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8D, uint8_t(target), uint8_t(target >> 8)}}},
            .before = {.a = a, .pc = at, .p = p},
            .prepare = prepare,
            .expect = {.pc = at + 3},
            .memory = {{target, {written}}},
            .hooks = {KMRD_HOOK_FIELD(t4271_dataIndex, indexAfter), KMRD_HOOK_FIELD(t4271_filterPort, portAfter)}};
}

// STA $7E:1000 (8-bit A $55, the byte $5A before) at `at` with work RAM $000C.
TitleCase longStore(const std::string& name, uint16_t title, uint32_t at, uint8_t gate, bool skipped) {
    return {.name = keep(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, {0x8F, 0x00, 0x10, 0x7E}}},
            .before = {.a = 0x0055, .pc = at, .p = kM8},
            .workRam = {{0x000C, {gate}}, {0x1000, {0x5A}}},
            .expect = {.pc = at + 4},
            .memory = {{0x7E1000, {uint8_t(skipped ? 0x5A : 0x55)}}}};
}

std::vector<uint8_t> text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// The buffer $7E:A1A0-$7E:A1CF filled with '.', the length byte $9F, the text source pointer, then
// `texts` placed; LDA #$41 at $C0:167D (8-bit A unless `p` says otherwise). `after` is the whole buffer
// $7E:A1A4-$7E:A1C4 after the run.
TitleCase textLoad(const std::string& name, uint16_t title, uint32_t source, std::vector<WorkRamBytes> texts,
                   const char* after, uint8_t lengthAfter, uint32_t at = 0xC0167D, uint8_t p = kM8) {
    std::vector<WorkRamBytes> ram = {{0xA1A0, std::vector<uint8_t>(0x30, '.')},
                                     {0xA1CE, {0x9F}},
                                     {0x1D01, {uint8_t(source), uint8_t(source >> 8), uint8_t(source >> 16)}}};
    ram.insert(ram.end(), texts.begin(), texts.end());
    const bool wide = (p & kM8) == 0;
    std::vector<uint8_t> code = {0xA9, 0x41};
    if (wide) code.push_back(0x00);
    return {.name = keep(name),
            .title = title,
            .map = TitleMap::Mapping21,
            .code = {{at, code}},
            .before = {.a = 0x1200, .pc = at, .p = p},
            .workRam = std::move(ram),
            .expect = {.a = uint16_t(wide ? 0x0041 : 0x1241), .pc = at + uint32_t(code.size()), .p = p},
            .memory = {{0x7EA1A4, text(after)}, {0x7EA1CE, {lengthAfter}}}};
}

class Family4271 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

using Family4272 = Family4271;

TEST_F(Family4271, Cases) {
    // The filter's fixed colours: aData[1] = $E4, aData[14] = $EB, aData[0] = $E4, aData[6] = $E7.
    std::vector<TitleCase> cases = {
        flashStore("flag set, index 0: the first $2132 write is aData[1]", 4271, 0x008BE8, 0x2132, filter<1, 0>, 0xE4, 1,
                   0x2132),
        flashStore("index 13: aData[14]", 4271, 0x008BE8, 0x2132, filter<1, 13>, 0xEB, 14, 0x2132),
        flashStore("index 25 (the 26th write): aData[0]", 4271, 0x008BE8, 0x2132, filter<1, 25>, 0xE4, 0, 0x2132),
        flashStore("a restored index of 200 starts again at 0", 4273, 0x008BE8, 0x2132, filter<1, 200>, 0xE4, 0, 0x2132),
        flashStore("the STA at $00:8BFB: aData[6]", 4274, 0x008BFB, 0x2132, filter<1, 5>, 0xE7, 6, 0x2132),
        flashStore("the STA at $00:8BDE writes 0 to $2130", 4275, 0x008BDE, 0x2130, filter<1, 7>, 0x00, 7, 0x2130),
        flashStore("the STA at $00:8BE3 writes $0F to $2131", 4271, 0x008BE3, 0x2131, filter<1, 7>, 0x0F, 7, 0x2131),
        flashStore("16-bit A: one byte to $2132", 4271, 0x008BE8, 0x2132, filter<1, 0>, 0xE4, 1, 0x2132, 0x5555, 0),
        flashStore("the same STA elsewhere stores A", 4271, 0x008BEC, 0x2132, filter<1, 0>, 0x55, 0, 0),
        flashStore("the flag clear: the game's store", 4273, 0x008BE8, 0x2132, filter<0, 0>, 0x55, 0, 0),
        flashStore("in bank $80 (24-bit form): the game's store", 4271, 0x808BE8, 0x2132, filter<1, 0>, 0x55, 0, 0),

        // The filter at a register: nothing of A reaches the store's own target.
        {.name = "the filter's store at $00:8BE8 leaves its RAM target",
         .title = 4271,
         .map = TitleMap::Mapping21,
         .code = {{0x008BE8, {0x8D, 0x00, 0x10}}},
         .before = {.a = 0x5555, .pc = 0x008BE8},
         .workRam = {{0x1000, {0x5A, 0x5A}}},
         .prepare = filter<1, 0>,
         .expect = {.pc = 0x008BEB},
         .memory = {{0x001000, {0x5A, 0x5A}}, {0x002132, {0xE4}}, {0x002133, {0x00}}}},

        longStore("4271 stores at $01:D59F", 4271, 0x01D59F, 0, false),
        longStore("4274 skips at $01:D59F while $000C is 0", 4274, 0x01D59F, 0, true),
        longStore("4274 skips at $41:D59F (22-bit form)", 4274, 0x41D59F, 0, true),
        longStore("4274 stores at $01:D59F with $000C = 1", 4274, 0x01D59F, 1, false),

        // Title 4271's table: "STONE GATE" (any source $CA:3B83, +0), "OLD KEYS" ($CA:3B98, -1),
        // "THE LANTERN OF THE OLD NORTH" ($C9:3EEC, -17), "SILVER SWORD" ($C9:4EFB, -2, six bytes
        // kept), "INN" ($C9:46FC, +7, "waystation").
        textLoad("a string present twice: only the first place", 4271, 0xCA3B83,
                 {{0xA1A4, text("STONE GATE")}, {0xA1B2, text("STONE GATE")}},
                 "stone door....STONE GATE........", 0x9F),
        textLoad("an expected source that differs: untouched, the next entry still tried", 4271, 0xCA3B98,
                 {{0xA1A4, text("STONE GATE")}, {0xA1B2, text("OLD KEYS")}},
                 "STONE GATE....old keyS..........", 0x9E),
        textLoad("a replacement longer than the room stops before $7E:A1C4", 4271, 0xC946FC, {{0xA1C1, text("INN")}},
                 ".............................way.", 0xA0),
        textLoad("byte 1 keeps the buffer byte; -2", 4271, 0xC94EFB, {{0xA1A4, text("SILVER SWORD")}},
                 "SILVER axeRD....................", 0x9D),
        textLoad("length $9F with -17: $8E", 4271, 0xC93EEC, {{0xA1A4, text("THE LANTERN OF THE OLD NORTH")}},
                 "old lantern OF THE OLD NORTH....", 0x8E),
        textLoad("a string ending at $7E:A1C4 matches", 4271, 0xCA3B83, {{0xA1BA, text("STONE GATE")}},
                 "......................stone door", 0x9F),
        textLoad("a string past $7E:A1C3 does not", 4271, 0xCA3B83, {{0xA1BB, text("STONE GATE")}},
                 ".......................STONE GATE", 0x9F),
        textLoad("16-bit A: no replacement", 4271, 0xCA3B83, {{0xA1A4, text("STONE GATE")}},
                 "STONE GATE......................", 0x9F, 0xC0167D, 0),
        textLoad("LDA # elsewhere: no replacement", 4271, 0xCA3B83, {{0xA1A4, text("STONE GATE")}},
                 "STONE GATE......................", 0x9F, 0xC0167F),
        textLoad("LDA # at $40:167D (24-bit form): no replacement", 4271, 0xCA3B83, {{0xA1A4, text("STONE GATE")}},
                 "STONE GATE......................", 0x9F, 0x40167D),
        // Title 4273's table: "ELF" from any source, +4 ("sylphid"); title 4271's strings are not its.
        textLoad("4273: length $9F with +4: $A0", 4273, 0x123456, {{0xA1A4, text("ELF")}},
                 "sylphid.........................", 0xA0),
        textLoad("4273 keeps 4271's strings", 4273, 0xCA3B83, {{0xA1A4, text("STONE GATE")}},
                 "STONE GATE......................", 0x9F),
    };
    runTitleCases(cases);
}

TEST_F(Family4272, Cases) {
    runTitleCases({
        flashStore("4272, its own copy: $2132 gets aData[1]", 4272, 0x008BE8, 0x2132, filter<1, 0>, 0xE4, 1, 0x2132),
        flashStore("4272 at $00:8BFB", 4272, 0x008BFB, 0x2132, filter<1, 9>, 0xE9, 10, 0x2132),
        flashStore("4272 at $00:8BDE", 4272, 0x008BDE, 0x2130, filter<1, 9>, 0x00, 9, 0x2130),
        flashStore("4272 elsewhere stores A", 4272, 0x008BE9, 0x2132, filter<1, 0>, 0x55, 0, 0),
        longStore("4272 skips at $01:D59F while $000C is 0", 4272, 0x01D59F, 0, true),
        longStore("4272 skips at $41:D59F", 4272, 0x41D59F, 0, true),
        longStore("4272 skips at $81:D5A9", 4272, 0x81D5A9, 0, true),
        longStore("4272 skips at $C1:D5AF", 4272, 0xC1D5AF, 0, true),
        longStore("4272 stores with $000C = 1", 4272, 0x01D59F, 1, false),
        longStore("4272 stores at $02:D59F", 4272, 0x02D59F, 0, false),
    });
}

// A skipped store costs the opcode fetch alone.
TEST_F(Family4272, SkipChargesTheOpcodeOnly) {
    TitleCase stored = longStore("stored", 4272, 0x01D59F, 1, false);
    TitleCase skipped = longStore("skipped", 4272, 0x01D59F, 0, true);
    // Bank $01 ROM and work RAM are slow: 8 clocks of 256 units an access. Stored: the opcode, three
    // operand bytes and the write; skipped: the opcode.
    constexpr int32_t kSlowAccess = 8 * 256;
    stored.cycles = 5 * kSlowAccess;
    skipped.cycles = kSlowAccess;
    runTitleCases({stored, skipped});
}

TEST_F(Family4271, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4271, 4272, 4273, 4274, 4275});
}

// family4271.s adds the fixed colour its flash routine writes to a BG1 of (6, 4, 2), once a frame.
// With the title's STA a the filter's colours pulse through aData: the frame after n writes adds
// intensity aData[n mod 26] & $1F to all three channels. A stub STA a leaves the game's white flash.
TEST_F(Family4271, Cartridge) {
    // aData[1..25], aData[0], aData[1]: intensity 4 rising to 11 and back, then 4 again.
    const int pulse[27] = {4, 5, 5, 6, 6, 7, 8, 8, 9, 9, 10, 10, 11, 11, 10, 10, 9, 9, 8, 8, 7, 6, 6, 5, 5, 4, 4};
    struct Run {
        const char* name;
        bool stub;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's STA a: the pulse", false, 0xc58fd98ec45ff325ull},  // looked at: brown bands, lightest mid-strip
        {"a stub STA a: the game's white flash", true, 0x616dc61f2b7f1325ull},  // looked at: flat white
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4271);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4271, 0x8D, defaultHandler(0x8D)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4271_BIN), {.title = 4271});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0010] == 1; }, 60), 0) << "no flash routine ran";
        EXPECT_EQ(sys.titleHooks.t4271_filterOn, 1);

        // The frame whose NMI made write n is drawn after it. Rows 100-103 of the 27 frames after
        // writes 1-27, one under the other.
        test::Picture strip;
        for (int writes = 1; writes <= 27; ++writes) {
            if (writes > 1) {
                ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0010] == writes; }, 2), 0) << "write " << writes;
            }
            const test::Picture picture = test::exportPicture(sys, 1);
            ASSERT_GT(picture.width, 0);
            const int added = run.stub ? 31 : pulse[writes - 1];
            const uint16_t shown = colour::make(std::min(6 + added, 31), std::min(4 + added, 31), std::min(2 + added, 31));
            int wrong = 0;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    if (picture.at(x, y) != test::toRgb(shown) && ++wrong <= 3)
                        ADD_FAILURE() << "after write " << writes << ", pixel " << x << ", " << y << ": " << std::hex
                                      << picture.at(x, y) << ", expected " << test::toRgb(shown);
            EXPECT_EQ(wrong, 0);
            strip.width = picture.width;
            strip.height += 4;
            strip.pixels.insert(strip.pixels.end(), picture.pixels.begin() + 100 * picture.width,
                                picture.pixels.begin() + 104 * picture.width);
        }
        const std::string png = test::writePicturePng(strip, std::string("titles_4271_") + (run.stub ? "stub" : "title"));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(strip);
        EXPECT_EQ(hash, run.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

}  // namespace family4271_tests
}  // namespace KMRD::testing
