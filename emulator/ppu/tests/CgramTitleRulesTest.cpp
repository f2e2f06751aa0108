// Per-title CGRAM block rows and colour rules on synthetic references: each row fires on its
// reference and, with one compared colour changed, leaves CGRAM exactly as the standard store does.
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/cpu/System.h"
#include "emulator/ppu/CgramRules.h"
#include "emulator/ppu/CgramTitleData.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::test {
namespace {

using namespace colour;
namespace cd = ppu::cgramdata;

// Just under 0.5, so an exact half rounds down: 0 toward 31 by 0.5 gives 15.5 + 0.49999, which
// truncates to 15. The hand models below add it exactly as the rules do.
constexpr double kRound = 0.49998998641967773;

// A console record with a picture unit, random current colours and a random block.
struct Scene {
    // k refers into sys->ppu. Members initialise in declaration order, so sys must stay declared
    // before k.
    std::unique_ptr<System> sys = std::make_unique<System>();
    KPPU& k = sys->ppu;
    int start = 0;
    std::vector<uint8_t> block;

    // Powers on with 224 lines. The render hook is replaced by a stub that only sets nRenderedLine
    // to nTargetLine, so no drawing happens. The current colours are drawn twice, and the second
    // draw, made after the block, replaces the first. Two scenes built from the same seed are
    // identical, and the tests compare twins on that basis.
    Scene(int startAddress, int count, uint32_t seed) : start(startAddress), block(size_t(count)) {
        KPPU::powerOn(k, sys.get(), 224);
        k.pRenderLines = [](KPPU& p) { p.nRenderedLine = p.nTargetLine; };
        std::mt19937 random(seed);
        for (int i = 0; i < 256; ++i) setCurrent(i, uint16_t(random() & 0x7FFF));
        for (uint8_t& b : block) b = uint8_t(random());
        for (int i = 0; i < 256; ++i) setCurrent(i, uint16_t(random() & 0x7FFF));
    }
    // Block entry i.
    uint16_t fresh(int i) const { return uint16_t(block[2 * i] | block[2 * i + 1] << 8); }
    // Stores the colour little-endian, low byte first, so fresh reads it back unchanged.
    void setFresh(int i, uint16_t c) {
        block[2 * i] = uint8_t(c);
        block[2 * i + 1] = uint8_t(c >> 8);
    }
    // Sets all three copies consistently and goes around the store, so no title rule runs here.
    void setCurrent(int entry, uint16_t c) {
        k.aCgram[entry] = c;
        k.aCgramMath[entry] = c & 0x7FFF;
        k.aCgramNoMath[entry] = c | 0x8000;
    }
    // Resets the address to start before each write, so every write of a scene begins at the same
    // place.
    void write() {
        k.nCgramAddr = uint16_t(start);
        KPPU::writeCGRAMBlock(k, block.data(), int(block.size()));
    }
};

// Restores the title number and clears all title data and rule state when the scope ends. This
// also happens when an ASSERT returns early.
struct Saved {
    int32_t title = nTitleNumber;
    ~Saved() {
        nTitleNumber = title;
        cd::clearAll();
        ppu::g_cgramRuleState = {};
    }
};

// install runs on two twins, so it must depend only on the scene. expect gets the written scene
// and its unwritten twin. spoil changes one compared value, after which the row must not fire.
// needsData is false for rows without table data: they would still fire with the data cleared, so
// the no-data check is skipped.
struct RowCase {
    std::string what;
    int title, start, count;
    std::function<void(Scene&)> install; // data, current colours and block
    std::function<void(Scene&, const Scene& before)> expect;
    std::function<void(Scene&)> spoil; // one compared colour differs
    bool needsData = true;              // false: the row compares no built-in data
};

// The same scene with no title processing: what the standard store leaves.
void expectStandardStore(const RowCase& c, uint32_t seed, bool spoil) {
    // Both twins come from the same seed and get the same install and spoil. The processed twin is
    // written under the row's title, and the plain twin under title 0. The two must then match in
    // every entry, including 256, and in the address.
    Scene plain(c.start, c.count, seed);
    nTitleNumber = c.title;
    c.install(plain);
    if (spoil) c.spoil(plain);
    Scene processed(c.start, c.count, seed);
    c.install(processed);
    if (spoil) c.spoil(processed);
    // Clearing after install keeps install's changes to the block and the colours but removes the
    // title's tables, so the title has nothing to recognise.
    if (!spoil) cd::clearAll(); // data absent: nothing to recognise
    processed.write();
    nTitleNumber = 0;
    plain.write();
    for (int i = 0; i < 257; ++i) ASSERT_EQ(processed.k.aCgram[i], plain.k.aCgram[i]) << "entry " << i;
    EXPECT_EQ(processed.k.nCgramAddr, plain.k.nCgramAddr);
}

// A 3:1 mix in red and green, with red taking the block's blue and blue taking the block's red.
// Blue is only a 1:1 mix (>> 1). For example, current red 8 with block blue 4 gives (24 + 4) >> 2
// = 7.
uint16_t mix31(uint16_t cur, uint16_t nw) {
    return make((3 * red(cur) + blue(nw)) >> 2, (3 * green(cur) + green(nw)) >> 2, (blue(cur) + red(nw)) >> 1);
}

// The grey colour of a level by the steps of the rule, each component limited.
uint16_t greyByHand(float level, int limit) {
    // Each component is the level times a ratio of two nearly equal weights, truncated. Level
    // 18.18494 gives 18 for all three, as the last arithmetic check expects.
    const int r = int(level * 0.2989117014437207 / 0.298911988735199);
    const int g = int(level * 0.5866104090754481 / 0.5866109728813171);
    const int b = int(level * 0.11447788948083115 / 0.11447799950838089);
    // Each component is limited separately: to 31, or to 16 for the second 4151 pattern.
    return make(std::min(r, limit), std::min(g, limit), std::min(b, limit));
}

float levelByHand(uint16_t c) {
    // Sums in double and narrows to float. The results are compared with greyLevel by exact
    // equality, so the order of terms and the precision must stay as they are. Pure green 31 gives
    // 18.18494.
    return float(green(c) * 0.5866109728813171 + red(c) * 0.298911988735199 + blue(c) * 0.11447799950838089);
}

int blendByHand(int c, int t, double f) {
    // c + (t - c) x f + kRound as one fused multiply-add in double, truncated, then clamped to
    // 0-31. For example, 10 toward 20 by 0.45 gives 14.99999, which is 14, and factor 2.0 from 0
    // toward 31 gives 62, clamped to 31.
    return std::clamp(int(std::fma(double(t - c), f, double(c) + kRound)), 0, 31);
}
uint16_t blendColourByHand(uint16_t c, uint16_t t, double f) {
    // Blends red, green and blue separately with the component model above.
    return make(blendByHand(red(c), red(t), f), blendByHand(green(c), green(t), f), blendByHand(blue(c), blue(t), f));
}

std::vector<RowCase> rowCases() {
    std::vector<RowCase> cases;
    // No table data is installed; the row reacts to the white block alone. Current entry 5, (20,
    // 10, 8), becomes (15, 10, 13). Spoiling entry 200 to 0xFFFE makes the block not entirely
    // white.
    cases.push_back({"4099: a white block tones the current colours down", 4099, 0, 512,
                     [](Scene& s) {
                         for (int i = 0; i < 256; ++i) s.setFresh(i, 0xFFFF);
                         s.setFresh(16, 0x1234); // not checked
                         s.setCurrent(5, make(20, 10, 8));
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[5], make(15, 10, 13)); // 60 >> 2, kept, (24 + 31) >> 2
                         // Entry 16 keeps its current colour, not the block's, so the rule writes
                         // the current colours rather than the block.
                         EXPECT_EQ(s.k.aCgram[16], before.k.aCgram[16]);
                         EXPECT_EQ(s.k.nCgramAddr, 0);
                     },
                     [](Scene& s) { s.setFresh(200, 0xFFFE); }, false});

    cases.push_back({"4102: the white rows become A and the darker colour", 4102, 0, 512,
                     [](Scene& s) {
                         // Rows 224-255 put 0x1111 in column 0 of every 16 and 0x2222 in the rest.
                         // Column 0 keeps 0x1111, and the other columns become 0x0C63.
                         cd::g_title4102 = {true, 0x1111, 0x2222, 0x0C63};
                         for (int i = 224; i < 256; ++i) s.setFresh(i, (i & 15) ? 0x2222 : 0x1111);
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[10], before.fresh(10));
                         EXPECT_EQ(s.k.aCgram[224], 0x1111);
                         EXPECT_EQ(s.k.aCgram[225], 0x0C63);
                         EXPECT_EQ(s.k.aCgram[255], 0x0C63);
                     },
                     [](Scene& s) { s.setFresh(230, 0x2223); }});

    // The title picks its colour-code slot as title - 4150. firstColour must equal block entry 0.
    // A pair packs one current entry in its low half and the next in its high half. pairs[5]
    // matches current entries 81 and 82, the two after start entry 80. pairs[6] has a zero high
    // half and matches nothing.
    const auto colourCodeAt160 = [](int title) {
        return [title](Scene& s) {
            cd::ColourCode& d = cd::g_colourCode[title - 4150];
            d.present = true;
            d.firstColour = 0x1234;
            s.setFresh(0, 0x1234);
            s.setCurrent(81, 0x0421);
            s.setCurrent(82, 0x4210);
            d.pairs[5] = 0x0421u | 0x4210u << 16; // pair F
            d.pairs[6] = 0x1111u;                 // pair G, not present
        };
    };
    // Start 160 is entry 80, and 16 entries are mixed. The address advances normally to 192. The
    // spoil makes block entry 0 differ from firstColour by one.
    cases.push_back({"4152 code 68: the 3:1 swapped mix, address + 32", 4152, 160, 32, colourCodeAt160(4152),
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 16; ++i)
                             ASSERT_EQ(s.k.aCgram[80 + i], mix31(before.k.aCgram[80 + i], before.fresh(i))) << i;
                         EXPECT_EQ(s.k.nCgramAddr, 192);
                     },
                     [](Scene& s) { s.setFresh(0, 0x1235); }});
    // Each entry becomes the grey of max(Y + 2, 3), where Y is its current level. Spoiling block
    // entry 0 to 0 breaks the first-colour match.
    cases.push_back({"4151 code 68: a grey of level max(Y + 2, 3)", 4151, 160, 32, colourCodeAt160(4151),
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 16; ++i) {
                             const uint16_t cur = before.k.aCgram[80 + i];
                             ASSERT_EQ(s.k.aCgram[80 + i], greyByHand(std::max(levelByHand(cur) + 2.0f, 3.0f), 31)) << i;
                         }
                         EXPECT_EQ(s.k.nCgramAddr, 192);
                     },
                     [](Scene& s) { s.setFresh(0, 0); }});

    // current78 and current79 copy current entries 78 and 79 as guards. The block entries 80 and
    // 81 and current entry 80 are then set to the values the 512-byte patterns compare.
    const auto guard512 = [](int title) {
        return [title](Scene& s) {
            cd::ColourCode& d = cd::g_colourCode[title - 4150];
            d.present = true;
            d.current78 = s.k.aCgram[78];
            d.current79 = s.k.aCgram[79];
            s.setFresh(80, 0x7FFF);
            s.setFresh(81, 0xFF7F);
            s.setCurrent(80, 0x7FFE);
        };
    };
    // Unlike mix31, blue here is also 3:1: (3 x blue + block red) >> 2. Entries 79 and 96 just
    // outside take the block. Flipping bit 0 of current entry 78 breaks its guard.
    cases.push_back({"4150 count 512: entries 80-95 mixed 3:1 with swapped red and blue", 4150, 0, 512, guard512(4150),
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[79], before.fresh(79));
                         EXPECT_EQ(s.k.aCgram[96], before.fresh(96));
                         for (int i = 80; i < 96; ++i) {
                             const uint16_t c = before.k.aCgram[i], n = before.fresh(i);
                             ASSERT_EQ(s.k.aCgram[i], make((3 * red(c) + blue(n)) >> 2, (3 * green(c) + green(n)) >> 2,
                                                           (3 * blue(c) + red(n)) >> 2)) << i;
                         }
                     },
                     [](Scene& s) { s.setCurrent(78, uint16_t(s.k.aCgram[78] ^ 1)); }});
    // Current 0 has level 0 + 5 = 5, below 8, so entry 84 becomes (7, 7, 7). Entries 85-95 follow
    // the same Y + 5 rule.
    cases.push_back({"4151 count 512: entries 80-95 turn grey of level Y + 5 (7 below 8)", 4151, 0, 512,
                     [guard512](Scene& s) {
                         guard512(4151)(s);
                         s.setCurrent(84, 0); // level 5: below 8
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[84], make(7, 7, 7));
                         for (int i = 85; i < 96; ++i) {
                             const float level = levelByHand(before.k.aCgram[i]) + 5.0f;
                             ASSERT_EQ(s.k.aCgram[i], level < 8.0f ? make(7, 7, 7) : greyByHand(level, 31)) << i;
                         }
                     },
                     [](Scene& s) { s.setFresh(81, 0x7F7E); }});
    // Guard 78 is made to fail so that only the second pattern can match. Block entries 80-83
    // alternate the two pair80 colours, and current81 copies current entries 81-95. The spoil
    // changes current entry 90, one of those copied.
    cases.push_back({"4151 count 512, second pattern: entries 48-103 grey of Y + 8, limited to 16", 4151, 0, 512,
                     [](Scene& s) {
                         cd::ColourCode& d = cd::g_colourCode[1];
                         d.present = true;
                         d.current78 = uint16_t(s.k.aCgram[78] ^ 1); // first guard fails
                         d.pair80 = {0x0123, 0x0456};
                         for (int i = 0; i < 4; ++i) s.setFresh(80 + i, d.pair80[i & 1]);
                         for (int i = 0; i < 15; ++i) d.current81[i] = s.k.aCgram[81 + i];
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[47], before.fresh(47));
                         EXPECT_EQ(s.k.aCgram[104], before.fresh(104));
                         for (int i = 48; i < 104; ++i)
                             ASSERT_EQ(s.k.aCgram[i], greyByHand(levelByHand(before.k.aCgram[i]) + 8.0f, 16)) << i;
                     },
                     [](Scene& s) { s.setCurrent(90, uint16_t(s.k.aCgram[90] ^ 0x20)); }});
    // Start 64 is entry 32, and block entry 0 is black. whitePattern copies the 16 block colours,
    // and currentRow copies current entries 32-47. Offsets 1, 2 and 8-10 get the grey, offset 3
    // gets colour3, offset 12 gets colours11[1], and offsets 0, 4-7 and 15 keep the current
    // colour. The address is expected to stay at 64 rather than advance by 32.
    cases.push_back({"4151 count 32 from colour 0: the white row patches the current row", 4151, 64, 32,
                     [](Scene& s) {
                         cd::ColourCode& d = cd::g_colourCode[1];
                         d.present = true;
                         d.firstColour = 0x5555;
                         s.setFresh(0, 0);
                         for (int i = 0; i < 16; ++i) d.whitePattern[i] = s.fresh(i), d.currentRow[i] = s.k.aCgram[32 + i];
                         d.grey = 0x2108;
                         d.colour3 = 0x001F;
                         d.colours11 = {0x0001, 0x0002, 0x0003, 0x0004};
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i : {1, 2, 8, 9, 10}) EXPECT_EQ(s.k.aCgram[32 + i], 0x2108) << i;
                         EXPECT_EQ(s.k.aCgram[35], 0x001F);
                         EXPECT_EQ(s.k.aCgram[44], 0x0002);
                         for (int i : {0, 4, 5, 6, 7, 15}) EXPECT_EQ(s.k.aCgram[32 + i], before.k.aCgram[32 + i]) << i;
                         EXPECT_EQ(s.k.nCgramAddr, 64);
                     },
                     [](Scene& s) { s.setFresh(5, uint16_t(s.fresh(5) ^ 1)); }});

    // reference1 holds block bytes 0-159, and reference2 is made to differ, so only the first
    // table applies. By the expectations, ops1[0] to ops1[4] drive entries 16 to 20 in turn: store
    // 0x1234, store white, leave the block's colour, blend toward a colour by 0.2f, and shift the
    // level toward 5 by 0.1f. The spoil changes byte 40, inside reference1.
    cases.push_back({"4170: the first op table on entries 16-79", 4170, 0, 512,
                     [](Scene& s) {
                         cd::OpTables& d = cd::g_opTables[0];
                         d.present = true;
                         std::copy(s.block.begin(), s.block.begin() + 160, d.reference1.begin());
                         d.reference2[40] = uint8_t(~s.block[40]); // the second does not match
                         d.ops1[0] = 0x10000 | 0x1234;
                         d.ops1[1] = 0x110000;
                         d.ops1[2] = 0x0005;
                         d.ops1[3] = 0x30000 | make(3, 23, 13);
                         d.ops1[4] = 0x50000 | make(20, 10, 4);
                         // The flip comes after reference1 was copied, so byte 64 no longer
                         // matches, and the row is still expected to fire.
                         s.block[64] ^= 0xFF; // the first entry of a row is not compared
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[16], 0x1234);
                         EXPECT_EQ(s.k.aCgram[17], 0x7FFF);
                         EXPECT_EQ(s.k.aCgram[18], before.fresh(18));
                         // Toward 13 by 0.2f in float: 3 + 2 + 0.49999 = 5, 23 - 2 = 21, 13.
                         EXPECT_EQ(s.k.aCgram[19], make(5, 21, 13));
                         // Y = 0.2989 x 20 + 0.5866 x 10 + 0.1145 x 4 = 12.3022; Y' = Y + (5 - Y) x 0.1f
                         const float y = levelByHand(make(20, 10, 4));
                         const float target = y + (5.0f - y) * 0.1f;
                         // Each component is scaled by target/Y in double and rounded with kRound.
                         // The second check pins the result, (19, 9, 4).
                         const double scale = double(target) / double(y);
                         EXPECT_EQ(s.k.aCgram[20], make(int(20 * scale + kRound), int(10 * scale + kRound),
                                                        int(4 * scale + kRound)));
                         EXPECT_EQ(s.k.aCgram[20], make(19, 9, 4));
                     },
                     [](Scene& s) { s.block[40] ^= 1; }});

    cases.push_back({"4200: the grey rows darken", 4200, 0, 512,
                     [](Scene& s) {
                         // The pattern is block entries 48-79. Entry 48 and entries from 72 keep
                         // the block, and 49-71 become the darker colour. The spoil adds 1 to
                         // entry 60.
                         cd::g_greyRows[0].present = true;
                         for (int i = 0; i < 32; ++i) cd::g_greyRows[0].pattern[i] = s.fresh(48 + i);
                         cd::g_greyRows[0].darker = 0x0842;
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[48], before.fresh(48));
                         EXPECT_EQ(s.k.aCgram[49], 0x0842);
                         EXPECT_EQ(s.k.aCgram[71], 0x0842);
                         EXPECT_EQ(s.k.aCgram[72], before.fresh(72));
                     },
                     [](Scene& s) { s.setFresh(60, uint16_t(s.fresh(60) + 1)); }});

    // From byte 2, the 510 bytes fill entries 1-255, so block entry i lands in entry i + 1, and
    // entry 0 keeps its current colour. The reference is bytes 126-157, which are entries 64-79.
    // Those entries are scaled by 25/31, so white becomes (25, 25, 25). The address is expected
    // back at 2, and the spoil changes byte 130.
    cases.push_back({"4228 start 2: entries 64-79 scaled by 25/31", 4228, 2, 510,
                     [](Scene& s) {
                         s.setFresh(63, 0xFFFF); // entry 64
                         cd::g_scale25[0].present = true;
                         std::copy(s.block.begin() + 126, s.block.begin() + 158, cd::g_scale25[0].reference.begin());
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[1], before.fresh(0));
                         EXPECT_EQ(s.k.aCgram[64], make(25, 25, 25));
                         EXPECT_EQ(s.k.aCgram[79], scaleColour25(before.fresh(78)));
                         EXPECT_EQ(s.k.aCgram[80], before.fresh(79));
                         EXPECT_EQ(s.k.aCgram[0], before.k.aCgram[0]);
                         EXPECT_EQ(s.k.nCgramAddr, 2);
                     },
                     [](Scene& s) { s.block[130] ^= 4; }});
    cases.push_back({"4380 start 96: a reference row scaled, the address kept", 4380, 96, 32,
                     [](Scene& s) {
                         cd::g_scale25[1].present = true;
                         // The whole block equals row 3 of the second scale set. Entries 48-63 are
                         // scaled, and the address is expected to stay at 96 instead of moving to
                         // 128.
                         std::copy(s.block.begin(), s.block.end(), cd::g_scale25[1].rows[3].begin());
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 16; ++i) ASSERT_EQ(s.k.aCgram[48 + i], scaleColour25(before.fresh(i))) << i;
                         EXPECT_EQ(s.k.nCgramAddr, 96);
                     },
                     [](Scene& s) { s.block[31] ^= 0x40; }});

    cases.push_back({"4230 start 128: a white half row becomes eight colours", 4230, 128, 16,
                     [](Scene& s) {
                         // Start 128 is entry 64, and the 16 white bytes are 8 entries. current65
                         // copies current entries 65-75 to compare. Entries 64-71 take the eight
                         // colours, and the address advances to 144. The spoil changes current
                         // entry 70.
                         cd::WhiteBlend& d = cd::g_whiteBlend[0];
                         d.present = true;
                         std::fill(s.block.begin(), s.block.end(), uint8_t(0xFF));
                         for (int i = 0; i < 11; ++i) d.current65[i] = s.k.aCgram[65 + i];
                         for (int i = 0; i < 8; ++i) d.colours[i] = uint16_t(0x100 + i);
                     },
                     [](Scene& s, const Scene&) {
                         for (int i = 0; i < 8; ++i) ASSERT_EQ(s.k.aCgram[64 + i], 0x100 + i) << i;
                         EXPECT_EQ(s.k.nCgramAddr, 144);
                     },
                     [](Scene& s) { s.setCurrent(70, uint16_t(s.k.aCgram[70] ^ 2)); }});
    cases.push_back({"4231 start 0: the white pairs blend the listed entries by 0.45", 4231, 0, 512,
                     [](Scene& s) {
                         // white lists entry/colour pairs, with -1 at the end: block entries 10
                         // and 20 must hold those colours. index lists the entries to blend, also
                         // ending at -1: entries 30 and 31 blend from current toward the block by
                         // 0.45. Entry 32 just takes the block.
                         cd::WhiteBlend& d = cd::g_whiteBlend[1];
                         d.present = true;
                         d.white.fill(-1);
                         d.white[0] = 10, d.white[1] = s.fresh(10), d.white[2] = 20, d.white[3] = s.fresh(20);
                         d.index.fill(-1);
                         d.index[0] = 30, d.index[1] = 31;
                     },
                     [](Scene& s, const Scene& before) {
                         for (int e : {30, 31})
                             EXPECT_EQ(s.k.aCgram[e], blendColourByHand(before.k.aCgram[e], before.fresh(e), 0.45)) << e;
                         EXPECT_EQ(s.k.aCgram[32], before.fresh(32));
                     },
                     [](Scene& s) { s.setFresh(20, uint16_t(s.fresh(20) ^ 8)); }});
    cases.push_back({"4232 start 0: the VRAM words and entries 241-255 give 15 colours", 4232, 0, 512,
                     [](Scene& s) {
                         // The VRAM words are stored little-endian from byte 0xB000 and copied
                         // into vram for comparison. new241 holds block entries 241-255, and the
                         // result is the 15 listed colours. The spoil flips byte 0xB03F, the high
                         // byte of word 31.
                         cd::WhiteBlend& d = cd::g_whiteBlend[2];
                         d.present = true;
                         d.white[0] = 1, d.white[1] = s.fresh(1) ^ 1, d.white[2] = -1; // no white palette
                         for (int i = 0; i < 32; ++i) {
                             d.vram[i] = uint16_t(0x1357 * (i + 1));
                             s.k.pVram[0xB000 + 2 * i] = uint8_t(d.vram[i]);
                             s.k.pVram[0xB001 + 2 * i] = uint8_t(d.vram[i] >> 8);
                         }
                         for (int i = 0; i < 15; ++i) d.new241[i] = s.fresh(241 + i), d.colours241[i] = uint16_t(0x200 + i);
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[240], before.fresh(240));
                         for (int i = 0; i < 15; ++i) ASSERT_EQ(s.k.aCgram[241 + i], 0x200 + i) << i;
                     },
                     [](Scene& s) { s.k.pVram[0xB03F] ^= 1; }});

    cases.push_back({"4248 dimming: entries 16-31 x 0.59, black becomes 1", 4248, 0, 512,
                     [](Scene& s) {
                         // Needs only the dim switch, with no table data. Block black becomes (1,
                         // 1, 1) because each component has a minimum of 1. Entry 32 lies outside
                         // 16-31 and is stored plain. Turning the switch off is the spoil.
                         s.k.bDimEnable = 1;
                         s.setFresh(16, 0);
                         s.setFresh(17, make(31, 10, 2));
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[16], make(1, 1, 1));
                         EXPECT_EQ(s.k.aCgram[17], make(18, 6, 1)); // 18.29 + 0.5, 5.9 + 0.5, max(1.18, 1)
                         EXPECT_EQ(s.k.aCgram[32], before.fresh(32));
                     },
                     [](Scene& s) { s.k.bDimEnable = 0; }, false});

    cases.push_back({"4271: the dim state turns on and rows 97-111, 209-223, 225-239 dim", 4271, 0, 512,
                     [](Scene& s) {
                         // The four rows copy 15 block entries each from 17, 33, 49 and 81. They
                         // are set together with three work-RAM bytes, and then both dim flags are
                         // expected on. White at entry 97 becomes (20, 22, 22), and other entries
                         // scale by 20/31, 22/31 and 22/31 with integer division. Entry 112 stays
                         // plain.
                         cd::DimRows& d = cd::g_dimRows[0];
                         d.present = true;
                         const int starts[4] = {17, 33, 49, 81};
                         for (int r = 0; r < 4; ++r)
                             for (int i = 0; i < 15; ++i) d.rows[r][i] = s.fresh(starts[r] + i);
                         s.sys->workRam[0xE782] = 0x9C, s.sys->workRam[0xE783] = 4, s.sys->workRam[0xE700] = 0xB7;
                         s.setFresh(97, 0x7FFF);
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.sys->dimArmed, 1);
                         EXPECT_EQ(s.sys->dimActive, 1);
                         EXPECT_EQ(s.k.aCgram[97], make(20, 22, 22));
                         const uint16_t c = before.fresh(230);
                         EXPECT_EQ(s.k.aCgram[230], make(red(c) * 20 / 31, green(c) * 22 / 31, blue(c) * 22 / 31));
                         EXPECT_EQ(s.k.aCgram[112], before.fresh(112));
                     },
                     [](Scene& s) { s.setFresh(40, uint16_t(s.fresh(40) ^ 1)); }});

    cases.push_back({"4290: new P over current Q starts the palette event", 4290, 64, 32,
                     [](Scene& s) {
                         // Start 64 is entry 32, so block entries 1-3 go to entries 33-35 and must
                         // equal p while current 33-35 equal q. The event fields are expected to
                         // change, and the block is still stored as is. The spoil changes current
                         // entry 34.
                         cd::SwapTriples& d = cd::g_swapTriples[0];
                         d.present = true;
                         d.p = {0x0011, 0x0022, 0x0033};
                         d.q = {0x0044, 0x0055, 0x0066};
                         for (int i = 0; i < 3; ++i) s.setFresh(1 + i, d.p[i]), s.setCurrent(33 + i, d.q[i]);
                         s.k.nPaletteEventB = 3;
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.bPaletteEventSeen, 1);
                         EXPECT_EQ(s.k.nPaletteEventA, 12);
                         EXPECT_EQ(s.k.aCgram[33], before.fresh(1)); // stored unchanged
                     },
                     [](Scene& s) { s.setCurrent(34, 0x0056); }});

    cases.push_back({"4295: bytes 226-255 replaced when the true palette matches", 4295, 0, 512,
                     [](Scene& s) {
                         // The new reference covers block bytes 226-255, and the true reference
                         // covers aTrueBuf 226-255. Both set -1 at some places and copy the byte
                         // everywhere else. The expectation is that each replaced byte is the low
                         // byte of its replacement: bytes 226 and 227 give 0x40 and 0x41, so entry
                         // 113 is 0x4140.
                         cd::TrueRows& d = cd::g_trueRows[0];
                         d.present = true;
                         for (int i = 0; i < 30; ++i) {
                             d.newReference[i] = i % 7 == 0 ? int16_t(-1) : int16_t(s.block[226 + i]);
                             ppu::g_cgramRuleState.aTrueBuf[226 + i] = uint8_t(i * 5);
                             d.trueReference[i] = i % 5 == 0 ? int16_t(-1) : int16_t(i * 5);
                             d.replacement[i] = i == 3 ? 0x8000 : uint16_t(0x40 + i);
                         }
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[113], 0x4140); // bytes 226, 227
                         EXPECT_EQ(s.k.aCgram[114] >> 8, before.block[229]); // replacement with bit 15 keeps the byte
                         EXPECT_EQ(s.k.aCgram[112], before.fresh(112));
                     },
                     [](Scene& s) { s.block[227] ^= 1; }});

    cases.push_back({"4298: a white group softens to the remembered colours half-way to white", 4298, 0, 512,
                     [](Scene& s) {
                         // Block entries 129-142 are white. Each becomes its remembered colour
                         // blended halfway to white: 0 gives 15 and 31 stays 31. Entry 128 and
                         // entry 145 keep the block. The spoil changes remembered colour 3.
                         std::array<uint16_t, 14> set;
                         for (int i = 0; i < 14; ++i) set[i] = ppu::g_cgramRuleState.aColor1P[i] = make(2 * i, 31 - i, 0);
                         cd::g_flashSets[0].group1.push_back(set);
                         for (int i = 129; i < 143; ++i) s.setFresh(i, 0x7FFF);
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 14; ++i)
                             ASSERT_EQ(s.k.aCgram[129 + i], blendColourByHand(make(2 * i, 31 - i, 0), 0x7FFF, 0.5)) << i;
                         EXPECT_EQ(s.k.aCgram[128], before.fresh(128));
                         EXPECT_EQ(s.k.aCgram[145], before.fresh(145));
                         EXPECT_EQ(s.k.aCgram[129], make(15, 31, 15)); // 0 -> 15.5 + 0.49999 truncates to 15
                     },
                     [](Scene&) { ppu::g_cgramRuleState.aColor1P[3] ^= 1; }});

    const auto lighteningData = [](Scene& s, int index) {
        // listed pairs entries 100-131 with their block colours, except that index 7 holds 0xFFFF;
        // the row is still expected to fire. marked names entries 33-69, and table gives 256
        // colours.
        cd::Lightening& d = cd::g_lightening[index];
        d.present = true;
        for (int i = 0; i < 32; ++i) d.listed[i] = {uint16_t(100 + i), i == 7 ? uint16_t(0xFFFF) : s.fresh(100 + i)};
        for (int i = 0; i < 37; ++i) d.marked[i] = uint16_t(33 + i);
        for (int i = 0; i < 256; ++i) d.table[i] = uint16_t(i * 97 & 0x7FFF);
    };
    cases.push_back({"4319 level 15: the listed entries become 0x7FFF", 4319, 0, 512,
                     [lighteningData](Scene& s) {
                         lighteningData(s, 0);
                         // At level 15, every listed entry becomes white and the level is kept.
                         // Entry 132 lies past the list and stays plain.
                         s.k.nBrightenLevel = 15;
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 100; i < 132; ++i) ASSERT_EQ(s.k.aCgram[i], 0x7FFF) << i;
                         EXPECT_EQ(s.k.aCgram[132], before.fresh(132));
                         EXPECT_EQ(s.k.nBrightenLevel, 15);
                     },
                     [](Scene& s) { s.setFresh(110, uint16_t(s.fresh(110) ^ 1)); }});
    cases.push_back({"4405 level 12: each listed component + (96 x (31 - c)) >> 8", 4405, 0, 512,
                     [lighteningData](Scene& s) {
                         lighteningData(s, 2);
                         s.k.nBrightenLevel = 12;
                         s.setFresh(100, make(0, 10, 31));
                         // Worked: (0, 10, 31) gives 0 + (96 x 31) >> 8 = 11, 10 + (96 x 21) >> 8
                         // = 17, and 31 + 0 = 31.
                         cd::g_lightening[2].listed[0][1] = make(0, 10, 31);
                     },
                     [](Scene& s, const Scene&) { EXPECT_EQ(s.k.aCgram[100], make(11, 17, 31)); },
                     [](Scene& s) { s.setFresh(131, uint16_t(s.fresh(131) ^ 1)); }});
    cases.push_back({"4320: 37 entries of 0x7F78 are recomputed from the table", 4320, 0, 512,
                     [lighteningData](Scene& s) {
                         lighteningData(s, 1);
                         // The 37 marked entries all hold 0x7F78. Entry 40 is recomputed from
                         // table entry 40, and entry 70, past the marked run, stays plain.
                         for (int i = 33; i < 70; ++i) s.setFresh(i, 0x7F78);
                         cd::g_lightening[1].table[40] = make(31, 0, 31);
                     },
                     [](Scene& s, const Scene& before) {
                         // 31 + trunc(88 x -7 / 256) = 29; 0 + 88 x 27 / 256 = 9; 31 + 0 = 31.
                         EXPECT_EQ(s.k.aCgram[40], make(29, 9, 31));
                         EXPECT_EQ(s.k.aCgram[70], before.fresh(70));
                     },
                     [](Scene& s) { s.setFresh(69, 0x7F79); }});

    cases.push_back({"4327 reference 5: fourteen bytes at byte 194", 4327, 0, 512,
                     [](Scene& s) {
                         // Reference 5 is slot 4 and holds block bytes 0-255. Slot 2 differs at
                         // byte 100, so it does not match. Bytes from 194 (entry 97) take the
                         // replacement bytes: entry 97 is 0xA1A0 and entry 103 is 0xADAC. Entries
                         // 96 and 104 stay plain.
                         cd::ReferencePalette& d = cd::g_referencePalettes[0][4];
                         d.present = true;
                         std::copy(s.block.begin(), s.block.begin() + 256, d.bytes.begin());
                         for (int i = 0; i < 30; ++i) d.replacement[i] = uint8_t(0xA0 + i);
                         cd::g_referencePalettes[0][2].present = true; // an earlier reference that differs
                         cd::g_referencePalettes[0][2].bytes[100] = uint8_t(~s.block[100]);
                     },
                     [](Scene& s, const Scene& before) {
                         EXPECT_EQ(s.k.aCgram[96], before.fresh(96));
                         EXPECT_EQ(s.k.aCgram[97], 0xA1A0);
                         EXPECT_EQ(s.k.aCgram[103], 0xADAC);
                         EXPECT_EQ(s.k.aCgram[104], before.fresh(104));
                     },
                     [](Scene& s) { s.block[255] ^= 1; }});

    cases.push_back({"4361: the flash runs blend by 0.3f", 4361, 0, 512,
                     [](Scene& s) {
                         // The pattern is block entries 192-239. The run equals block entries
                         // 128-143, and it is also written into block entries 80-95. Entries
                         // 128-143 blend from the pattern toward the block, and entries 80-95
                         // blend from the listed colours toward the block, both by 0.3f widened to
                         // double.
                         cd::FlashRuns& d = cd::g_flashRuns[0];
                         d.present = true;
                         for (int i = 0; i < 48; ++i) d.pattern[i] = s.fresh(192 + i);
                         for (int i = 0; i < 16; ++i) {
                             d.run[i] = s.fresh(128 + i);
                             s.setFresh(80 + i, d.run[i]);
                             d.colours[i] = make(i, 0, 31 - i);
                         }
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 16; ++i) {
                             ASSERT_EQ(s.k.aCgram[128 + i], blendColourByHand(before.fresh(192 + i), before.fresh(128 + i), 0.3f)) << i;
                             ASSERT_EQ(s.k.aCgram[80 + i], blendColourByHand(make(i, 0, 31 - i), before.fresh(80 + i), 0.3f)) << i;
                         }
                     },
                     [](Scene& s) { s.setFresh(200, uint16_t(s.fresh(200) ^ 1)); }});

    cases.push_back({"4370: the reference with a black fixed colour blends two sets by 0.25", 4370, 0, 512,
                     [](Scene& s) {
                         // The reference is block entries 64-143, with -1 at every ninth. A black
                         // fixed colour at entry 256 is part of the match. Entries 80-95 and
                         // 128-143 blend from the two sets toward the block by 0.25. Entry 70,
                         // which the spoil changes, is a compared place, not a -1.
                         cd::TintRows& d = cd::g_tintRows[0];
                         d.present = true;
                         for (int i = 0; i < 80; ++i) d.reference[i] = i % 9 == 0 ? -1 : s.fresh(64 + i);
                         for (int i = 0; i < 16; ++i) d.set80[i] = make(31, i, 0), d.set128[i] = make(0, i, 31);
                         s.setCurrent(256, 0);
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 16; ++i) {
                             ASSERT_EQ(s.k.aCgram[80 + i], blendColourByHand(make(31, i, 0), before.fresh(80 + i), 0.25)) << i;
                             ASSERT_EQ(s.k.aCgram[128 + i], blendColourByHand(make(0, i, 31), before.fresh(128 + i), 0.25)) << i;
                         }
                     },
                     [](Scene& s) { s.setFresh(70, uint16_t(s.fresh(70) ^ 1)); }});

    cases.push_back({"4397: both patch words put six colours at 113-118", 4397, 0, 512,
                     [](Scene& s) {
                         // With both enables on, entries 113-118 become 1 to 6, and entry 119
                         // stays plain. Turning one enable off is the spoil.
                         cd::g_patch = {true, {1, 2, 3, 4, 5, 6}};
                         s.k.bPatchEnableA = s.k.bPatchEnableB = 1;
                     },
                     [](Scene& s, const Scene& before) {
                         for (int i = 0; i < 6; ++i) EXPECT_EQ(s.k.aCgram[113 + i], i + 1);
                         EXPECT_EQ(s.k.aCgram[119], before.fresh(119));
                     },
                     [](Scene& s) { s.k.bPatchEnableB = 0; }});
    return cases;
}

TEST(CgramTitleRules, EachRowFiresOnItsReferenceOnly) {
    // Saved restores the title and clears the data and rule state however the test ends.
    Saved saved;
    uint32_t seed = 11;
    for (const RowCase& c : rowCases()) {
        SCOPED_TRACE(c.what);
        // Each row gets its own seed, so the scenes differ between rows but the twins within a row
        // are the same.
        ++seed;
        cd::clearAll();
        ppu::g_cgramRuleState = {};
        // before is never written; expect compares against its block and its current colours.
        Scene before(c.start, c.count, seed);
        nTitleNumber = c.title;
        c.install(before);
        Scene fired(c.start, c.count, seed);
        c.install(fired);
        fired.write();
        c.expect(fired, before);
        // The copies are checked for entries 0-255 here; entry 256 is covered by the full
        // comparison in expectStandardStore.
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(fired.k.aCgramMath[i], fired.k.aCgram[i] & 0x7FFF);
            ASSERT_EQ(fired.k.aCgramNoMath[i], fired.k.aCgram[i] | 0x8000);
        }
        EXPECT_EQ(fired.k.nBackdrop, fired.k.nBackdropFlag | (fired.k.aCgram[0] & 0x7FFF));

        // One compared colour differs, and separately the title's data is absent.
        for (bool spoil : {true, false}) {
            // Rows with needsData false would still fire with no data, so they skip the no-data
            // comparison.
            if (!spoil && !c.needsData) continue;
            cd::clearAll();
            ppu::g_cgramRuleState = {};
            SCOPED_TRACE(spoil ? "one compared colour differs" : "no data installed");
            expectStandardStore(c, seed, spoil);
            // Stops the whole test after the first row whose standard-store comparison fails
            // fatally.
            if (HasFatalFailure()) return;
        }
    }
}

TEST(CgramTitleRules, LighteningDropsTheLevelWhenAListedEntryDiffers) {
    Saved saved;
    nTitleNumber = 4319;
    Scene s(0, 512, 5);
    cd::Lightening& d = cd::g_lightening[0];
    // Entry 131 differs in bit 0x400 from its listed colour. The level then drops from 15 to 0,
    // and all 256 entries take the block unchanged.
    d.present = true;
    for (int i = 0; i < 32; ++i) d.listed[i] = {uint16_t(100 + i), s.fresh(100 + i)};
    s.setFresh(131, uint16_t(s.fresh(131) ^ 0x400));
    s.k.nBrightenLevel = 15;
    s.write();
    EXPECT_EQ(s.k.nBrightenLevel, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.k.aCgram[i], s.fresh(i)) << i;
}

// Colour codes by start address and pair, variant 1 unless said.
TEST(CgramTitleRules, ColourCodesByStartAndPair) {
    Saved saved;
    // The two 4153 cases differ only in mapBase (0x8800 or 0), and they expect different rules, so
    // the map base of layer 0 takes part in the choice.
    struct CodeCase {
        int title, start, pair; // pair -1: none of the title's pairs
        uint16_t mapBase;
        std::function<uint16_t(uint16_t cur, uint16_t nw)> expected;
    };
    const auto mix11 = [](uint16_t c, uint16_t n) {
        // A 1:1 mix with red and blue crossed, as in mix31, but halving all three components.
        return make((red(c) + blue(n)) >> 1, (green(c) + green(n)) >> 1, (blue(c) + red(n)) >> 1);
    };
    const auto warm = [](uint16_t c, bool halve) {
        // The level is max(Y + 4, 11). Each component scales it by a weight ratio, is limited to
        // 31 in float and then truncated, and red is halved on request.
        const float level = std::max(levelByHand(c) + 4.0f, 11.0f);
        const auto limit = [](double v) { return int(std::min(float(v), 31.0f)); };
        const int r = limit(level * 0.5612229128141845 / 0.298911988735199);
        return make(halve ? r >> 1 : r, limit(level * 0.36713094076315256 / 0.5866109728813171),
                    limit(level * 0.07164614642266291 / 0.11447799950838089));
    };
    const std::vector<CodeCase> cases = {
        {4150, 64, 0, 0, mix11},                                                      // 100
        {4150, 64, -1, 0, [](uint16_t, uint16_t) { return make(31, 0, 0); }},         // 112
        {4153, 96, 1, 0x8800, mix11},                                                 // 104
        {4153, 96, 1, 0, [warm](uint16_t c, uint16_t) { return warm(c, true); }},     // 102
        {4151, 352, 1, 0, [warm](uint16_t c, uint16_t) { return warm(c, false); }},   // 102, variant 2
        {4150, 128, 4, 0, [](uint16_t c, uint16_t n) { return make(red(c), green(c), (3 * blue(c) + red(n)) >> 2); }},
        {4150, 128, -1, 0, [](uint16_t, uint16_t) { return make(0, 0, 31); }},        // 114
        {4151, 160, 8, 0, [](uint16_t c, uint16_t n) {                                // 50, variant 2
             return make((2 * red(c) + blue(n)) / 3, (2 * green(c) + green(n)) / 3, (2 * blue(c) + red(n)) / 3);
         }},
        {4150, 160, -1, 0, [](uint16_t, uint16_t) { return make(31, 0, 31); }},       // 115
        {4150, 192, 10, 0, mix31},                                                    // 21
        {4150, 192, -1, 0, [](uint16_t, uint16_t) { return make(0, 31, 31); }},       // 116
        {4150, 500, 0, 0, [](uint16_t c, uint16_t) { return c; }},                    // code 0 across the wrap
    };
    uint32_t seed = 40;
    for (const CodeCase& c : cases) {
        SCOPED_TRACE("title " + std::to_string(c.title) + " start " + std::to_string(c.start));
        cd::clearAll();
        nTitleNumber = c.title;
        Scene s(c.start, 32, ++seed);
        cd::ColourCode& d = cd::g_colourCode[c.title - 4150];
        d.present = true;
        d.firstColour = s.fresh(0);
        // entry is the start in colours. The pair compares the current entries after it, with &
        // 255 wrapping 255 to 0.
        const int entry = c.start / 2;
        // The filler pairs have 0xFFFF in the high half. The Scene masks current colours with
        // 0x7FFF, so no current entry can match them, and pair -1 matches nothing.
        for (int p = 0; p < 11; ++p) d.pairs[p] = 0xFFFF0000u + uint32_t(p); // no current pair is negative-looking
        if (c.pair >= 0) d.pairs[c.pair] = s.k.aCgram[(entry + 1) & 255] | uint32_t(s.k.aCgram[(entry + 2) & 255]) << 16;
        s.k.layers[0].nMapBase = c.mapBase;
        std::vector<uint16_t> before(s.k.aCgram, s.k.aCgram + 257);
        s.write();
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(s.k.aCgram[(entry + i) & 255], c.expected(before[(entry + i) & 255], s.fresh(i))) << i;
        EXPECT_EQ(s.k.aCgram[256], before[256]);
        EXPECT_EQ(s.k.nCgramAddr, (c.start + 32) & 0x1FF);
    }
}

// The colour arithmetic against the steps worked out here: fused multiply-add in double, the
// rounding constant, float factors widened, the grey and warm conversions.
TEST(CgramTitleRules, ArithmeticFollowsTheExactSteps) {
    // Every pair of 5-bit components is checked for six factors; the float factors are widened to
    // double the way the rules use them.
    for (double f : {0.45, 0.5, 0.25, double(0.3f), double(0.59f), 0.2})
        for (int c = 0; c < 32; ++c)
            for (int t = 0; t < 32; ++t)
                ASSERT_EQ(blendComponent(c, t, f), blendByHand(c, t, f)) << c << " " << t << " " << f;
    // The constant rounds 0.5 down: 0 toward 31 by 0.5 is 15, toward 1 by 0.5 is 0.
    EXPECT_EQ(blendComponent(0, 31, 0.5), 15);
    EXPECT_EQ(blendComponent(0, 1, 0.5), 0);
    // Every seventh 15-bit colour, 4682 in all, is checked. greyLevel must equal the hand level
    // exactly, not merely be near it.
    for (uint32_t c = 0; c < 0x8000; c += 7) {
        const uint16_t colour = uint16_t(c);
        ASSERT_EQ(greyLevel(colour), levelByHand(colour)) << c;
        int r, g, b;
        // greyComponents returns unlimited components through references, so the limit to 31 is
        // applied here before comparing.
        greyComponents(greyLevel(colour) + 5.0f, r, g, b);
        ASSERT_EQ(make(std::min(r, 31), std::min(g, 31), std::min(b, 31)), greyByHand(levelByHand(colour) + 5.0f, 31));
        const float y = levelByHand(colour);
        const auto limit = [](double v) { return int(std::min(float(v), 31.0f)); };
        ASSERT_EQ(warmColour(y), make(limit(y * 0.5612229128141845 / 0.298911988735199),
                                      limit(y * 0.36713094076315256 / 0.5866109728813171),
                                      limit(y * 0.07164614642266291 / 0.11447799950838089)));
    }
    // A grey level by hand: pure green 31 is 18.1849 (float), its grey colour 18, 18, 18.
    EXPECT_EQ(greyByHand(levelByHand(make(0, 31, 0)), 31), make(18, 18, 18));
}

// Random blocks at random addresses and counts for every listed title, with random per-title
// words and references that often match: entry 256 and everything past the copies stay put.
TEST(CgramTitleRules, RandomBlocksStayInsideTheColourMemory) {
    Saved saved;
    // 44 titles. Any title with a rule runs under the random data below.
    const int titles[] = {4099, 4100, 4101, 4102, 4150, 4151, 4152, 4153, 4170, 4172, 4200, 4201, 4228, 4380,
                          4230, 4231, 4232, 4233, 4248, 4252, 4253, 4254, 4271, 4275, 4290, 4291, 4295, 4297,
                          4298, 4299, 4300, 4319, 4320, 4405, 4327, 4328, 4388, 4361, 4362, 4373, 4370, 4375,
                          4376, 4397};
    std::mt19937 random(71);
    // Generic lambda so one fill serves every array type; each element gets 0xFFFF.
    const auto allWhite = [](auto& array) { std::fill(array.begin(), array.end(), 0xFFFF); };
    for (int title : titles) {
        SCOPED_TRACE(title);
        cd::clearAll();
        nTitleNumber = title;
        // References of white, so that white blocks are recognised.
        cd::g_title4102 = {true, 0xFFFF, 0xFFFF, 0x1234};
        for (cd::ColourCode& d : cd::g_colourCode) {
            d.present = true;
            d.firstColour = 0xFFFF;
            d.pairs.fill(0xFFFFFFFF);
            d.current78 = d.current79 = 0xFFFF;
            allWhite(d.whitePattern);
            allWhite(d.currentRow);
            allWhite(d.pair80);
            allWhite(d.current81);
        }
        for (cd::WhiteBlend& d : cd::g_whiteBlend) {
            d.present = true;
            allWhite(d.current65);
            d.white = {};
            d.white[0] = 7, d.white[1] = 0xFFFF, d.white[2] = -1;
            // The index values run from -20 to 279, so negative and out-of-range entries are
            // passed in.
            for (size_t i = 0; i < d.index.size(); ++i) d.index[i] = int32_t(random() % 300) - 20;
        }
        for (cd::Lightening& d : cd::g_lightening) {
            d.present = true;
            // Listed entries are random 16-bit values, most of them far past entry 255.
            for (auto& l : d.listed) l = {uint16_t(random()), 0xFFFF};
            for (auto& m : d.marked) m = uint16_t(random());
        }
        cd::g_patch.present = true;
        auto sys = std::make_unique<System>();
        KPPU& k = sys->ppu;
        KPPU::powerOn(k, sys.get(), 224);
        k.pRenderLines = [](KPPU& p) { p.nRenderedLine = p.nTargetLine; };
        // Set directly; 0x9234 is 0x1234 with bit 15 set. The checks below require that no rule
        // changes any copy of entry 256.
        k.aCgram[256] = 0x1234, k.aCgramMath[256] = 0x1234, k.aCgramNoMath[256] = 0x9234;
        const uint16_t flag = k.nBackdropFlag;
        std::vector<uint8_t> bytes(700);
        for (int step = 0; step < 400; ++step) {
            k.nCgramAddr = uint16_t(random() % 512);
            // One block in three is 512 bytes. The rest are split between 32 bytes and 0-699
            // bytes.
            const int count = random() % 3 == 0 ? 512 : random() % 2 ? 32 : int(random() % 700);
            const bool white = random() % 2;
            for (uint8_t& b : bytes) b = white ? 0xFF : uint8_t(random());
            // Every switch and level that the rules read is drawn again for each step, so each
            // combination occurs across the 400 steps.
            k.nBrightenLevel = uint16_t(random() % 17);
            k.bDimEnable = int16_t(random() % 2);
            k.bTintEnable = int32_t(random() % 2);
            k.nTintLevel = random() % 10;
            k.bPatchEnableA = uint16_t(random() % 2), k.bPatchEnableB = uint16_t(random() % 2);
            k.nPaletteEventB = int32_t(random() % 8);
            sys->workRam[0xE782] = uint8_t(random() % 2 ? 0x9C : 0);
            sys->workRam[0xE783] = uint8_t(random() % 2 ? 4 : 0);
            sys->workRam[0xE700] = uint8_t(random() % 2 ? 0xB7 : 0);
            t4252_backdropHeld = uint8_t(random() % 2);
            KPPU::writeCGRAMBlock(k, bytes.data(), count);
            ASSERT_EQ(k.aCgram[256], 0x1234);
            ASSERT_EQ(k.aCgramMath[256], 0x1234);
            ASSERT_EQ(k.aCgramNoMath[256], 0x9234);
            ASSERT_EQ(k.nBackdropFlag, flag);
            // Whatever the count and the rule, the address stays inside 512 bytes.
            ASSERT_LT(k.nCgramAddr, 512);
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(k.aCgramMath[i], k.aCgram[i] & 0x7FFF) << i;
                ASSERT_EQ(k.aCgramNoMath[i], k.aCgram[i] | 0x8000) << i;
            }
        }
    }
    // Saved does not touch the lock flag, so it is cleared here for the tests that follow.
    t4252_backdropHeld = 0;
}

} // namespace
} // namespace KMRD::test
