// Family 4390 (title 4390): the work-RAM screens, the notice text in video RAM, the two colours and
// the store held to lines 120-210; and the notice on a shown picture.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4390.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4390_tests {

using test::kFlagZ;
using test::kM8;

// ---- A plain reference of the notice: a pixel grid of 128 x 48, then planar tiles, 16 a row.

constexpr int kWidth = 128, kHeight = 48;
using Pixels = std::array<std::array<uint8_t, kWidth>, kHeight>;

void drawTable(Pixels& pixels, std::span<const uint8_t> table, int firstRow, uint8_t colour) {
    for (int r = 0; r < table[1]; ++r)
        for (int x = 0; x < table[0]; ++x)
            if (table[2 + r * table[0] + x] & 3) pixels[size_t(firstRow + r)][size_t(x)] = colour;
}

// The notice of a mode as pixels.
Pixels noticePixels(int mode) {
    Pixels pixels;
    for (auto& row : pixels) row.fill(mode == 0 ? 0 : 14);
    const uint8_t colour = mode == 0 ? 3 : 15;
    drawTable(pixels, titles::nTMV_Copyright_Chr_3gyo_Title0_Page0, 14, colour);
    drawTable(pixels, titles::nTMV_Copyright_Chr_3gyo_Title0_Page1, 38, colour);
    const std::span<const uint8_t> pages[3][2] = {
        {titles::nTMV_Copyright_Chr_2gyo_Title0_Page0, titles::nTMV_Copyright_Chr_2gyo_Title0_Page1},
        {titles::nTMV_Copyright_Chr_2gyo_Title1_Page0, titles::nTMV_Copyright_Chr_2gyo_Title1_Page1},
        {titles::nTMV_Copyright_Chr_2gyo_Title2_Page0, titles::nTMV_Copyright_Chr_2gyo_Title2_Page1}};
    drawTable(pixels, pages[mode][0], 3, colour);
    drawTable(pixels, pages[mode][1], 27, colour);
    return pixels;
}

// Pixels to tile words: row y of a tile holds bit planes 0 and 1 in its word y (low, high byte), and
// with 4 bits planes 2 and 3 in word 8 + y.
std::vector<uint16_t> tileWords(const Pixels& pixels, int bitsPerPixel) {
    const int tileWords = bitsPerPixel == 4 ? 16 : 8;
    std::vector<uint16_t> words(size_t(kHeight / 8 * 16 * tileWords));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t tile = size_t((y / 8 * 16 + x / 8) * tileWords);
            const int bit = 7 - x % 8;
            const uint8_t c = pixels[size_t(y)][size_t(x)];
            words[tile + size_t(y % 8)] |= uint16_t((c & 1) << bit | (c >> 1 & 1) << (bit + 8));
            if (bitsPerPixel == 4) words[tile + 8 + size_t(y % 8)] |= uint16_t((c >> 2 & 1) << bit | (c >> 3 & 1) << (bit + 8));
        }
    return words;
}

// The colour of pixel (x, y) of a tile area as the picture unit's copy holds it.
int tilePixel(const KPPU& k, uint16_t base, int bitsPerPixel, int x, int y) {
    const int tileWords = bitsPerPixel == 4 ? 16 : 8;
    const uint16_t word = uint16_t(base + (y / 8) * 16 * tileWords + (x / 8) * tileWords + y % 8);
    const int bit = 7 - x % 8;
    const uint16_t low = titles::vramWord(k, word);
    int colour = (low >> bit & 1) | (low >> (bit + 8) & 1) << 1;
    if (bitsPerPixel == 4) {
        const uint16_t high = titles::vramWord(k, uint16_t(word + 8));
        colour |= (high >> bit & 1) << 2 | (high >> (bit + 8) & 1) << 3;
    }
    return colour;
}

// ---- Case rows

template <int16_t Line>
void atLine(System& sys) {
    sys.currentLine = Line;
}

std::vector<uint8_t> bytesOf(std::span<const uint16_t> words, int changedWord = -1) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint16_t w = int(i) == changedWord ? uint16_t(words[i] ^ 0x0100) : words[i];
        bytes.push_back(uint8_t(w));
        bytes.push_back(uint8_t(w >> 8));
    }
    return bytes;
}

// STA $1000 at `at` (A $1234 unless set), work RAM $1000 = $5A5A; `stored` is $1000-$1001 after.
TitleCase store(const char* name, uint32_t at, void (*prepare)(System&), uint32_t pcAfter, std::vector<uint8_t> stored,
                uint16_t y = 0, uint8_t p = 0, std::optional<uint16_t> aAfter = {}) {
    return {.name = rowName(name),
            .title = 4390,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x1234, .y = y, .pc = at, .p = p},
            .workRam = {{0x1000, {0x5A, 0x5A}}},
            .prepare = prepare,
            .expect = {.a = aAfter, .pc = pcAfter},
            .memory = {{0x7E1000, std::move(stored)}}};
}

// The PLB at $03:DFC1 (pulling $7E) over `ram` at $3000; `after` there after.
TitleCase screenPull(const char* name, std::vector<uint8_t> ram, std::vector<uint8_t> after) {
    return {.name = rowName(name),
            .title = 4390,
            .code = {{0x03DFC1, {0xAB}}},
            .before = {.s = 0x01FE, .pc = 0x03DFC1},
            .workRam = {{0x01FF, {0x7E}}, {0x3000, std::move(ram)}},
            .expect = {.s = 0x01FF, .dbr = 0x7E, .pc = 0x03DFC2},
            .memory = {{0x7E3000, std::move(after)}}};
}

// The LDA #$00 at $02:F74C over `ram` at $1:0010; `after` there after.
TitleCase bankScreenLoad(const char* name, std::vector<uint8_t> ram, std::vector<uint8_t> after) {
    return {.name = rowName(name),
            .title = 4390,
            .code = {{0x02F74C, {0xA9, 0x00}}},
            .before = {.a = 0x1234, .pc = 0x02F74C, .p = kM8},
            .workRam = {{0x10010, std::move(ram)}},
            .expect = {.a = 0x1200, .pc = 0x02F74E, .p = kM8 | kFlagZ},
            .memory = {{0x7F0010, std::move(after)}}};
}

// Video RAM of the notice areas before a row's run: $FFFF words, so a clear shows.
const std::vector<VramWords> kFilledNotice = {{0x5900, std::vector<uint16_t>(0x300, 0xFFFF)},
                                              {0x2900, std::vector<uint16_t>(0x600, 0xFFFF)}};

// The instruction at `at` (`code`, 8-bit A 0) with work RAM $0011 and $0CE8; the notice of `mode`
// drawn, or with mode -1 both areas left as they were.
TitleCase notice(const char* name, uint32_t at, std::vector<uint8_t> code, uint8_t state, uint8_t titleByte, int mode,
                 uint32_t pcAfter) {
    const bool load = code[0] == 0xA9;
    std::vector<VramWords> after = kFilledNotice;
    if (mode == 0) after[0].words = tileWords(noticePixels(0), 2);
    if (mode > 0) after[1].words = tileWords(noticePixels(mode), 4);
    return {.name = rowName(name),
            .title = 4390,
            .code = {{at, std::move(code)}},
            .before = {.pc = at, .p = kM8},
            .workRam = {{0x0011, {state}}, {0x0CE8, {titleByte}}},
            .vram = kFilledNotice,
            .expect = {.pc = pcAfter, .p = uint8_t(load ? kM8 | kFlagZ : kM8)},
            .expectVram = std::move(after)};
}

class Family4390 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4390, Cases) {
    using titles::family4390ReferenceA, titles::family4390ReplacementB, titles::family4390ReferenceC,
        titles::family4390ReplacementD, titles::family4390ReferenceE, titles::family4390ReplacementF;
    const std::vector<uint8_t> a = bytesOf(family4390ReferenceA), c = bytesOf(family4390ReferenceC),
                               d = bytesOf(family4390ReplacementD), e = bytesOf(family4390ReferenceE),
                               f = bytesOf(family4390ReplacementF);
    const std::vector<uint8_t> aOff = bytesOf(family4390ReferenceA, 300), cOff = bytesOf(family4390ReferenceC, 895),
                               eOff = bytesOf(family4390ReferenceE, 0);
    ASSERT_EQ(family4390ReferenceC, family4390ReplacementB) << "the second screen follows the first";
    runTitleCases({
        // The held store: back to the LDA at $00:96BB off lines 120-210.
        store("line 119: back to $00:96BB", 0x0096BE, atLine<119>, 0x0096BB, {0x5A, 0x5A}),
        store("line 120: stored", 0x0096BE, atLine<120>, 0x0096C1, {0x34, 0x12}),
        store("line 210: stored", 0x0096BE, atLine<210>, 0x0096C1, {0x34, 0x12}),
        store("line 211: back to $00:96BB", 0x0096BE, atLine<211>, 0x0096BB, {0x5A, 0x5A}),
        store("line 0 in the mirror bank: back to $80:96BB", 0x8096BE, atLine<0>, 0x8096BB, {0x5A, 0x5A}),
        store("the same STA elsewhere at line 0: stored", 0x0196BE, atLine<0>, 0x0196C1, {0x34, 0x12}),
        // The colour store.
        store("Y = 2: $4A52", 0x05DE9A, nullptr, 0x05DE9D, {0x52, 0x4A}, 2, 0, 0x4A52),
        store("Y = 1: $7FFF", 0x05DE9A, nullptr, 0x05DE9D, {0xFF, 0x7F}, 1, 0, 0x7FFF),
        store("Y = 0: $7FFF", 0x05DE9A, nullptr, 0x05DE9D, {0xFF, 0x7F}, 0, 0, 0x7FFF),
        store("Y = $0100: $4A52", 0x05DE9A, nullptr, 0x05DE9D, {0x52, 0x4A}, 0x0100, 0, 0x4A52),
        store("8-bit A, Y = 0: the low byte $FF", 0x05DE9A, nullptr, 0x05DE9D, {0xFF, 0x5A}, 0, kM8, 0x7FFF),
        // The colour load.
        {.name = "LDX #$1234 at $05:DE89: $1403 = $8C, $1404 = $31",
         .title = 4390,
         .code = {{0x05DE89, {0xA2, 0x34, 0x12}}},
         .before = {.pc = 0x05DE89},
         .workRam = {{0x1403, {0, 0}}},
         .expect = {.x = 0x1234, .pc = 0x05DE8C},
         .memory = {{0x7E1403, {0x8C, 0x31}}}},
        // The screens.
        screenPull("A: to B, and B is C: to D in the same pass", a, d),
        screenPull("C: to D", c, d),
        screenPull("A with one word off: unchanged", aOff, aOff),
        screenPull("C with its last word off: unchanged", cOff, cOff),
        bankScreenLoad("E: to F", e, f),
        bankScreenLoad("E with its first word off: unchanged", eOff, eOff),
        // The notice.
        notice("JMP at $02:F1E8 with $0011 = 5: mode 0", 0x02F1E8, {0x4C, 0x00, 0x90}, 5, 0, 0, 0x029000),
        notice("JMP at $02:F1E8 with $0011 = 4: nothing", 0x02F1E8, {0x4C, 0x00, 0x90}, 4, 0, -1, 0x029000),
        notice("LDA # at $02:F2F3: mode 0", 0x02F2F3, {0xA9, 0x00}, 0, 1, 0, 0x02F2F5),
        notice("LDA # at $03:DF66 with $0CE8 = 0: mode 2", 0x03DF66, {0xA9, 0x00}, 0, 0, 2, 0x03DF68),
        notice("LDA # at $03:DF66 with $0CE8 = 1: mode 1", 0x03DF66, {0xA9, 0x00}, 0, 1, 1, 0x03DF68),
        notice("LDA # at $83:DF66 with $0CE8 = $80: mode 1", 0x83DF66, {0xA9, 0x00}, 0, 0x80, 1, 0x83DF68),
    });
}

// A small table of ours drawn at 2 and 4 bits: colour 3 or 15 exactly where a byte has bit 0 or 1,
// every other pixel as it was (0).
TEST_F(Family4390, WriteCharRowsDrawsTheMarkedPixels) {
    // 16 x 3: bytes 0-7 cycle, so bits 0, 1 and neither come in every row.
    std::array<uint8_t, 2 + 16 * 3> table{16, 3};
    for (size_t i = 2; i < table.size(); ++i) table[i] = uint8_t((i * 5) % 8 | (i % 3 == 0 ? 0x80 : 0));
    struct Row {
        int bitsPerPixel;
        uint16_t base;
        int firstRow;
        uint8_t colour;
    };
    const Row rows[] = {{2, 0x5900, 6, 3}, {4, 0x2900, 6, 15}, {4, 0x7FF0, 1, 15}};
    titles::prepareTitle(4390);
    TitleImageMachine machine(readTitleImage(FAMILY4390_BIN), {.title = 4390});
    ASSERT_EQ(machine.status(), 0);
    System& sys = machine.system();
    for (const Row& row : rows) {
        SCOPED_TRACE("bits " + std::to_string(row.bitsPerPixel) + ", base " + std::to_string(row.base));
        std::memset(sys.ppu.pVram, 0, 0x10000);
        titles::setVramPortMode(sys.ppu, 0x80);
        titles::n4390_WriteCharRows(sys, row.base, row.bitsPerPixel, row.firstRow, table, row.colour);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 128; ++x) {
                const int r = y - row.firstRow;
                const bool marked = r >= 0 && r < 3 && x < 16 && (table[2 + size_t(r) * 16 + size_t(x)] & 3) != 0;
                const int expected = marked ? row.colour : 0;
                const int actual = tilePixel(sys.ppu, row.base, row.bitsPerPixel, x, y);
                if (actual != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << actual << ", expected " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Family4390, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4390}); }

// family4390.s passes the LDA # at $03:DF66 with $0CE8 = 1: nTMV_CharWrite(1) redraws its tiles, text
// at colour 15 ($7FFF) on colour 14 ($1084). A stub LDA # leaves them $AAAA as loaded.
TEST_F(Family4390, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's LDA #: the notice", false, 0xc05cad8b6abd128dull},  // looked at: four white lines on grey
        {"a stub LDA #: the tiles as loaded", true, 0xa429bde1cd9d5b25ull},  // looked at: white stripes
    };
    const Pixels expected = noticePixels(1);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4390);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4390, 0xA9, defaultHandler(0xA9)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4390_BIN), {.title = 4390});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0000] == 1; }, 60), 0) << "the program did not finish";
        int framesAfter = 0;
        ASSERT_GE(machine.runFramesUntil([&] { return ++framesAfter > 2; }, 2), 0);

        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int actual = tilePixel(sys.ppu, 0x2900, 4, x, y);
                const int want = run.stub ? ((x & 1) == 0 ? 15 : 0) : expected[size_t(y)][size_t(x)];
                if (actual != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << actual << ", expected " << want;
            }
        EXPECT_EQ(wrong, 0);

        const test::Picture picture = test::exportPicture(sys, 1);
        ASSERT_GT(picture.width, 0);
        const std::string png = test::writePicturePng(picture, std::string("titles_4390_") + (run.stub ? "stub" : "title"));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(picture);
        EXPECT_EQ(hash, run.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

}  // namespace family4390_tests
}  // namespace KMRD::testing
