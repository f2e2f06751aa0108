// The picture unit's services to the per-title code: the colour dimming of titles 4351 and 4352 on
// every path that stores a colour, the sprite spans of the OAM port, and the accessors of
// PictureUnitAccess.h. The machine is picture_services.s loaded as a title (TitleRig); the pokes go
// through the bus, so the ports and DMA are the console's own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/ProgramFolder.h"
#include "emulator/ppu/CgramHooks.h"
#include "emulator/ppu/Dma.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/titles/ColourRamDimming.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD {
namespace {

using testing::TitleRig;
using titles::kAnyColour;
using titles::kDimPatternReference;

// Palette 6 (colours 96-111) as picture_services.s sends it; 100 is red 31, green 20, blue 7.
constexpr std::array<uint16_t, 16> kPalette6 = {0x7FFF, 0x7FFF, 0x0421, 0xFFFF, 0x1E9F, 0x0001, 0x001F, 0x03E0,
                                                0x7C00, 0x0842, 0x14A5, 0x2D6B, 0x5294, 0x6F7B, 0x0C63, 0x4210};
// The same halved by hand, channel by channel with the remainder dropped (colour 96 is never dimmed):
// 31 -> 15, 1 -> 0, bit 15 dropped from the raw copy, (31, 20, 7) -> (15, 10, 3) = $0D4F.
constexpr std::array<uint16_t, 16> kPalette6Halved = {0x7FFF, 0x3DEF, 0x0000, 0x3DEF, 0x0D4F, 0x0000, 0x000F, 0x01E0,
                                                      0x3C00, 0x0421, 0x0842, 0x14A5, 0x294A, 0x35AD, 0x0421, 0x2108};

// Each channel halved, the remainder dropped: the reference for colours halved more than once.
uint16_t halve(uint16_t c) {
    const int red = (c & 31) / 2, green = ((c >> 5) & 31) / 2, blue = ((c >> 10) & 31) / 2;
    return uint16_t(red | green << 5 | blue << 10);
}

// Colours 16-111 of a recognised upload: the reference, its wildcard entries given other values, and
// palette 6.
std::vector<uint16_t> recognisedUpload() {
    std::vector<uint16_t> colours(kDimPatternReference.begin(), kDimPatternReference.end());
    for (size_t i = 0; i < colours.size(); i += 16) colours[i] = uint16_t(0x0BAD + i);
    colours.insert(colours.end(), kPalette6.begin(), kPalette6.end());
    return colours;
}

TitleRig loadRig(uint16_t title) {
    return TitleRig(zund::besideProgram(PICTURE_SERVICES_BIN), {.titleNumber = title});
}

// Colours from `index` on, by one general DMA on channel 0 from work RAM $7E:2000.
void dmaColours(TitleRig& rig, uint8_t index, std::span<const uint16_t> colours) {
    std::vector<uint8_t> bytes;
    for (uint16_t c : colours) bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8)});
    rig.pokeWorkRam(0x2000, bytes);
    const uint16_t count = uint16_t(bytes.size());
    const std::pair<uint16_t, uint8_t> writes[] = {
        {0x2121, index}, {0x4300, 0x00}, {0x4301, 0x22}, {0x4302, 0x00}, {0x4303, 0x20}, {0x4304, 0x7E},
        {0x4305, uint8_t(count)}, {0x4306, uint8_t(count >> 8)}, {0x420B, 0x01}};
    for (auto [address, value] : writes) rig.writeRegister(address, value);
}

// The three copies of colour RAM and the port's byte address.
struct ColourRam {
    std::array<uint16_t, 257> raw, math, noMath;
    uint16_t address;
    bool operator==(const ColourRam&) const = default;
};

ColourRam colourRam(TitleRig& rig) {
    const KPPU& k = rig.system().ppu;
    ColourRam c;
    std::copy(std::begin(k.aCgram), std::end(k.aCgram), c.raw.begin());
    std::copy(std::begin(k.aCgramMath), std::end(k.aCgramMath), c.math.begin());
    std::copy(std::begin(k.aCgramNoMath), std::end(k.aCgramNoMath), c.noMath.begin());
    c.address = k.nCgramAddr;
    return c;
}

// Colours 96-111 in all three copies.
void expectPalette6(TitleRig& rig, const std::array<uint16_t, 16>& expected) {
    const KPPU& k = rig.system().ppu;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(k.aCgram[96 + i], expected[i]) << "raw colour " << 96 + i;
        EXPECT_EQ(k.aCgramMath[96 + i], expected[i] & 0x7FFF) << "maths colour " << 96 + i;
        EXPECT_EQ(k.aCgramNoMath[96 + i], expected[i] | 0x8000) << "no-maths colour " << 96 + i;
    }
}

TEST(PictureServices, DimmingFollowsTheUploadsOfTitle4351) {
    TitleRig rig = loadRig(4351);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    std::array<uint16_t, 16> quartered = kPalette6Halved;
    for (int i = 1; i < 15; ++i) quartered[i] = halve(kPalette6Halved[i]);
    quartered[15] = kPalette6Halved[15];
    const uint16_t reference17 = kDimPatternReference[1];
    ASSERT_EQ(kDimPatternReference[0], kAnyColour) << "colour 16 is a wildcard";
    ASSERT_NE(reference17, kAnyColour) << "colour 17 is not";

    struct Row {
        const char* what;
        uint8_t index;                  // where the port upload starts
        std::vector<uint16_t> colours;  // sent through $2122 after `before`
        std::vector<std::pair<uint8_t, uint16_t>> before;
        std::array<uint16_t, 16> expected;
    };
    const std::vector<uint16_t> palette6(kPalette6.begin(), kPalette6.end());
    const Row rows[] = {
        {"the recognised palettes and palette 6 from colour 16: 97-111 halved once", 16, recognisedUpload(), {},
         kPalette6Halved},
        {"only colour 111 again: 97-110 halved a second time, 111 once", 111, {kPalette6[15]}, {}, quartered},
        {"an upload ending at colour 110: nothing halved", 96, {palette6.begin(), palette6.end() - 1}, {},
         [] {
             std::array<uint16_t, 16> e = kPalette6;
             e[15] = kPalette6Halved[15];
             return e;
         }()},
        {"colour 17 off the reference: nothing halved", 96, palette6, {{17, uint16_t(reference17 ^ 1)}}, kPalette6},
        {"colour 17 back, wildcard colour 16 changed: halved", 96, palette6, {{17, reference17}, {16, 0x5555}},
         kPalette6Halved},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (auto [index, colour] : row.before) rig.pokeCgram(index, std::span(&colour, 1));
        rig.pokeCgram(row.index, row.colours);
        expectPalette6(rig, row.expected);
    }
    EXPECT_EQ(rig.cgram(16), 0x5555) << "the compared colours are never changed";
}

int g_dimCalls = 0;
void countingDim(KPPU&) { ++g_dimCalls; }

TEST(PictureServices, OtherTitlesNeverReachTheDimming) {
    TitleRig rig = loadRig(4000);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    ASSERT_EQ(dimCgramOnPattern, &titles::dimCgramOnPattern) << "the load installs the routine for every title";
    g_dimCalls = 0;
    dimCgramOnPattern = countingDim;
    const std::vector<uint16_t> upload = recognisedUpload();
    rig.pokeCgram(16, upload);
    expectPalette6(rig, kPalette6);
    dmaColours(rig, 16, upload);
    expectPalette6(rig, kPalette6);
    dimCgramOnPattern = titles::dimCgramOnPattern;
    EXPECT_EQ(g_dimCalls, 0);
}

// The DMA's block store must leave colour RAM exactly as the data port and the byte-by-byte DMA loop
// do, first with one upload of the recognised palettes, then with a second one of colour 111 only.
TEST(PictureServices, DmaStoresAsThePortDoes) {
    TitleRig rig = loadRig(4351);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    const std::vector<uint16_t> blank(256, 0);
    const std::vector<uint16_t> upload = recognisedUpload();
    const std::vector<uint16_t> last = {kPalette6[15]};
    enum class Path { Port, DmaBlock, DmaLoop };
    std::vector<ColourRam> results;
    for (Path path : {Path::Port, Path::DmaBlock, Path::DmaLoop}) {
        rig.pokeCgram(0, blank);
        dma::g_forceGeneralLoop = path == Path::DmaLoop;
        for (const std::vector<uint16_t>* colours : {&upload, &last}) {
            const uint8_t index = colours == &upload ? 16 : 111;
            if (path == Path::Port) rig.pokeCgram(index, *colours);
            else dmaColours(rig, index, *colours);
            results.push_back(colourRam(rig));
        }
        dma::g_forceGeneralLoop = false;
    }
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0].raw[100], 0x0D4F) << "halved";
    EXPECT_EQ(results[1].raw[100], halve(0x0D4F)) << "halved twice";
    for (size_t i = 2; i < results.size(); ++i) {
        SCOPED_TRACE(i < 4 ? "the block path" : "the byte-by-byte loop");
        EXPECT_TRUE(results[i] == results[i % 2]) << "upload " << i % 2 + 1;
    }
}

// The OAM data port re-decodes a sprite and clips its row through titleClipSpriteRow: one 16-pixel
// sprite (two columns) moved from place to place through $2102-$2104 on the bus.
TEST(PictureServices, SpriteSpansThroughTheOamPort) {
    TitleRig rig = loadRig(4351);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    struct Row {
        int x;
        int visible;
        int right;
    };
    const Row rows[] = {
        {-8, 1, 8},
        {-16, 0, 8},  // not on screen: nothing but the count is written
        {248, 2, 264},
        {249, 1, 265},  // the right end past 256 counts from 257
        {0, 2, 16},
    };
    rig.writeRegister(0x2101, 0x00);  // sizes 8 and 16
    const KPPU::SpriteRecord& sprite = rig.system().ppu.sprites.aSprite[0];
    for (const Row& row : rows) {
        SCOPED_TRACE("x = " + std::to_string(row.x));
        // The high table first (x bit 8, large), then x and y: the port's own order of decoding.
        rig.writeRegister(0x2102, 0x00);
        rig.writeRegister(0x2103, 0x01);
        rig.writeRegister(0x2104, uint8_t(((row.x >> 8) & 1) | 2));
        rig.writeRegister(0x2104, 0x00);
        rig.writeRegister(0x2102, 0x00);
        rig.writeRegister(0x2103, 0x00);
        rig.writeRegister(0x2104, uint8_t(row.x));
        rig.writeRegister(0x2104, 100);
        EXPECT_EQ(sprite.nX, row.x);
        EXPECT_EQ(sprite.nWidth, 16);
        EXPECT_EQ(sprite.nVisibleColumns, row.visible);
        EXPECT_EQ(uint16_t(sprite.nRight), row.right);
    }
}

// picture_services.s sends the recognised palettes and palette 6 by DMA and fills the screen with
// colour 100. Worked by hand with the export's channel scale (v x 255 x 15 x 2 + 465) / 930:
// title 4351 shows (15, 10, 3) = (123, 82, 25), title 4000 the colour as sent, (31, 20, 7) =
// (255, 165, 58).
TEST(PictureServices, Dim4351ByDma) {
    struct Row {
        uint16_t title;
        uint32_t pixel;
        uint64_t hash;
    };
    const Row rows[] = {
        {4351, test::rgb(123, 82, 25), 0x50b73e69a75ee325ull},  // looked at: a flat brown field
        {4000, test::rgb(255, 165, 58), 0x3138017935b46325ull}, // looked at: a flat orange field
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("title " + std::to_string(row.title));
        TitleRig rig = loadRig(row.title);
        ASSERT_TRUE(rig.loaded()) << rig.error();
        rig.runFrames(2);
        EXPECT_EQ(test::toRgb(rig.cgram(100)), row.pixel);
        const test::Picture picture = test::exportPicture(rig.system(), 1);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.at(x, y) != row.pixel && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.at(x, y);
        EXPECT_EQ(wrong, 0);
        const std::string png = test::writePicturePng(picture, "titles_dim_" + std::to_string(row.title));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(picture);
        EXPECT_EQ(hash, row.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

// The tilemap screens of each BG as $2107-$210A place them, the arguments clamped to 0-3. BG2 sits at
// base 31 with two screens side by side: its right-hand screen wraps round to the start of video RAM.
TEST(PictureServices, ScreenPointersStayInsideVideoRam) {
    TitleRig rig = loadRig(4000);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    rig.writeRegister(0x2107, 0x00);  // BG1: one screen at 0
    rig.writeRegister(0x2108, 0x7D);  // BG2: base 31 ($F800), 64 x 32
    rig.writeRegister(0x2109, 0x0A);  // BG3: base 2 ($1000), 32 x 64
    rig.writeRegister(0x210A, 0x0B);  // BG4: base 2, 64 x 64
    struct Row {
        int bg, quadrant;
        uint32_t byteOffset;
    };
    const Row rows[] = {
        {1, 0, 0xF800}, {1, 1, 0x0000}, {1, 2, 0xF800}, {1, 3, 0x0000}, {2, 0, 0x1000}, {2, 1, 0x1000},
        {2, 2, 0x1800}, {2, 3, 0x1800}, {3, 1, 0x1800}, {3, 2, 0x2000}, {3, 3, 0x2800}, {0, 3, 0x0000},
        {9, -3, 0x1000},  // BG4, top left
        {-1, 7, 0x0000},  // BG1, bottom right
    };
    const KPPU& k = rig.system().ppu;
    for (const Row& row : rows) {
        const auto* screen = reinterpret_cast<const uint8_t*>(titles::bgScreenPointers(k, row.bg, row.quadrant));
        EXPECT_EQ(screen - k.pVram, ptrdiff_t(row.byteOffset)) << "bg " << row.bg << " quadrant " << row.quadrant;
        EXPECT_LE(screen + 2048, k.pVram + 0x10000);
    }
    const uint16_t word = 0xA200;
    rig.pokeVram(0x7C00 + 33, std::span(&word, 1));  // BG2's first screen, row 1, column 1
    EXPECT_EQ(titles::bgScreenPointers(k, 1, 0)[33], 0xA200);
}

// The values last written, as one game's interrupt handler compares them: register bytes as written,
// BG1's scrolls masked, BG2's vertical scroll as its two writes formed it.
TEST(PictureServices, LastRegisterValuesAreTheWrittenOnes) {
    TitleRig rig = loadRig(4000);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    const std::pair<uint16_t, uint8_t> writes[] = {
        {0x2100, 0x8F}, {0x2105, 0x09}, {0x2106, 0x31}, {0x2109, 0x7D}, {0x210D, 0x34}, {0x210D, 0x12},
        {0x210E, 0x07}, {0x210E, 0x00}, {0x2110, 0xBF}, {0x2110, 0x00}, {0x2123, 0x33}, {0x2124, 0x33},
        {0x2125, 0x23}, {0x212A, 0x55}, {0x212B, 0x55}, {0x212C, 0x17}, {0x212D, 0x04}, {0x212E, 0x1F},
        {0x212F, 0x1F}, {0x2130, 0x82}, {0x2131, 0x20}, {0x2132, 0xFF}};
    for (auto [address, value] : writes) rig.writeRegister(address, value);
    const titles::LastRegisterValues v = titles::lastRegisterValues(rig.system());
    EXPECT_EQ(v.bgMode, 1);
    EXPECT_EQ(v.bg1ScrollX, 0x034);  // $1234 through the 512-pixel mask of 8-pixel tiles
    EXPECT_EQ(v.bg1ScrollY, 7);
    EXPECT_EQ(v.bg2ScrollY, 191);
    EXPECT_EQ(v.bg3MapBase, 0xF800);
    EXPECT_TRUE(v.forcedBlank);
    EXPECT_EQ(v.mainLayers, 0x17);
    EXPECT_EQ(v.subLayers, 0x04);
    EXPECT_EQ(v.mainWindowLayers, 0x1F);
    EXPECT_EQ(v.subWindowLayers, 0x1F);
    EXPECT_EQ(v.windowSelect[0], 0x33);
    EXPECT_EQ(v.windowSelect[1], 0x33);
    EXPECT_EQ(v.windowSelect[2], 0x23);
    EXPECT_EQ(v.windowLogic[0], 0x55);
    EXPECT_EQ(v.windowLogic[1], 0x55);
    EXPECT_EQ(v.colourMathSelect, 0x82);
    EXPECT_EQ(v.colourMathLayers, 0x20);
    EXPECT_EQ(v.fixedColour, 0x7FFF);
    EXPECT_EQ(v.mosaicSize, 4);
    rig.writeRegister(0x2100, 0x0F);
    EXPECT_FALSE(titles::lastRegisterValues(rig.system()).forcedBlank);
}

// Colour and video RAM written through the accessors: the derived copies, the backdrop and the port
// addresses follow, as after the same register writes.
TEST(PictureServices, AccessorWritesGoThroughThePorts) {
    TitleRig rig = loadRig(4000);
    ASSERT_TRUE(rig.loaded()) << rig.error();
    KPPU& k = rig.system().ppu;
    titles::setColourAddress(k, 255);
    titles::writeColourThroughPort(k, 0x801F);  // colour 255, then the address wraps
    const uint8_t block[] = {0xE0, 0x03, 0x00, 0x7C};
    titles::writeColourBlock(k, block);  // colours 0 and 1
    EXPECT_EQ(titles::rawColour(k, 255), 0x801F);
    EXPECT_EQ(k.aCgramMath[255], 0x001F);
    EXPECT_EQ(k.aCgramNoMath[255], 0x801F);
    EXPECT_EQ(titles::rawColour(k, 0), 0x03E0);
    EXPECT_EQ(k.aCgramNoMath[1], 0xFC00);
    EXPECT_EQ(k.nBackdrop & 0x7FFF, 0x03E0) << "the backdrop follows colour 0";
    EXPECT_EQ(k.nCgramAddr, 4);
    EXPECT_EQ(titles::rawColour(k, 999), k.aCgram[256]);

    rig.writeRegister(0x2115, 0x03);  // a step of 128 words before the low byte
    titles::setVramPortMode(k, 0x80);
    titles::setVramAddress(k, 0x7FFF);
    titles::writeVramWordThroughPort(k, 0x1234);
    titles::writeVramWordThroughPort(k, 0xABCD);  // wraps to word 0
    EXPECT_EQ(titles::vramWord(k, 0x7FFF), 0x1234);
    EXPECT_EQ(titles::vramWord(k, 0x0000), 0xABCD);
    EXPECT_EQ(titles::vramWord(k, 0xFFFF), 0x1234) << "word addresses wrap at 32 K";
}

}  // namespace
}  // namespace KMRD
