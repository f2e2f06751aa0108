// tilecard.s on the real CPU and picture unit: scenes of the plain tile renderers (modes 0, 1 with a
// window and colour maths, 3 with an 8-bpp layer, 5 hi-res), the mosaic sweep and the offset-per-tile
// modes 2, 4 and 6 (fixed and per-frame offset tables). Every pixel of the exported frame is worked
// out here from the program's tiles, map and colours, then the golden hash pins it.
#include <cinttypes>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

uint16_t tileCardColour(int n) {
    return static_cast<uint16_t>(((5 * n) & 31) | ((3 * n + 7) & 31) << 5 | ((11 * n + 3) & 31) << 10);
}

// Tilemap entry of column c, row r: tile 1, palette r & 7, h-flip on odd columns, priority when c & 2.
struct Entry {
    int palette;
    bool flipH;
    bool priority;
};
Entry mapEntry(int c, int r) { return {r & 7, (c & 1) != 0, (c & 2) != 0}; }

struct Layer {
    int index;         // 0-3
    int bpp;           // 2, 4, 8
    int tileWidth;     // 8 or 16 (output positions of one tile)
    int scroll;        // in output positions
    int paletteBase;   // first colour of the layer's palettes
};

struct LayerPixel {
    int value;
    int colourIndex;
    bool priority;
};

// Pixel value of the program's tiles at column tx (0-15) of a tile 8 or 16 wide.
int tileValue(int bpp, int tx) {
    if (bpp == 8) return 0xF8 + tx;
    if (bpp == 4) return tx < 8 ? tx : 15 - (tx - 8);
    return tx < 8 ? tx & 3 : 0; // 2 bpp tile 2 is empty
}

LayerPixel layerPixel(const Layer& layer, int x, int line) {
    const int y = line + 1; // vertical scroll 0 shows layer line + 1
    const int xs = x + layer.scroll;
    const int c = (xs / layer.tileWidth) & 31, r = (y / 8) & 31;
    const Entry e = mapEntry(c, r);
    int tx = xs % layer.tileWidth;
    if (e.flipH) tx = layer.tileWidth - 1 - tx;
    const int v = tileValue(layer.bpp, tx);
    const int index = layer.bpp == 8 ? v : layer.paletteBase + e.palette * (1 << layer.bpp) + v;
    return {v, index, e.priority};
}

// The front pixel of the layers ranked by (layer, priority) pairs, front first; -1 when none.
struct Rank {
    int layer;
    bool priority;
};
int frontColour(const std::vector<Layer>& layers, const std::vector<Rank>& ranks, int x, int line, int* frontLayer = nullptr) {
    for (const Rank& rank : ranks) {
        for (const Layer& layer : layers) {
            if (layer.index != rank.layer) continue;
            const LayerPixel p = layerPixel(layer, x, line);
            if (p.value != 0 && p.priority == rank.priority) {
                if (frontLayer) *frontLayer = layer.index;
                return tileCardColour(p.colourIndex);
            }
        }
    }
    return -1;
}

uint16_t average(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>((((a & 31) + (b & 31)) / 2) | ((((a >> 5) & 31) + ((b >> 5) & 31)) / 2) << 5 |
                                 ((((a >> 10) & 31) + ((b >> 10) & 31)) / 2) << 10);
}

struct TileScene {
    const char* name;
    int number;
    int scale;
    uint64_t golden;
    uint32_t (*expected)(int x, int line);
};

const std::vector<Rank> kTwoLayerRanks = {{0, true}, {1, true}, {0, false}, {1, false}};

uint32_t expectedMode0(int x, int line) {
    const std::vector<Layer> layers = {{0, 2, 8, 0, 0}, {1, 2, 8, 1, 32}, {2, 2, 8, 2, 64}, {3, 2, 8, 3, 96}};
    const std::vector<Rank> ranks = {{0, true}, {1, true}, {0, false}, {1, false},
                                     {2, true}, {3, true}, {2, false}, {3, false}};
    const int c = frontColour(layers, ranks, x, line);
    return toRgb(c < 0 ? tileCardColour(0) : uint16_t(c));
}

uint32_t expectedMode1(int x, int line) {
    std::vector<Layer> main = {{0, 4, 8, 0, 0}, {1, 4, 8, 4, 0}};
    if (x >= 64 && x <= 127) main.erase(main.begin()); // window 1 hides BG1
    int front = -1;
    const int c = frontColour(main, kTwoLayerRanks, x, line, &front);
    if (c < 0) return toRgb(tileCardColour(0));
    if (front != 0) return toRgb(uint16_t(c));
    // BG1 takes part: averaged with the sub screen's BG3, or the fixed colour 0 added unhalved.
    const LayerPixel sub = layerPixel({2, 2, 8, 0, 0}, x, line);
    return toRgb(sub.value ? average(uint16_t(c), tileCardColour(sub.colourIndex)) : uint16_t(c));
}

uint32_t expectedMode3(int x, int line) {
    const std::vector<Layer> layers = {{0, 8, 8, 1, 0}, {1, 4, 8, 0, 0}};
    const int c = frontColour(layers, kTwoLayerRanks, x, line);
    return toRgb(c < 0 ? tileCardColour(0) : uint16_t(c));
}

uint32_t expectedMode5(int x, int line) {
    const std::vector<Layer> layers = {{0, 4, 16, 0, 0}, {1, 2, 16, 10, 0}};
    const int c = frontColour(layers, kTwoLayerRanks, x, line);
    return toRgb(c < 0 ? tileCardColour(0) : uint16_t(c));
}

// TileScene 5, mode 2: BG1 (scroll 0) takes per-column offsets from BG3's map (BG3 scroll 0, stored
// vertical 1, so rows 0 and 1). Column 0 keeps the layer's own scroll; column k >= 1 reads entry
// c = k - 1 (the column-from-x form of the default titles).
uint32_t expectedMode2(int x, int line) {
    const int k = x / 8;
    int tileColumn = k, y = line + 1;
    if (k >= 1) {
        const int c = k - 1;
        const int horizontal = c % 3 == 0 ? 0x2008 : 0, vertical = 0x2000 | (3 * c & 0x3FF);
        if (horizontal & 0x2000) tileColumn = (8 * k + (horizontal & 0x3F8)) / 8;
        if (vertical & 0x2000) y = line + (vertical & 0x3FF) + 1;
    }
    const Entry e = mapEntry(tileColumn & 31, (y / 8) & 31);
    const int value = e.flipH ? 7 - x % 8 : x % 8;
    return toRgb(tileCardColour(value ? e.palette * 16 + value : 0));
}

// TileScene 6, mode 4: the offset entries of scene 5 are in BG3's map, but neither the 8-bpp BG1 nor
// the 2-bpp BG2 takes offsets.
uint32_t expectedMode4(int x, int line) {
    const std::vector<Layer> layers = {{0, 8, 8, 4, 0}, {1, 2, 8, 0, 0}};
    const int c = frontColour(layers, kTwoLayerRanks, x, line);
    return toRgb(c < 0 ? tileCardColour(0) : uint16_t(c));
}

const TileScene kScenes[] = {
    {"console_picture_tilecard_mode0", 0, 1, 0xcf50667e09081a5ull, expectedMode0},
    {"console_picture_tilecard_mode1", 1, 1, 0xcd780664f5206b95ull, expectedMode1},
    {"console_picture_tilecard_mode3", 2, 1, 0xcd5c5c8c311e5b25ull, expectedMode3},
    {"console_picture_tilecard_mode5", 3, 2, 0x62003d056811f065ull, expectedMode5},
    {"console_picture_tilecard_mode2_offsets", 5, 1, 0xdb8ce1d26f074ed5ull, expectedMode2},
    {"console_picture_tilecard_mode4_offsets", 6, 1, 0x438014dae78f50a5ull, expectedMode4},
};

TEST(ConsolePictures, TileCardScenes) {
    for (const TileScene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        TestConsole console;
        ASSERT_TRUE(console.loadFile(PROGRAM_TILECARD_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
        System& sys = console.system();
        sys.runFrame(); // uploads, then waits for the scene number
        sys.workRam[0x10] = static_cast<uint8_t>(scene.number);
        sys.workRam[0x11] = 0xA5;
        for (int frame = 0; frame < 3; ++frame) sys.runFrame();

        const Picture picture = exportPicture(sys, scene.scale);
        ASSERT_EQ(picture.height, 224);
        int wrong = 0;
        for (int y = 0; y < picture.height && wrong < 5; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t expected = scene.expected(x, y);
                if (picture.at(x, y) != expected) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << picture.at(x, y)
                                  << " instead of " << expected;
                    if (++wrong == 5) break;
                }
            }
        const std::string png = writePicturePng(picture, scene.name);
        EXPECT_FALSE(png.empty());
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, scene.golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

// Scene 4 with BG1 mosaic sizes 1 to 16: screen-aligned blocks of M x M pixels, each showing the
// layer pixel of its first column and its first line (counted from the top of the frame).
TEST(ConsolePictures, TileCardMosaicSweep) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_TILECARD_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    sys.runFrame();
    sys.workRam[0x10] = 4;
    sys.workRam[0x11] = 0xA5;
    const Layer bg1{0, 4, 8, 3, 0};
    for (int size = 1; size <= 16; ++size) {
        SCOPED_TRACE("mosaic " + std::to_string(size));
        sys.workRam[0x12] = static_cast<uint8_t>((size - 1) << 4 | 1);
        for (int frame = 0; frame < 3; ++frame) sys.runFrame();
        const Picture picture = exportPicture(sys, 1);
        int wrong = 0;
        for (int y = 0; y < picture.height && wrong < 5; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const LayerPixel p = layerPixel(bg1, x - x % size, y - y % size);
                const uint32_t expected = toRgb(tileCardColour(p.value ? p.colourIndex : 0));
                if (picture.at(x, y) != expected) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << picture.at(x, y)
                                  << " instead of " << expected;
                    if (++wrong == 5) break;
                }
            }
        if (size != 3 && size != 15) continue;
        const std::string name = "console_picture_tilecard_mosaic" + std::to_string(size);
        const std::string png = writePicturePng(picture, name);
        EXPECT_FALSE(png.empty());
        const uint64_t golden = size == 3 ? 0x5d469f1ffe090dull : 0xc12777c007de0885ull;
        const uint64_t hash = pictureHash(picture);
        EXPECT_EQ(hash, golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

// Scenes 7 and 8: the offset entries the program writes for frame number n (BG3's map rows 0 and 1).
uint16_t changingHorizontal(int c, int n) { return (c + n) & 4 ? 0 : static_cast<uint16_t>(0x2000 | 24 * ((c + n) & 3)); }
uint16_t changingVertical(int c, int n) { return (c & 7) == 7 ? 0 : static_cast<uint16_t>(0x2000 | ((2 * c + n) & 0xFF)); }

uint32_t tileColour(int value, const Entry& e, int paletteSize) {
    return toRgb(tileCardColour(value ? e.palette * paletteSize + value : 0));
}

// Scene 7, mode 6 at 512 output positions X: BG1 has 16-wide tiles and scroll H = 19. Screen column
// x = X / 2 lies in tile column k = (x + (H & 7)) / 8; column 0 keeps the layer's scroll, column k >= 1
// takes entry k (the last, cut column 32 entry 31), whose horizontal value replaces H & ~7. Every
// layer position counts twice in the 512-wide line, the fine scroll and the offset included. The
// span ends at output 2 x 255 (the odd end belongs to a few titles only), so X 511 keeps the backdrop.
uint32_t expectedMode6Changing(int X, int line, int n) {
    constexpr int h = 19;
    if (X == 511) return toRgb(tileCardColour(0));
    const int k = (X / 2 + (h & 7)) / 8;
    int coarse = h & ~7, y = line + 1;
    if (k >= 1) {
        const int c = k == 32 ? 31 : k;
        const uint16_t horizontal = changingHorizontal(c, n), vertical = changingVertical(c, n);
        if (horizontal & 0x2000) coarse = horizontal & 0x3F8;
        if (vertical & 0x2000) y = line + (vertical & 0x3FF) + 1;
    }
    const int xs = (X + 2 * (h & 7) + 2 * coarse) & 511;
    const Entry e = mapEntry((xs >> 4) & 31, (y >> 3) & 31);
    return tileColour(tileValue(4, e.flipH ? 15 - (xs & 15) : xs & 15), e, 16);
}

// Scene 8, mode 2 with scroll 0 and the same entries: column k >= 1 reads entry k - 1 (the
// column-from-x form of the default titles), column 0 keeps the scroll.
uint32_t expectedMode2Changing(int x, int line, int n) {
    const int k = x / 8;
    int tileColumn = k, y = line + 1;
    if (k >= 1) {
        const uint16_t horizontal = changingHorizontal(k - 1, n), vertical = changingVertical(k - 1, n);
        if (horizontal & 0x2000) tileColumn = (8 * k + (horizontal & 0x3F8)) / 8;
        if (vertical & 0x2000) y = line + (vertical & 0x3FF) + 1;
    }
    const Entry e = mapEntry(tileColumn & 31, (y / 8) & 31);
    return tileColour(e.flipH ? 7 - x % 8 : x % 8, e, 16);
}

// Scenes 7 and 8 rewrite BG3's offset table at every vertical blank: three successive frames each
// match the entries of their own frame number (read back from the program's counter).
// Worked out by hand for frame 4.
struct HandPixel {
    int scene, n, x, line, colourIndex;
    const char* why;
};
constexpr HandPixel kHandPixels[] = {
    {7, 4, 40, 0, 25,
     "mode 6, X 40: column (20 + 3) / 8 = 2 takes entry 2: no horizontal bit (coarse scroll 16 stays), "
     "vertical 8 -> y 9 (row 1, palette 1); layer position 40 + 6 + 32 = 78: tile column 4, pixel 14, value 9"},
    {7, 4, 100, 10, 61,
     "mode 6, X 100: column 6 takes entry 6: horizontal 48, vertical 16 -> y 27 (palette 3); position "
     "100 + 6 + 96 = 202: tile column 12, pixel 10, value 13"},
    {8, 4, 20, 0, 4,
     "mode 2, x 20: column 2 takes entry 1: no horizontal bit, vertical 6 -> y 7 (palette 0), value 4"},
};

TEST(ConsolePictures, TileCardChangingOffsets) {
    struct Scene {
        const char* name;
        int number;
        int scale;
        uint32_t (*expected)(int x, int line, int n);
        uint64_t golden; // of the first checked frame
    };
    const Scene scenes[] = {
        {"console_picture_tilecard_mode6_offsets", 7, 2, expectedMode6Changing, 0x76d19750081c3f45ull},
        {"console_picture_tilecard_mode2_changing_offsets", 8, 1, expectedMode2Changing, 0xe596c31f92070865ull},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        TestConsole console;
        ASSERT_TRUE(console.loadFile(PROGRAM_TILECARD_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
        System& sys = console.system();
        sys.runFrame();
        sys.workRam[0x10] = static_cast<uint8_t>(scene.number);
        sys.workRam[0x11] = 0xA5;
        sys.workRam[0x13] = 0;
        for (int frame = 0; frame < 3; ++frame) sys.runFrame();
        uint64_t previousHash = 0;
        int handChecked = 0;
        for (int step = 0; step < 3; ++step) {
            sys.runFrame();
            const int n = sys.workRam[0x13];
            SCOPED_TRACE("frame number " + std::to_string(n));
            const Picture picture = exportPicture(sys, scene.scale);
            ASSERT_EQ(picture.width, 256 * scene.scale);
            int wrong = 0;
            for (int y = 0; y < picture.height && wrong < 5; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const uint32_t expected = scene.expected(x, y, n);
                    if (picture.at(x, y) != expected) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << picture.at(x, y)
                                      << " instead of " << expected;
                        if (++wrong == 5) break;
                    }
                }
            const uint64_t hash = pictureHash(picture);
            EXPECT_NE(hash, previousHash) << "the picture did not change with the table";
            previousHash = hash;
            const std::string png = writePicturePng(picture, std::string(scene.name) + "_" + std::to_string(step));
            EXPECT_FALSE(png.empty());
            if (step == 0) {
                EXPECT_EQ(hash, scene.golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
            }
            for (const HandPixel& p : kHandPixels) {
                if (p.scene != scene.number || p.n != n) continue;
                EXPECT_EQ(picture.at(p.x, p.line), toRgb(tileCardColour(p.colourIndex))) << p.why;
                ++handChecked;
            }
        }
        EXPECT_GT(handChecked, 0) << "no frame with the worked-out frame number";
    }
}

} // namespace
} // namespace KMRD::test
