// Line-range renderers 4 and 5 and the fast band members: whole frames against renderer 1 on the
// same states and mid-frame writes, the band mechanics worked out by hand, and any counters under
// the sanitizers.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {
namespace {

// Lines of a frame drawn and compared in these tests.
constexpr int kLines = 224;

// True for the two line-range renderers that draw bands; the line twin swaps these for renderer 1.
bool isBandRenderer(KPPU::RenderLinesFn f) { return f == KPPU::renderLines4 || f == KPPU::renderLines5; }

// Two picture units fed the same writes: `band` keeps the renderer the decoders choose, `line` has
// renderers 4 and 5 replaced by renderer 1 after every write.
struct Twin {
    // Each unit starts from its own powered-on state; uses counts, by renderer id 0-5, the batches
    // the band twin drew.
    std::unique_ptr<PpuOwner> band = makePoweredOn(), line = makePoweredOn();
    int uses[6] = {};

    // Applies f to both twins, then puts renderer 1 back on the line twin, since any call may make
    // the decoders pick renderer 4 or 5 again.
    void each(const std::function<void(KPPU&)>& f) {
        f(band->ppu);
        f(line->ppu);
        if (isBandRenderer(line->ppu.pRenderLines)) line->ppu.pRenderLines = KPPU::renderLines1;
    }
    void write(int reg, uint32_t value) {
        // The renderer id is read before the write: when the write first flushes pending lines,
        // nRenderedLine moves and that batch is credited to the renderer that drew it.
        const int before = band->ppu.nRenderedLine, id = band->ppu.nRenderLinesId;
        each([&](KPPU& k) { writeRegister(k, reg, value); });
        if (band->ppu.nRenderedLine != before) ++uses[id];
    }
    void renderTo(int target) {
        // The final batch counts only when lines remain below the target; renderPending does the
        // drawing on both twins.
        const int id = band->ppu.nRenderLinesId;
        if (band->ppu.nRenderedLine != target) ++uses[id];
        each([&](KPPU& k) {
            k.nTargetLine = static_cast<int16_t>(target);
            KPPU::renderPending(k);
        });
    }
};

void randomOam(Twin& t, std::mt19937& rng) {
    // 544 bytes fill the whole OAM, 128 four-byte entries and the bytes after them; the second
    // byte of each entry is kept below 240.
    uint8_t oam[544];
    for (uint8_t& b : oam) b = static_cast<uint8_t>(rng());
    for (int i = 0; i < 128; ++i) oam[4 * i + 1] = static_cast<uint8_t>(rng() % 240);
    // Random values are drawn once, outside each, so both twins get the same object select and
    // OAM.
    const uint32_t objsel = rng() & 0xFF;
    t.each([&](KPPU& k) {
        KPPU::setObjectSelect(k, objsel);
        // The OAM address goes to 0 first so the block write starts at the first entry.
        KPPU::writeOAMAddressLow(k.sprites, 0);
        KPPU::writeOAMAddressHigh(k.sprites, 0);
        KPPU::writeOAMBlock(k, oam, 544);
    });
}

// One register write of the kind a frame makes between lines; modes 0, 1 and 3 only, mosaic 1 and
// direct colour off.
void randomWrite(Twin& t, std::mt19937& rng) {
    const auto byte = [&] { return static_cast<uint32_t>(rng() & 0xFF); };
    static constexpr int kModes[3] = {0, 1, 3};
    // Twelve kinds of write, register numbers being offsets from $2100; value 11 falls to the
    // default display write.
    switch (rng() % 12) {
    // Mode register: the low three bits take only modes 0, 1 and 3, and bits 3-7 stay random.
    case 0: t.write(0x05, kModes[rng() % 3] | (byte() & 0xF8)); break;
    case 1: {
        // Each of the eight write-twice registers gets a low byte and then a high byte of at most
        // 3.
        const int reg = 0x0D + static_cast<int>(rng() % 8);
        t.write(reg, byte());
        t.write(reg, byte() & 3);
        break;
    }
    // Window edges (0x26-0x29), window selects (0x23-0x25), window logic (0x2A-0x2B), screen
    // layers (0x2C-0x2D, five bits) and window masks (0x2E-0x2F).
    case 2: t.write(0x26 + static_cast<int>(rng() % 4), byte()); break;
    case 3: t.write(0x23 + static_cast<int>(rng() % 3), byte()); break;
    case 4: t.write(0x2A + static_cast<int>(rng() % 2), byte()); break;
    case 5: t.write(0x2C + static_cast<int>(rng() % 2), byte() & 0x1F); break;
    case 6: t.write(0x2E + static_cast<int>(rng() % 2), byte()); break;
    // Bit 0 is cleared so direct colour stays off, since the band renderers and renderer 1 differ
    // on it.
    case 7: t.write(0x30, byte() & 0xFE); break;
    case 8: t.write(0x31, byte()); break;
    case 9: t.write(0x32, byte()); break;
    // Map and character base registers.
    case 10: t.write(0x07 + static_cast<int>(rng() % 6), byte()); break;
    // One default write in six blanks the display with 0x80; the others turn it on at brightness
    // 15.
    default: t.write(0x00, rng() % 6 == 0 ? 0x80 : 0x0F); break;
    }
}

void randomStartState(Twin& t, std::mt19937& rng) {
    // randomMemories consumes the generator, so the line twin runs a copy from the same state:
    // both get the same memories, and rng ends where the copy does.
    std::mt19937 copy = rng;
    randomMemories(t.band->ppu, rng);
    randomMemories(t.line->ppu, copy);
    randomOam(t, rng);
    const auto byte = [&] { return static_cast<uint32_t>(rng() & 0xFF); };
    static constexpr int kModes[3] = {0, 1, 3};
    t.write(0x05, kModes[rng() % 3] | (byte() & 0xF8));
    // Only the low nibble is random, so the high nibble stays 0 (mosaic 1).
    t.write(0x06, byte() & 0x0F);
    for (int reg = 0x07; reg <= 0x0C; ++reg) t.write(reg, byte());
    for (int reg = 0x0D; reg <= 0x14; ++reg) {
        t.write(reg, byte());
        t.write(reg, byte() & 3);
    }
    for (int reg = 0x23; reg <= 0x2B; ++reg) t.write(reg, byte());
    t.write(0x2C, byte() & 0x1F);
    t.write(0x2D, byte() & 0x1F);
    t.write(0x2E, byte());
    t.write(0x2F, byte());
    t.write(0x30, byte() & 0xFE);
    t.write(0x31, byte());
    for (int i = 0; i < 3; ++i) t.write(0x32, byte());
    // The display goes on at full brightness last, after every other register is set.
    t.write(0x00, 0x0F);
}

void expectSameFrames(const KPPU& band, const KPPU& line, const std::string& what) {
    // Compares all 224 lines pixel by pixel; the message carries mode, sub-screen need and maths
    // register to point at the state that differs.
    for (int y = 0; y < kLines; ++y) {
        const uint16_t* a = frameLine(band, y, 1);
        const uint16_t* b = frameLine(line, y, 1);
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(a[x], b[x]) << what << ": line " << y << " x " << x << " mode " << int(band.nBgMode) << " sub "
                                  << int(band.bSubScreenNeeded) << " maths " << int(band.nMathReg);
    }
}

TEST(BandVsLineRenderer, RandomFramesWithMidFrameWrites) {
    // Fixed seed, so a failing round replays the same states and writes.
    std::mt19937 rng(4949);
    int uses[6] = {};
    for (int round = 0; round < 150; ++round) {
        Twin t;
        randomStartState(t, rng);
        t.each([](KPPU& k) { KPPU::beginFrame(k); });
        // Two to six split lines in 1-223, sorted so the targets only rise through the frame.
        std::vector<int> splits(2 + rng() % 5);
        for (int& s : splits) s = 1 + static_cast<int>(rng() % (kLines - 1));
        std::sort(splits.begin(), splits.end());
        for (int split : splits) {
            // Raising the target before the writes makes each write draw the lines above the split
            // with the state from before it.
            t.each([&](KPPU& k) { k.nTargetLine = static_cast<int16_t>(split); });
            for (int w = 1 + static_cast<int>(rng() % 3); w > 0; --w) randomWrite(t, rng);
        }
        // Draws whatever remains down to the last line.
        t.renderTo(kLines);
        const std::string what = "round " + std::to_string(round);
        ASSERT_EQ(t.band->ppu.nRenderedLine, kLines) << what;
        // The output pointers must have moved the same distance from the frame start on both
        // twins, so neither drew more or fewer frame lines.
        ASSERT_EQ(t.band->ppu.mainScreen.pOut - t.band->ppu.pCurFrame->pPixels,
                  t.line->ppu.mainScreen.pOut - t.line->ppu.pCurFrame->pPixels)
            << what;
        expectSameFrames(t.band->ppu, t.line->ppu, what);
        // An ASSERT inside expectSameFrames returns only from that helper, so the test stops here
        // on the first differing round.
        if (HasFatalFailure()) return;
        for (int i = 0; i < 6; ++i) uses[i] += t.uses[i];
    }
    // Over 150 rounds the random states must give each band renderer many batches, or the
    // comparison says little about them.
    EXPECT_GT(uses[4], 150) << "renderer 4 draws many of the batches";
    EXPECT_GT(uses[5], 150) << "renderer 5 draws many of the batches";
}

TEST(BandVsLineRenderer, LayersSharedByBothScreens) {
    // Renderer 5 draws a layer shown on both screens once and copies it to the sub lines: layer
    // windows off so the screens can share, maths with and without halving, writes between batches
    // that keep the sharing.
    std::mt19937 rng(4950);
    int uses = 0;
    for (int round = 0; round < 80; ++round) {
        Twin t;
        randomStartState(t, rng);
        // Window masking goes off on both screens, and BG1 is forced onto the main screen (with
        // sprites) and the sub screen, so the two can share it.
        t.write(0x2E, 0);
        t.write(0x2F, 0);
        t.write(0x2C, 0x10 | (rng() & 0x0F) | 0x01);
        t.write(0x2D, (rng() & 0x1F) | 0x01);
        // Direct colour stays off with bit 1 set, as in the other sharing cases; the maths
        // register stays random, so halving comes and goes.
        t.write(0x30, 0x02);
        t.write(0x31, rng() & 0xFF);
        t.each([](KPPU& k) { KPPU::beginFrame(k); });
        std::vector<int> splits(1 + rng() % 4);
        for (int& s : splits) s = 1 + static_cast<int>(rng() % (kLines - 1));
        std::sort(splits.begin(), splits.end());
        for (int split : splits) {
            t.each([&](KPPU& k) { k.nTargetLine = static_cast<int16_t>(split); });
            // Between batches only scroll and maths writes, none of which turns layer windows on,
            // so renderer 5 can keep sharing.
            const int reg = 0x0D + static_cast<int>(rng() % 8);
            t.write(reg, rng() & 0xFF);
            t.write(reg, rng() & 3);
            t.write(0x31, rng() & 0xFF);
        }
        t.renderTo(kLines);
        expectSameFrames(t.band->ppu, t.line->ppu, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
        // Only renderer 5's batches count here, the renderer that shares layers.
        uses += t.uses[5];
    }
    // At least 100 batches over 80 rounds must come from renderer 5.
    EXPECT_GT(uses, 100);
}

// Backdrop-only writes between lines (an HDMA gradient): the band side keeps each line's backdrop
// and draws many lines per call, the line side draws at every write. Among them: writes to other
// colours and registers, VRAM and OAM writes that must see the kept lines drawn first, colour maths
// on the backdrop alone, and screens that share their layers.
TEST(BandVsLineRenderer, BackdropWrittenBetweenLines) {
    std::mt19937 rng(4951);
    // kept counts backdrop writes after which the band twin had not yet drawn that line; renderer5
    // counts that renderer's batches.
    int kept = 0, renderer5 = 0;
    for (int round = 0; round < 90; ++round) {
        Twin t;
        randomStartState(t, rng);
        // One round in three uses the same sharing layout as LayersSharedByBothScreens.
        if (round % 3 == 1) {
            t.write(0x2E, 0);
            t.write(0x2F, 0);
            t.write(0x2C, 0x10 | (rng() & 0x0F) | 0x01);
            t.write(0x2D, (rng() & 0x1F) | 0x01);
            t.write(0x30, 0x02);
        }
        if (round % 3 == 2) t.write(0x31, 0x20 | (rng() & 0xC0)); // maths on the backdrop only
        t.each([](KPPU& k) { KPPU::beginFrame(k); });
        for (int line = 1; line < kLines; ++line) {
            // Each line sets the target to itself before writing, like an HDMA channel that
            // changes the backdrop once per line.
            t.each([&](KPPU& k) { k.nTargetLine = static_cast<int16_t>(line); });
            // Black and coloured lines mixed where only the backdrop takes part in the maths.
            const uint32_t colour = round % 3 == 2 && rng() % 2 ? 0 : rng() & 0x7FFF;
            // Colour index 0, the backdrop, then the colour's low and high bytes; about one line
            // in eight writes the low byte only.
            t.write(0x21, 0);
            t.write(0x22, colour & 0xFF);
            if (rng() % 8) t.write(0x22, colour >> 8);
            // A kept line is one the band twin left for a later call instead of drawing it at the
            // write.
            kept += t.band->ppu.nRenderedLine < line;
            // One line in forty each gets a VRAM word, an OAM byte pair, a non-backdrop colour or
            // one random register write; the band twin must draw its kept lines before these take
            // effect.
            switch (rng() % 40) {
            case 0: {
                const uint16_t word = static_cast<uint16_t>(rng());
                const uint16_t address = static_cast<uint16_t>(rng() & 0x7FFF);
                t.each([&](KPPU& k) { writeVramWords(k, address, &word, 1); });
                break;
            }
            case 1: {
                const uint32_t address = rng() & 0x1FF, value = rng() & 0xFF;
                t.each([&](KPPU& k) {
                    // Nine-bit OAM address in two writes, then two data bytes.
                    KPPU::writeOAMAddressLow(k.sprites, address & 0xFF);
                    KPPU::writeOAMAddressHigh(k.sprites, address >> 8);
                    KPPU::writeOAMData(k, value);
                    KPPU::writeOAMData(k, value ^ 0x5A);
                });
                break;
            }
            case 2:
                // Indices 1-255 change a colour other than the backdrop.
                t.write(0x21, 1 + rng() % 255);
                t.write(0x22, rng() & 0xFF);
                t.write(0x22, rng() & 0x7F);
                break;
            case 3: randomWrite(t, rng); break;
            default: break;
            }
        }
        // Counted before the final renderTo, so only batches drawn while the lines were being
        // written count.
        renderer5 += t.uses[5];
        t.renderTo(kLines);
        const std::string what = "round " + std::to_string(round);
        ASSERT_EQ(t.band->ppu.mainScreen.pOut - t.band->ppu.pCurFrame->pPixels,
                  t.line->ppu.mainScreen.pOut - t.line->ppu.pCurFrame->pPixels)
            << what;
        expectSameFrames(t.band->ppu, t.line->ppu, what);
        if (HasFatalFailure()) return;
    }
    // Of the 90 × 223 = 20070 backdrop writes, more than 9000 must leave their line undrawn.
    EXPECT_GT(kept, 90 * 100) << "most backdrop writes leave their lines to a later call";
    EXPECT_GT(renderer5, 100);
}

// ---- Band mechanics

// Colour and depth lines a band member draws into, prefilled.
struct BandLines {
    std::vector<uint16_t> colour;
    std::vector<uint8_t> depth;
    // Colour is prefilled with 0x7FFF and depth with depth0, so any pixel a member leaves alone
    // still reads 0x7FFF.
    explicit BandLines(int lines, uint8_t depth0 = 0) : colour(256 * lines, 0x7FFF), depth(256 * lines, depth0) {}
    uint16_t at(int line, int x) const { return colour[256 * line + x]; }
};

// The caller's set-up of a layer's first band: n lines from playfield line y.
void startBand(KPPU& k, int layer, int y, int n, BandLines& out) {
    KPPU::LayerState& l = k.layers[layer];
    // The first band ends at the next multiple of 8 or after n lines: y = 5 with n = 20 gives 3.
    const int height = std::min(8 - (y & 7), n);
    l.nBandY = static_cast<uint16_t>(y);
    l.nBandHeight = static_cast<uint16_t>(height);
    // nBandStep is 8 - 256 × height, e.g. 8 - 768 = -760 for 3 lines; the member sets the later
    // steps the same way.
    l.nBandStep = static_cast<int16_t>(8 - 256 * height);
    l.nBandRemaining = static_cast<uint16_t>(n);
    l.pBandColour = out.colour.data();
    l.pBandDepth = out.depth.data();
    // Bands use this layer's palette from the main screen.
    l.pPalette = k.mainScreen.apPalette[layer];
}

void setSegments(KPPU& k, int layer, std::vector<std::pair<int, int>> segments) {
    // Writes the segment count and {first, last} pairs of a layer's main window record, leaving
    // its shape byte as it was.
    uint8_t* w = k.mainScreen.aLayerWindow[layer];
    w[1] = static_cast<uint8_t>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) w[2 + 2 * i] = uint8_t(segments[i].first), w[3 + 2 * i] = uint8_t(segments[i].second);
}

constexpr int kMapWord = 0x1000; // $2107 = 0x10

// BG1 in the given mode, map at word 0x1000, characters at 0, identity palette, shown on the main
// screen only.
std::unique_ptr<PpuOwner> card(int mode) {
    // 0x07 = 0x10 puts the BG1 map at word 0x1000, 0x0B = 0 puts its characters at 0, and 0x2C =
    // 0x01 shows BG1 on the main screen only.
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    writeRegister(k, 0x05, static_cast<uint32_t>(mode));
    writeRegister(k, 0x07, 0x10);
    writeRegister(k, 0x0B, 0x00);
    writeRegister(k, 0x2C, 0x01);
    writeRegister(k, 0x00, 0x0F);
    identityPalette(k);
    return owner;
}

// The same frame drawn by two line-range renderers from the same state (the state is made twice).
void expectRenderersAgree(const std::function<void(KPPU&)>& make, KPPU::RenderLinesFn first,
                          KPPU::RenderLinesFn second, int lines = kLines) {
    // Each unit is built from scratch by make, so both renderers start from equal states.
    auto a = makePoweredOn(), b = makePoweredOn();
    make(a->ppu);
    make(b->ppu);
    renderFrame(a->ppu, first, lines);
    renderFrame(b->ppu, second, lines);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(frameLine(a->ppu, y, 1)[x], frameLine(b->ppu, y, 1)[x]) << "line " << y << " x " << x;
}

// Random tiles and maps, BG1 and BG2 of mode 1 on the main screen with colour maths on BG2.
void twoLayerMaths(KPPU& k, int scroll1, int scroll2) {
    // Fixed seed, so every call builds the same memories.
    std::mt19937 rng(12);
    randomMemories(k, rng);
    writeRegister(k, 0x05, 0x01);
    writeRegister(k, 0x07, 0x10);
    writeRegister(k, 0x08, 0x14);
    writeRegister(k, 0x0B, 0x40);
    // Each scroll register takes scroll - 1 and then a high byte of 0; the first mechanics case
    // shows that writing 4 gives nScrollY 5, so scroll1 and scroll2 become the offsets.
    writeRegister(k, 0x0E, static_cast<uint32_t>(scroll1 - 1) & 0xFF);
    writeRegister(k, 0x0E, 0);
    writeRegister(k, 0x10, static_cast<uint32_t>(scroll2 - 1) & 0xFF);
    writeRegister(k, 0x10, 0);
    writeRegister(k, 0x2C, 0x03);
    writeRegister(k, 0x31, 0x42); // add and halve, BG2 only
    writeRegister(k, 0x32, 0xE7);
    writeRegister(k, 0x00, 0x0F);
}

struct MechanicsCase {
    std::string what;
    std::function<void()> run;
};

TEST(BandMechanics, Cases) {
    const std::vector<MechanicsCase> cases = {
        {"scroll 5 with n = 20: bands of 3, 8, 8 and 1 lines, each line as the line member draws it",
         [] {
             auto o = card(0);
             KPPU& k = o->ppu;
             std::mt19937 rng(3);
             randomMemories(k, rng);
             identityPalette(k);
             writeRegister(k, 0x0E, 4); // nScrollY = 5
             writeRegister(k, 0x0E, 0);
             ASSERT_EQ(k.layers[0].nScrollY, 5);
             BandLines band(20);
             startBand(k, 0, 5, 20, band);
             std::vector<int> heights;
             while (k.layers[0].nBandRemaining > 0) {
                 heights.push_back(k.layers[0].nBandHeight);
                 KPPU::renderLine_0C(k, k.mainScreen, 0);
             }
             EXPECT_EQ(heights, (std::vector<int>{3, 8, 8, 1}));
             // nBandY ends at 5 + 20 = 25.
             EXPECT_EQ(k.layers[0].nBandY, 25);
             EXPECT_EQ(k.layers[0].nBandHeight, 0);
             for (int y = 0; y < 20; ++y) {
                 std::vector<uint16_t> colour(256, 0x7FFF);
                 std::vector<uint8_t> depth(256, 0);
                 k.mainScreen.pOut = colour.data();
                 k.mainScreen.pAux = depth.data();
                 // With nRenderedLine y and scroll 5, the line member draws playfield line y + 5,
                 // the same line the band drew at row y.
                 k.nRenderedLine = static_cast<int16_t>(y);
                 KPPU::renderLine_08(k, k.mainScreen, 0);
                 for (int x = 0; x < 256; ++x) {
                     ASSERT_EQ(band.at(y, x), colour[x]) << "line " << y << " x " << x;
                     ASSERT_EQ(band.depth[256 * y + x], depth[x]) << "line " << y << " x " << x;
                 }
             }
         }},
        {"band advance: 3 lines, then nBandStep -2040 for 8, then -1272 for the last 5",
         [] {
             auto o = card(0);
             KPPU& k = o->ppu;
             KPPU::LayerState& l = k.layers[0];
             BandLines band(16);
             // 0x25 & 7 = 5, so the first band is 8 - 5 = 3 lines.
             startBand(k, 0, 0x25, 16, band);
             EXPECT_EQ(l.nBandHeight, 3);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(l.nBandRemaining, 13);
             EXPECT_EQ(l.nBandY, 0x28);
             EXPECT_EQ(l.nBandHeight, 8);
             // 8 - 256 × 8 = -2040, and the band pointers have moved past the 3 lines drawn.
             EXPECT_EQ(l.nBandStep, -2040);
             EXPECT_EQ(l.pBandColour, band.colour.data() + 3 * 256);
             EXPECT_EQ(l.pBandDepth, band.depth.data() + 3 * 256);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(l.nBandRemaining, 5);
             // 13 - 8 leaves 5, so the last band is 5 lines with step 8 - 1280 = -1272.
             EXPECT_EQ(l.nBandHeight, 5);
             EXPECT_EQ(l.nBandStep, -1272);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(l.nBandRemaining, 0);
             EXPECT_EQ(l.nBandHeight, 0);
             // With nothing left the height is 0 and the step is 8 - 0.
             EXPECT_EQ(l.nBandStep, 8);
         }},
        {"an empty span list draws nothing and still advances the band",
         [] {
             auto o = card(1);
             KPPU& k = o->ppu;
             putTile(k, 4, 0, 1, [](int, int) { return 5; });
             putMapEntry(k, kMapWord, 0, 0, 0x0001);
             // No segments at all; the 8-line band still uses up all its lines and moves nBandY to
             // 8.
             setSegments(k, 0, {});
             BandLines band(8);
             startBand(k, 0, 0, 8, band);
             KPPU::renderLine_13(k, k.mainScreen, 0);
             EXPECT_EQ(band.at(0, 0), 0x7FFF);
             EXPECT_EQ(k.layers[0].nBandRemaining, 0);
             EXPECT_EQ(k.layers[0].nBandY, 8);
         }},
        {"16x16: with bit 3 of nBandY, tile 0x3F5 draws quarters 0x005 and 0x006; under v-flip 0x3F5 and "
         "0x3F6",
         [] {
             for (const uint16_t flip : {0x0000, 0x8000}) {
                 auto o = card(1);
                 KPPU& k = o->ppu;
                 // 0x11 is mode 1 with bit 4 set, which the case names as BG1 16x16.
                 writeRegister(k, 0x05, 0x11); // BG1 16x16
                 putTile(k, 4, 0, 0x005, [](int, int) { return 1; });
                 putTile(k, 4, 0, 0x006, [](int, int) { return 2; });
                 putTile(k, 4, 0, 0x3F5, [](int, int) { return 3; });
                 putTile(k, 4, 0, 0x3F6, [](int, int) { return 4; });
                 putMapEntry(k, kMapWord, 0, 0, static_cast<uint16_t>(flip | 0x3F5));
                 setSegments(k, 0, {{0, 15}});
                 BandLines band(1);
                 startBand(k, 0, 8, 1, band);
                 KPPU::renderLine_23(k, k.mainScreen, 0);
                 // With the identity palette a drawn pixel reads 0x8000 plus its colour index; the
                 // segment {0, 15} leaves x 16 untouched.
                 const uint16_t left = flip ? 3 : 1, right = flip ? 4 : 2;
                 EXPECT_EQ(band.at(0, 0), 0x8000 | left) << std::hex << flip;
                 EXPECT_EQ(band.at(0, 7), 0x8000 | left) << std::hex << flip;
                 EXPECT_EQ(band.at(0, 8), 0x8000 | right) << std::hex << flip;
                 EXPECT_EQ(band.at(0, 15), 0x8000 | right) << std::hex << flip;
                 EXPECT_EQ(band.at(0, 16), 0x7FFF);
             }
         }},
        {"v-flip with nBandY & 7 = 5: a band of 3 lines reads rows 2, 1, 0",
         [] {
             auto o = card(0);
             KPPU& k = o->ppu;
             // Rows 0-2 hold 1, 2 and 3 and the rest hold 0; under v-flip, band line y & 7 = 5
             // reads row 7 - 5 = 2, then rows 1 and 0.
             putTile(k, 2, 0, 1, [](int row, int) { return row < 3 ? row + 1 : 0; });
             putMapEntry(k, kMapWord, 0, 0, 0x8001);
             setSegments(k, 0, {{0, 7}});
             BandLines band(3);
             startBand(k, 0, 5, 3, band);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(band.at(0, 4), 0x8000 | 3);
             EXPECT_EQ(band.at(1, 4), 0x8000 | 2);
             EXPECT_EQ(band.at(2, 4), 0x8000 | 1);
         }},
        {"a span inside one tile (scroll + first 19, scroll + last 21) draws tile pixels 3-5 only",
         [] {
             auto o = card(0);
             KPPU& k = o->ppu;
             putTile(k, 2, 0, 1, [](int, int x) { return x % 3 + 1; });
             // The map entry sits in column 2 (playfield x 16-23); with scroll 9, segment x 10-12
             // reads playfield x 19-21, tile pixels 3-5, whose values x % 3 + 1 are 1, 2 and 3.
             putMapEntry(k, kMapWord, 2, 0, 0x0001);
             k.layers[0].nScrollX = 9;
             setSegments(k, 0, {{10, 12}});
             BandLines band(1);
             startBand(k, 0, 0, 1, band);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(band.at(0, 9), 0x7FFF);
             EXPECT_EQ(band.at(0, 10), 0x8000 | 1); // pixel 3
             EXPECT_EQ(band.at(0, 11), 0x8000 | 2);
             EXPECT_EQ(band.at(0, 12), 0x8000 | 3);
             EXPECT_EQ(band.at(0, 13), 0x7FFF);
         }},
        {"direct colour: 0x19 takes 0x40 as 0xA000 in mode 3; palette colour 0x40 without the switch; 0 "
         "stays "
         "transparent; the standard 8-bpp member never applies it",
         [] {
             for (const int direct : {0, 1}) {
                 auto o = card(3);
                 KPPU& k = o->ppu;
                 // Bit 0 of 0x30 switches direct colour.
                 writeRegister(k, 0x30, static_cast<uint32_t>(direct));
                 // Pixel 0 stays 0, which is transparent, and pixels 1-7 use colour 0x40.
                 putTile(k, 8, 0, 1, [](int, int x) { return x == 0 ? 0 : 0x40; });
                 putMapEntry(k, kMapWord, 0, 0, 0x0001);
                 setSegments(k, 0, {{0, 7}});
                 BandLines band(1);
                 startBand(k, 0, 1, 1, band);
                 KPPU::renderLine_19(k, k.mainScreen, 0);
                 EXPECT_EQ(band.at(0, 0), 0x7FFF);
                 EXPECT_EQ(band.at(0, 1), direct ? 0xA000 : (0x8000 | 0x40));
                 std::vector<uint16_t> line(256, 0x7FFF);
                 std::vector<uint8_t> depth(256, 0);
                 k.mainScreen.pOut = line.data();
                 k.mainScreen.pAux = depth.data();
                 k.nRenderedLine = 0;
                 // renderLine_15, the standard 8-bpp member, gives the palette colour whether
                 // direct colour is on or not.
                 KPPU::renderLine_15(k, k.mainScreen, 0);
                 EXPECT_EQ(line[1], 0x8000 | 0x40);
             }
         }},
        {"character base 7: 2-bpp tile 600 reads VRAM tile 88 and its non-zero entry 88",
         [] {
             auto o = card(0);
             KPPU& k = o->ppu;
             writeRegister(k, 0x0B, 0x07);
             // Tile 600 of 8-word 2-bpp tiles from base 7 × 0x1000 words lies at word 0x7000 +
             // 0x12C0 = 0x82C0, which wraps within 32K words to 0x2C0, tile 88.
             putMapEntry(k, kMapWord, 0, 0, 600);
             setSegments(k, 0, {{0, 7}});
             BandLines empty(1);
             startBand(k, 0, 0, 1, empty);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(empty.at(0, 0), 0x7FFF) << "tile 88 still empty";
             putTile(k, 2, 0, 88, [](int, int x) { return x % 3 + 1; });
             BandLines band(1);
             startBand(k, 0, 0, 1, band);
             KPPU::renderLine_0C(k, k.mainScreen, 0);
             EXPECT_EQ(band.at(0, 0), 0x8000 | 1);
             EXPECT_EQ(band.at(0, 2), 0x8000 | 3);
         }},
        {"0x14 stores over any depth; 0x0D compares but never writes depth; an equal depth is not drawn",
         [] {
             auto o = card(1);
             KPPU& k = o->ppu;
             putTile(k, 4, 0, 1, [](int, int) { return 5; });
             putTile(k, 2, 0, 1, [](int, int) { return 1; });
             putMapEntry(k, kMapWord, 0, 0, 0x0001);
             setSegments(k, 0, {{0, 7}});
             // d is the depth BG1 writes: 0x14 overwrites even the 0xFF prefill, 0x13 skips a
             // pixel whose depth equals d, and 0x0D draws the 2-bpp tile 1 over depth 0 without
             // writing depth.
             const uint8_t d = k.layers[0].nDepthLow;
             BandLines over(1, 0xFF);
             startBand(k, 0, 0, 1, over);
             KPPU::renderLine_14(k, k.mainScreen, 0);
             EXPECT_EQ(over.at(0, 0), 0x8000 | 5);
             EXPECT_EQ(over.depth[0], d);
             BandLines same(1, d);
             startBand(k, 0, 0, 1, same);
             KPPU::renderLine_13(k, k.mainScreen, 0);
             EXPECT_EQ(same.at(0, 0), 0x7FFF);
             BandLines last(1, 0);
             startBand(k, 0, 0, 1, last);
             KPPU::renderLine_0D(k, k.mainScreen, 0);
             EXPECT_EQ(last.at(0, 0), 0x8000 | 1);
             EXPECT_EQ(last.depth[0], 0);
         }},
        {"n = 0 draws nothing; a negative nRenderedLine counts as 0; a target below it draws nothing",
         [] {
             for (const KPPU::RenderLinesFn r : {KPPU::renderLines4, KPPU::renderLines5}) {
                 auto o = card(1);
                 KPPU& k = o->ppu;
                 KPPU::beginFrame(k);
                 // Marks the first 16 frame lines with 0x1234 to show which lines a call touches.
                 std::fill_n(k.pCurFrame->pPixels, 256 * 16, 0x1234);
                 uint16_t* out = k.mainScreen.pOut;
                 k.nRenderedLine = 7;
                 // Equal counters: no line is drawn and the output pointer stays put.
                 k.nTargetLine = 7;
                 r(k);
                 EXPECT_EQ(k.nRenderedLine, 7);
                 EXPECT_EQ(k.mainScreen.pOut, out);
                 EXPECT_EQ(k.pCurFrame->pPixels[0], 0x1234);
                 k.nRenderedLine = 9;
                 // A target below the rendered line only lowers nRenderedLine to the target.
                 k.nTargetLine = 4;
                 r(k);
                 EXPECT_EQ(k.nRenderedLine, 4);
                 EXPECT_EQ(k.mainScreen.pOut, out);
                 k.nRenderedLine = -3;
                 k.nTargetLine = 2;
                 r(k);
                 EXPECT_EQ(k.nRenderedLine, 2);
                 EXPECT_EQ(k.mainScreen.pOut, out + 2 * 256) << "two lines drawn, not five";
                 EXPECT_EQ(k.pCurFrame->pPixels[0], k.nBackdrop);
                 EXPECT_EQ(k.pCurFrame->pPixels[2 * 256], 0x1234);
             }
         }},
        {"a 6-line layer behind a 3-line driver: the picture is renderer 1's, maths included",
         [] {
             // BG1 (the driver) starts 5 lines into a tile row, BG2 (drawn last) 2 lines in.
             expectRenderersAgree([](KPPU& k) { twoLayerMaths(k, 5, 2); }, KPPU::renderLines4, KPPU::renderLines1);
             // Swapped: BG1 now starts 2 lines in and BG2 5 lines in, so the driver's first band
             // is the longer one.
             expectRenderersAgree([](KPPU& k) { twoLayerMaths(k, 2, 5); }, KPPU::renderLines4, KPPU::renderLines1);
         }},
        {"renderer 5 with a shared layer whose sub segment sticks out of its main one equals renderer 1",
         [] {
             expectRenderersAgree(
                 [](KPPU& k) {
                     twoLayerMaths(k, 3, 0);
                     writeRegister(k, 0x2D, 0x01); // BG1 on the sub screen too
                     writeRegister(k, 0x30, 0x02);
                     writeRegister(k, 0x26, 50); // window 1 = {50, 200}, BG1 masked on main only
                     writeRegister(k, 0x27, 200);
                     // 0x23 = 0x02 turns window 1 on for BG1, and 0x2E = 0x01 masks BG1 on the
                     // main screen only: main BG1 shows at 0-49 and 201-255, the sub screen's BG1
                     // everywhere.
                     writeRegister(k, 0x23, 0x02);
                     writeRegister(k, 0x2E, 0x01);
                     // Checks that the decoders did pick renderer 5, so the comparison covers it.
                     ASSERT_EQ(k.nRenderLinesId, 5);
                 },
                 KPPU::renderLines5, KPPU::renderLines1);
         }},
        {"renderer 5, BG2 alone on the sub screen and masked on the main one: equals renderer 1",
         [] {
             // The main screen may take BG2 from the sub work lines wherever the sub screen shows it:
             // spans of 16 entries and more, short ones, BG2 first, in the middle or last drawn, the
             // sub screen's BG2 masked too (the same spans, or more than the main one's).
             struct Windows {
                 // left and right go to window 1's edges; select goes to 0x23, whose high nibble
                 // controls BG2 (0x20 window 1 on, 0x30 also inverted); the masks go to 0x2E and
                 // 0x2F.
                 uint8_t left, right, select, mainMask, subMask;
             };
             // Masked with 0x20, BG2 loses 100-105 and keeps spans 0-99 and 106-255; inverted with
             // 0x30, it keeps just the 6-pixel span 100-105.
             const Windows windows[] = {
                 {0x30, 0xD0, 0x20, 0x02, 0x00}, {0x30, 0xD0, 0x30, 0x02, 0x00},
                 {100, 105, 0x20, 0x02, 0x00},   {100, 105, 0x30, 0x02, 0x00},
                 {0x30, 0xD0, 0x20, 0x02, 0x02}, {0x30, 0xD0, 0x20, 0x00, 0x02},
                 {7, 250, 0x30, 0x02, 0x00},
             };
             const uint8_t mathsModes[] = {0x01, 0x41, 0x81}; // add, add and halve, subtract (on BG1)
             int round = 0;
             for (const int mode : {0, 1, 3})
                 for (const uint8_t mainLayers : {0x13, 0x03, 0x02, 0x12, 0x06, 0x17})
                     for (const Windows& w : windows) {
                         // The maths modes rotate over the 3 × 6 × 7 = 126 combinations.
                         const uint8_t maths = mathsModes[round++ % 3];
                         SCOPED_TRACE("mode " + std::to_string(mode) + " main " + std::to_string(mainLayers) +
                                      " maths " + std::to_string(maths) + " window " +
                                      std::to_string(w.left) + "-" + std::to_string(w.right));
                         expectRenderersAgree(
                             [&](KPPU& k) {
                                 twoLayerMaths(k, 3, 6);
                                 writeRegister(k, 0x05, static_cast<uint32_t>(mode));
                                 writeRegister(k, 0x2C, mainLayers);
                                 writeRegister(k, 0x2D, 0x02);
                                 writeRegister(k, 0x26, w.left);
                                 writeRegister(k, 0x27, w.right);
                                 writeRegister(k, 0x23, w.select);
                                 writeRegister(k, 0x2E, w.mainMask);
                                 writeRegister(k, 0x2F, w.subMask);
                                 writeRegister(k, 0x30, 0x02);
                                 writeRegister(k, 0x31, maths);
                                 ASSERT_EQ(k.nRenderLinesId, 5);
                             },
                             KPPU::renderLines5, KPPU::renderLines1);
                         // A failure inside expectRenderersAgree returns only from that helper, so
                         // the loops stop here.
                         if (::testing::Test::HasFatalFailure()) return;
                     }
         }},
        {"a main colour window clipped everywhere: black, no layer or sprite drawn, as renderer 1",
         [] {
             expectRenderersAgree(
                 [](KPPU& k) {
                     twoLayerMaths(k, 0, 0);
                     writeRegister(k, 0x2C, 0x13);
                     writeRegister(k, 0x30, 0xC0); // main colour window: clipped everywhere
                     // The colour window record has no segment; every layer shape on that screen
                     // is ANDed with the colour shape, so all of them are empty too.
                     ASSERT_EQ(k.mainScreen.aColourWindow[1], 0);
                 },
                 KPPU::renderLines4, KPPU::renderLines1);
         }},
        {"title 4368, interlaced mode 1, lines 0-47 in one call: lines 0-95 hold each drawn line twice",
         [] {
             // nTitleNumber is global: it is set before the units are built and restored before
             // any check, so a failure cannot leave it set.
             const int32_t saved = nTitleNumber;
             nTitleNumber = 4368;
             auto o = card(1);
             KPPU& k = o->ppu;
             std::mt19937 rng(8);
             randomMemories(k, rng);
             k.bInterlace = 1;
             auto plain = card(1);
             std::mt19937 same(8);
             randomMemories(plain->ppu, same);
             // The reference: the same memories drawn by renderer 1 for 48 lines, without
             // interlace.
             renderFrame(plain->ppu, KPPU::renderLines1, 48);
             KPPU::beginFrame(k);
             k.nTargetLine = 48;
             KPPU::renderLines4(k);
             nTitleNumber = saved;
             EXPECT_EQ(k.nRenderedLine, 48);
             for (int y = 0; y < 96; ++y)
                 for (int x = 0; x < 256; ++x)
                     ASSERT_EQ(frameLine(k, y, 1)[x], frameLine(plain->ppu, y / 2, 1)[x]) << "line " << y << " x " << x;
         }},
    };
    for (const MechanicsCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        if (HasFatalFailure()) return;
    }
}

TEST(BandMechanics, DirectColourSetsTheBandRenderersApart) {
    // The fast 8-bpp member applies direct colour, the standard one (renderer 1) does not.
    const auto make = [](KPPU& k) {
        std::mt19937 rng(21);
        randomMemories(k, rng);
        writeRegister(k, 0x05, 0x03);
        writeRegister(k, 0x07, 0x10);
        writeRegister(k, 0x2C, 0x01);
        // Direct colour on in mode 3, with BG1 alone on the main screen.
        writeRegister(k, 0x30, 0x01);
        writeRegister(k, 0x00, 0x0F);
    };
    auto a = makePoweredOn(), b = makePoweredOn();
    make(a->ppu);
    make(b->ppu);
    renderFrame(a->ppu, KPPU::renderLines4, 8);
    renderFrame(b->ppu, KPPU::renderLines1, 8);
    int direct = 0;
    for (int x = 0; x < 256; ++x) {
        const uint16_t band = frameLine(a->ppu, 0, 1)[x], line = frameLine(b->ppu, 0, 1)[x];
        // Each differing pixel is one renderer 4 drew in direct colour: tagged with bit 15 and
        // with the mask bits clear.
        if (band != line) {
            ++direct;
            EXPECT_EQ(band & 0x8000, 0x8000);
            EXPECT_EQ(band & 0x1C63, 0) << "direct colours have the low bits of each component clear";
        }
    }
    // More than 50 of the 256 pixels must differ, so direct colour really reached the band member.
    EXPECT_GT(direct, 50);
}

// Any counters a state can restore, on random states of the modes the band renderers draw, through
// both band renderers in a row of calls: under the sanitizers nothing leaves the frame buffer or the
// work lines.
TEST(BandRenderers, AnyCountersStayInBounds) {
    std::mt19937 rng(49);
    for (int round = 0; round < 40; ++round) {
        auto owner = makePoweredOn();
        KPPU& k = owner->ppu;
        randomMemories(k, rng);
        static constexpr int kModes[3] = {0, 1, 3};
        // Modes 0, 1 and 3 with random bits 4-7, random mosaic enables and every listed register
        // random; one round in four blanks the display.
        writeRegister(k, 0x05, kModes[rng() % 3] | (rng() & 0xF0));
        writeRegister(k, 0x06, rng() & 0x0F);
        for (int reg : {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A,
                        0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31})
            writeRegister(k, reg, rng() & 0xFF);
        writeRegister(k, 0x00, rng() % 4 ? 0x0F : 0x80);
        KPPU::beginFrame(k);
        for (int call = 0; call < 12; ++call) {
            const int pick = static_cast<int>(rng() % 4);
            // Candidate counters: any 16-bit value, 0-299, 0 down to -19, and 239; the target and
            // the rendered line are picked from them independently.
            const int16_t values[4] = {static_cast<int16_t>(rng()), static_cast<int16_t>(rng() % 300),
                                       static_cast<int16_t>(-static_cast<int>(rng() % 20)), 239};
            k.nRenderedLine = values[rng() % 4];
            k.nTargetLine = values[pick];
            (round % 2 ? KPPU::renderLines5 : KPPU::renderLines4)(k);
            // Whatever the two counters were, a call ends with nRenderedLine equal to the target.
            EXPECT_EQ(k.nRenderedLine, k.nTargetLine);
            // Now and then a new frame starts between calls, so some calls run right after
            // beginFrame.
            if (rng() % 3 == 0) KPPU::beginFrame(k);
        }
    }
}

} // namespace
} // namespace KMRD::test
