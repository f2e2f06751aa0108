// Family 4371: the work-RAM block and the image drawn on recognised screens, the greyed palette in
// place of a block move, the choice byte, the palette check of one store, the colour-math setting at
// one RTI; and the image on a shown picture.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4371.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4371_tests {

using test::kFlagZ;
using test::kM8;

std::vector<uint8_t> bytesOf(std::span<const uint16_t> words) {
    std::vector<uint8_t> bytes;
    for (const uint16_t w : words) bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
    return bytes;
}

// The image as 2-bit tiles, 16 a row: row y of a tile is its word y, bit plane 0 in the low byte.
std::vector<uint16_t> imageTiles() {
    std::vector<uint16_t> words(512);
    for (int r = 0; r < titles::kImageHeight4371; ++r)
        for (int c = 0; c < titles::kImageWidth4371; ++c) {
            const uint8_t p = titles::family4371Image[size_t(r * 128 + c)];
            const size_t word = size_t((r / 8 * 16 + c / 8) * 8 + r % 8);
            words[word] |= uint16_t((p & 1) << (7 - c % 8) | (p >> 1 & 1) << (15 - c % 8));
        }
    return words;
}

void portMode80(System& sys) { titles::setVramPortMode(sys.ppu, 0x80); }

// LDA #$00 at $07:DA05 (or `at`) with X, Y, the work-RAM block and the screen at $6AC0.
TitleCase drawSite(const char* name, uint32_t at, uint16_t x, uint16_t y, std::vector<uint16_t> block,
                   std::vector<uint16_t> blockAfter, std::vector<uint16_t> screen, bool drawn) {
    const std::vector<uint16_t> filled(512, 0xFFFF);
    // Words just below the tiles and past their end (video RAM wraps to word 0): never written.
    const std::vector<uint16_t> guard(8, 0x5A5A);
    return {.name = name,
            .title = 4371,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.a = 0x1234, .x = x, .y = y, .pc = at, .p = kM8},
            .workRam = {{0xBBD9, bytesOf(block)}},
            .vram = {{0x6AC0, std::move(screen)}, {0x7DF8, guard}, {0x7E00, filled}, {0x0000, guard}},
            .prepare = portMode80,
            .expect = {.a = 0x1200, .pc = at + 2, .p = kM8 | kFlagZ},
            .memory = {{0x7EBBD9, bytesOf(blockAfter)}},
            .expectVram = {{0x7DF8, guard}, {0x7E00, drawn ? imageTiles() : filled}, {0x0000, guard}}};
}

// The colour-math screen set, all but register `off` (0: none), whose value is one off.
template <uint16_t Off>
void colourMathScreen(System& sys) {
    const std::pair<uint16_t, uint8_t> registers[] = {{0x212C, 0x17}, {0x212D, 0x04}, {0x212E, 0x1F}, {0x212F, 0x1F},
                                                      {0x2123, 0x33}, {0x2124, 0x33}, {0x2125, 0x23}, {0x212A, 0x55},
                                                      {0x212B, 0x55}, {0x2130, 0x8E}, {0x2131, 0x20}};
    for (const auto& [address, value] : registers) sys.ioShadow[address] = uint8_t(address == Off ? value ^ 1 : value);
    sys.ppu.aCgram[256] = Off == 0x2132 ? 0x7FFE : 0x7FFF;
}

// RTI at `at` (to $01:9000, P $30 pulled) on the colour-math screen: $2130 after.
TitleCase returnSite(const char* name, uint32_t at, void (*screen)(System&), int cgramOff, int vramOff, uint8_t after) {
    std::vector<uint16_t> cgram;
    for (size_t i = 0; i < 128; ++i) {
        const int32_t want = titles::family4371CgramReference[i];
        cgram.push_back(want < 0 ? uint16_t(0x1234 + i) : uint16_t(want));
    }
    if (cgramOff >= 0) cgram[size_t(cgramOff)] ^= 0x0400;
    std::vector<uint16_t> a(titles::family4371VramReferenceA.begin(), titles::family4371VramReferenceA.end());
    std::vector<uint16_t> b(titles::family4371VramReferenceB.begin(), titles::family4371VramReferenceB.end());
    if (vramOff == 0) a[127] ^= 1;
    if (vramOff == 1) b[0] ^= 1;
    return {.name = name,
            .title = 4371,
            .code = {{at, {0x40}}},
            .before = {.s = 0x01F0, .pc = at},
            .workRam = {{0x01F1, {0x30, 0x00, 0x90, 0x01}}},
            .vram = {{0x3000, a}, {0x3400, b}},
            .cgram = {{0, cgram}},
            .prepare = screen,
            .expect = {.s = 0x01F4, .pc = 0x019000, .p = 0x30},
            .memory = {{0x002130, {after}}}};
}

// STA $1000 (8-bit A $77) at $06:8C5A over the four palettes, the last one `lastOff` or not.
TitleCase paletteStore(const char* name, uint32_t at, bool lastOff, uint8_t stored, uint8_t byteA5) {
    std::vector<uint8_t> palettes;
    for (const auto& p : titles::family4371PaletteReferences) palettes.insert(palettes.end(), p.begin(), p.end());
    if (lastOff) palettes[63] ^= 0x80;
    return {.name = name,
            .title = 4371,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x1277, .dbr = 0x7E, .pc = at, .p = kM8},
            .workRam = {{0x0C40, std::move(palettes)}, {0x00A5, {0x00}}},
            .expect = {.a = uint16_t(0x1200 | stored), .pc = at + 3},
            .memory = {{0x7E1000, {stored}}, {0x7E00A5, {byteA5}}}};
}

// BRA +0 at `at` with Y 3 and the byte at $0068 + 3.
TitleCase choice(const char* name, uint32_t at, uint8_t table, uint8_t after) {
    return {.name = name,
            .title = 4371,
            .code = {{at, {0x80, 0x00}}},
            .before = {.y = 3, .pc = at},
            .workRam = {{0x006B, {table}}, {0x00A6, {0x11}}},
            .expect = {.pc = at + 2},
            .memory = {{0x7E00A6, {after}}}};
}

TEST(Family4371, Cases) {
    using titles::family4371RamReference, titles::family4371RamReplacement, titles::family4371VramReference;
    const std::vector<uint16_t> block(family4371RamReference.begin(), family4371RamReference.end());
    const std::vector<uint16_t> replacement(family4371RamReplacement.begin(), family4371RamReplacement.end());
    std::vector<uint16_t> blockOff = block;
    blockOff[127] ^= 1;
    const std::vector<uint16_t> screen(family4371VramReference.begin(), family4371VramReference.end());
    std::vector<uint16_t> screenOff = screen;
    screenOff[319] ^= 0x8000;
    // Greying half-way to 18: black 9 + 0.49999 gives (9, 9, 9) = $2529; white 24.5 + 0.49999 gives
    // (24, 24, 24) = $6318.
    std::vector<uint8_t> greySource(512, 0);
    greySource[510] = 0xFF, greySource[511] = 0x7F;
    std::vector<uint8_t> greyed;
    for (int n = 0; n < 255; ++n) greyed.insert(greyed.end(), {0x29, 0x25});
    greyed.insert(greyed.end(), {0x18, 0x63});
    runTitleCases({
        drawSite("X $BBD9, Y $9E59, the block and the screen: both", 0x07DA05, 0xBBD9, 0x9E59, block, replacement, screen, true),
        drawSite("in the mirror bank $87", 0x87DA05, 0xBBD9, 0x9E59, block, replacement, screen, true),
        drawSite("X $BBD8: the block kept, the image drawn", 0x07DA05, 0xBBD8, 0x9E59, block, block, screen, true),
        drawSite("Y $9E58: the block kept", 0x07DA05, 0xBBD9, 0x9E58, block, block, screenOff, false),
        drawSite("the block's last word off: kept", 0x07DA05, 0xBBD9, 0x9E59, blockOff, blockOff, screen, true),
        drawSite("the screen's last word off: no image", 0x07DA05, 0xBBD9, 0x9E59, block, replacement, screenOff, false),
        drawSite("elsewhere: nothing", 0x06DA05, 0xBBD9, 0x9E59, block, block, screen, false),
        {.name = "MVN at $06:B28B: greyed into $0C00, A, X, Y and DBR kept",
         .title = 4371,
         .code = {{0x06B28B, {0x54, 0x7E, 0x7E}}},
         .before = {.a = 0x0005, .x = 0x1000, .y = 0x2000, .dbr = 0x12, .pc = 0x06B28B},
         .workRam = {{0x0E00, greySource}, {0x1000, {0xAB, 0xCD}}, {0x2000, {0x11, 0x22}}},
         .expect = {.pc = 0x06B28E},
         .memory = {{0x7E0C00, greyed}, {0x7E0E00, greySource}, {0x7E2000, {0x11, 0x22}}}},
        {.name = "MVN elsewhere: one byte moved",
         .title = 4371,
         .code = {{0x06B28C, {0x54, 0x7E, 0x7E}}},
         .before = {.a = 0x0000, .x = 0x1000, .y = 0x2000, .pc = 0x06B28C},
         .workRam = {{0x1000, {0xAB, 0xCD}}, {0x2000, {0x11, 0x22}}},
         .run = instructions(1),
         .expect = {.a = 0xFFFF, .x = 0x1001, .y = 0x2001, .dbr = 0x7E, .pc = 0x06B28F},
         .memory = {{0x7E2000, {0xAB, 0x22}}}},
        choice("BRA at $06:C261, table byte 1: $E3", 0x06C261, 1, 0xE3),
        choice("BRA at $06:C3A5, table byte 0: $E3", 0x06C3A5, 0, 0xE3),
        choice("BRA at $86:C261, table byte 2: $E0", 0x86C261, 2, 0xE0),
        choice("BRA elsewhere: kept", 0x06C262, 0, 0x11),
        paletteStore("the four palettes: A's low byte $25", 0x068C5A, false, 0x25, 0x00),
        paletteStore("the last 16 bytes off: $00A5 = $42, A kept", 0x068C5A, true, 0x77, 0x42),
        paletteStore("elsewhere: stored", 0x068C5D, false, 0x77, 0x00),
        returnSite("RTI at $00:8177 on the screen: $2130 = $A2", 0x008177, colourMathScreen<0>, -1, -1, 0xA2),
        returnSite("RTI at $80:8177: $A2", 0x808177, colourMathScreen<0>, -1, -1, 0xA2),
        returnSite("$212C off: kept", 0x008177, colourMathScreen<0x212C>, -1, -1, 0x8E),
        returnSite("$2125 off: kept", 0x008177, colourMathScreen<0x2125>, -1, -1, 0x8E),
        returnSite("$212B off: kept", 0x008177, colourMathScreen<0x212B>, -1, -1, 0x8E),
        returnSite("$2130 bit 0 set: kept", 0x008177, colourMathScreen<0x2130>, -1, -1, 0x8F),
        returnSite("$2131 off: kept", 0x008177, colourMathScreen<0x2131>, -1, -1, 0x8E),
        returnSite("the fixed colour $7FFE: kept", 0x008177, colourMathScreen<0x2132>, -1, -1, 0x8E),
        returnSite("colour 126 off: kept", 0x008177, colourMathScreen<0>, 126, -1, 0x8E),
        returnSite("a free colour (3) anything: $A2", 0x008177, colourMathScreen<0>, 3, -1, 0xA2),
        returnSite("video RAM $307F off: kept", 0x008177, colourMathScreen<0>, -1, 0, 0x8E),
        returnSite("video RAM $3400 off: kept", 0x008177, colourMathScreen<0>, -1, 1, 0x8E),
    });
}

TEST(Family4371, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4371}); }

// family4371.s passes the LDA # at $07:DA05 with the screen at $6AC0: the image drawn over the tiles
// of BG1 that it shows at (64, 96). A stub LDA # leaves the tiles all colour 2 (green).
TEST(Family4371, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's LDA #: the image", false, 0x16d51e06dd49b7a5ull},  // looked at: white frame, red and green bands
        {"a stub LDA #: the tiles as loaded", true, 0x16211df479dd0325ull},  // looked at: a green strip
    };
    // Picture points and the image pixel (column c, row r) they show. Map row 12 starts at line 96 of
    // BG1, which the picture shows on its row 95 (picture row y is line y + 1 at scroll 0), so pixel
    // (c, r) lies at (64 + c, 95 + r): the frame's corners (3, white), (20, 10) colour (1 + 1) mod 3 =
    // 2 (green), (5, 3) colour 0 (the backdrop), (40, 20) colour (2 + 2) mod 3 = 1 (red); (10, 10) and
    // the row below the image lie off the tiles.
    struct Point {
        int x, y;
        uint16_t title, stub;
    };
    const Point points[] = {{64, 95, 0x7FFF, 0x03E0},   {84, 105, 0x03E0, 0x03E0},  {69, 98, 0x2800, 0x03E0},
                            {104, 115, 0x001F, 0x03E0}, {191, 126, 0x7FFF, 0x03E0}, {10, 10, 0x2800, 0x2800},
                            {100, 127, 0x2800, 0x2800}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4371);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4371, 0xA9, defaultHandler(0xA9)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4371_BIN), {.title = 4371});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0000] == 1; }, 60), 0) << "the program did not finish";
        int framesAfter = 0;
        ASSERT_GE(machine.runFramesUntil([&] { return ++framesAfter > 2; }, 2), 0);

        const test::Picture picture = test::exportPicture(sys, 1);
        ASSERT_GT(picture.width, 0);
        for (const Point& p : points)
            EXPECT_EQ(picture.at(p.x, p.y), test::toRgb(run.stub ? p.stub : p.title)) << "at " << p.x << ", " << p.y;
        const std::string png = test::writePicturePng(picture, std::string("titles_4371_") + (run.stub ? "stub" : "title"));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(picture);
        EXPECT_EQ(hash, run.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

}  // namespace family4371_tests
}  // namespace KMRD::testing
