// Family 4209: the flash timer and the grey colour row at the game's instructions, and the BEQ that
// falls through into a brightened palette.

#include <gtest/gtest.h>

#include <deque>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kFlagZ;
using test::kM8;

constexpr uint16_t kGrey4209 = 0x4210, kWhite4209 = 0x7FFF;

// The colour row at $1564 as a byte run: every word `colour`, entries 1, 8 and 15 white.
std::vector<uint8_t> colourRow4209(uint16_t colour) {
    std::vector<uint8_t> row;
    for (int i = 0; i < 16; ++i) {
        const uint16_t word = (i == 1 || i == 8 || i == 15) ? kWhite4209 : colour;
        row.push_back(uint8_t(word));
        row.push_back(uint8_t(word >> 8));
    }
    return row;
}

// A row of $5A bytes, so that a row left alone shows.
const std::vector<uint8_t> kUntouchedRow4209(32, 0x5A);

HookValue flashTimer4209(int64_t frames) { return KMRD_HOOK_FIELD(t4209_flashTimer, frames); }

// An instruction of `code` at `at` loading 0 (8-bit A, 16-bit index), with one work-RAM flag byte and
// the colour row set to $5A bytes.
TitleCase site4209(const std::string& name, uint16_t title, uint32_t at, std::vector<uint8_t> code,
                   uint16_t flag, uint8_t flagValue, int64_t timer, const std::vector<uint8_t>& row) {
    static std::deque<std::string> names;  // the rows keep C strings
    names.push_back(name);
    const uint32_t size = uint32_t(code.size());
    return {.name = names.back().c_str(),
            .title = title,
            .code = {{at, std::move(code)}},
            .before = {.pc = at, .p = kM8},
            .workRam = {{0x1564, kUntouchedRow4209}, {flag, {flagValue}}},
            .expect = {.pc = (at + size) & 0xFFFFFF, .p = kM8 | kFlagZ},
            .memory = {{0x001564, row}},
            .hooks = {flashTimer4209(timer)}};
}

std::string hexAddress4209(uint32_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "$%06X", address);
    return text;
}

// The palette of ours at $1404 and, with the amount worked by hand, its first six colours after the
// brightening: channel 0 -> 0 + a x 31 / 256, 15 -> 15 + a x 16 / 256, 31 stays, 7 -> 7 + a x 24 / 256
// (138: 12.94, 117: 10.97, both cut); bit 15 dropped.
const std::vector<uint8_t> kPalette4209 = {0x00, 0x00, 0xEF, 0x3D, 0xFF, 0x7F, 0xFF, 0xFF, 0xE0, 0x7D, 0xE7, 0x1C};
const std::vector<uint8_t> kBrightened138 = {0x10, 0x42, 0xF7, 0x5E, 0xFF, 0x7F,
                                             0xFF, 0x7F, 0xF0, 0x7E, 0x73, 0x4E};  // 16, 23, 31, 19
const std::vector<uint8_t> kBrightened117 = {0xCE, 0x39, 0xD6, 0x5A, 0xFF, 0x7F,
                                             0xFF, 0x7F, 0xCE, 0x7E, 0x31, 0x46};  // 14, 22, 31, 17

// The BEQ at `at` with Z set and A; the palette's first colours in the ROM image after it.
TitleCase branch4209(const char* name, uint32_t at, uint16_t a, std::optional<uint32_t> pcAfter,
                     const std::vector<uint8_t>& romAfter, void (*prepare)(System&) = nullptr) {
    return {.name = name,
            .title = 4209,
            .code = {{at, {0xF0, 0x10}}},
            .before = {.a = a, .pc = at, .p = kFlagZ},
            .workRam = {{0x1404, kPalette4209}},
            .prepare = prepare,
            .expect = {.pc = pcAfter},
            .cycles = at == 0x008343 ? std::optional<int32_t>(2048) : std::nullopt,
            .memory = {{0x0083A7, romAfter}}};
}

void imageShorterThanThePalette4209(System& sys) { sys.romSize = 0x5A6; }

class Family4209 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4209, Cases) {
    std::vector<TitleCase> cases;
    // LDA # at each flash site (23-bit form) starts the 20-frame timer.
    for (const uint32_t at : {0x048CF2u, 0x04C3ACu, 0x088CF9u, 0x09C978u, 0x0A8295u, 0x0AD068u, 0x0B858Eu, 0x848CF2u})
        cases.push_back(site4209("LDA # at " + hexAddress4209(at), 4209, at, {0xA9, 0x00}, 0x0DC4, 0, 20,
                                 kUntouchedRow4209));
    cases.push_back(site4209("LDA # elsewhere", 4209, 0x048CF3, {0xA9, 0x00}, 0x0DC4, 0, 0, kUntouchedRow4209));
    // The grey-row sites: the row always, the timer on their flag byte.
    for (const uint8_t flag : {0, 1}) {
        const int64_t timer = flag ? 20 : 0;
        const std::string with = flag ? ", flag set" : ", flag 0";
        cases.push_back(site4209("LDX # at $04:BF71" + with, 4210, 0x04BF71, {0xA2, 0x00, 0x00}, 0x0DD2, flag, timer,
                                 colourRow4209(kGrey4209)));
        const std::pair<uint32_t, uint16_t> loads[] = {
            {0x05BD8B, 0x0C02}, {0x088FB5, 0x0BE2}, {0x04B65D, 0x0DC4}, {0x04C6DB, 0x0D9A}};
        for (const auto& [at, flagByte] : loads)
            cases.push_back(site4209("LDA a at " + hexAddress4209(at) + with, 4379, at, {0xAD, 0x00, 0x10}, flagByte,
                                     flag, timer, colourRow4209(kGrey4209)));
    }
    // The JSR's row: grey on either flag byte, else white.
    cases.push_back(site4209("JSR at $0C:806D, $0DC4 set", 4209, 0x0C806D, {0x20, 0x00, 0x90}, 0x0DC4, 1, 20,
                             colourRow4209(kGrey4209)));
    cases.push_back(site4209("JSR at $0C:806D, $0DD6 set", 4209, 0x0C806D, {0x20, 0x00, 0x90}, 0x0DD6, 1, 20,
                             colourRow4209(kGrey4209)));
    cases.push_back(site4209("JSR at $0C:806D, both 0", 4209, 0x0C806D, {0x20, 0x00, 0x90}, 0x0DD6, 0, 0,
                             colourRow4209(kWhite4209)));
    for (TitleCase& c : cases)
        if (c.code[0].bytes[0] == 0x20) c.expect = {.s = 0x01FD, .pc = (c.code[0].address & 0xFF0000) | 0x9000, .p = kM8};

    cases.push_back(branch4209("BEQ at $00:8343, Z set, A bit 0 set: falls through, brightened by 138", 0x008343,
                               0x0001, 0x008345, kBrightened138));
    cases.push_back(branch4209("BEQ at $00:8343, A bit 0 clear: brightened by 117", 0x008343, 0x0100, 0x008345,
                               kBrightened117));
    cases.push_back(branch4209("BEQ in the mirror bank $80 (23-bit form)", 0x808343, 0x0001, 0x808345,
                               kBrightened138));
    cases.push_back(branch4209("BEQ elsewhere: taken, the image kept", 0x008341, 0x0001, 0x008353,
                               std::vector<uint8_t>(12, 0xFF)));
    cases.push_back(branch4209("an image too short for the palette is untouched", 0x008343, 0x0001, 0x008345,
                               std::vector<uint8_t>(12, 0xFF), imageShorterThanThePalette4209));
    runTitleCases(cases);
}

TEST_F(Family4209, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4209, 4210, 4379}); }

struct CartridgeRun4209 {
    const char* name;
    bool stubBranch;  // the title's BEQ replaced by the default one
    uint8_t marker;
    std::vector<uint16_t> colours;  // CGRAM 0-4 after the upload
};

TEST_F(Family4209, Cartridge) {
    const CartridgeRun4209 runs[] = {
        {"the title's BEQ falls through: marker set, colours brightened by 138", false, 0xA5,
         {0x4210, 0x5EF7, 0x7FFF, 0x7FFF, 0x7EF0}},
        {"a stub BEQ takes the branch: no marker, the colours as the game's ROM holds them", true, 0x00,
         {0x0000, 0x3DEF, 0x7FFF, 0xFFFF, 0x7DE0}},
    };
    for (const CartridgeRun4209& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4209);  // the families registered, so the stub replaces the variant
        if (run.stubBranch) ASSERT_TRUE(registerTitleVariant(4209, 0xF0, defaultHandler(0xF0)));
        TitleImageMachine machine(readTitleImage(FAMILY4209_BIN), {.title = 4209});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[2] == 1; }, 60), 0) << "the upload never ended";
        EXPECT_EQ(sys.workRam[0], run.marker);
        for (size_t i = 0; i < run.colours.size(); ++i)
            EXPECT_EQ(sys.ppu.aCgram[i], run.colours[i]) << "colour " << i;
        titles::useTitleFamilies(titles::builtInTitleFamilies());
    }
}

}  // namespace
}  // namespace KMRD::testing
