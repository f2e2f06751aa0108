// Family 4307 (titles 4307, 4308, 4309): the skipped scroll set-up, the emulator's HDMA set-up, title
// 4308's scene recognition and palette correction; and the HDMA scroll on a shown picture.

#include <gtest/gtest.h>

#include <string>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/families/Family4307.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4307_tests {

using test::kM8;

constexpr int32_t kOpcodeFetchOnly = 8 * 256;  // one slow-ROM access

template <int32_t Armed, int32_t FadeBase = 0, int32_t FadeFrame = 0>
void hooksAre(System& sys) {
    sys.titleHooks.t4307_hdmaArmed = Armed;
    sys.titleHooks.t4307_fadeBase = FadeBase;
    sys.titleHooks.t4307_fadeFrame = FadeFrame;
}

// Channel C's $43C0-$43C4 as one number: $43C4 << 32 | $43C3 << 24 | $43C2 << 16 | $43C1 << 8 | $43C0.
template <int C>
HookValue channel(uint8_t tableHigh, uint8_t destination) {
    return {"channel registers", [](const System& s) -> int64_t {
                const System::DmaChannel& ch = s.dmaChannels[C];
                return int64_t(ch.aBank) << 32 | int64_t(ch.aAddress) << 16 | ch.bAddress << 8 | ch.control;
            },
            int64_t(0x7F) << 32 | int64_t(tableHigh) << 24 | destination << 8 | 0x02};
}

// The fifteen bytes of channels 0-2 with their tables' high address bytes.
std::vector<HookValue> channels(uint8_t high0, uint8_t high1, uint8_t high2) {
    return {channel<0>(high0, 0x0F), channel<1>(high1, 0x0D), channel<2>(high2, 0x10)};
}

// REP #$30 at $00:81E8 with the flag and work RAM $0304.
TitleCase setUp(const char* name, uint16_t title, uint8_t buffer, std::vector<HookValue> written) {
    return {.name = name,
            .title = title,
            .code = {{0x0081E8, {0xC2, 0x30}}},
            .before = {.pc = 0x0081E8, .p = test::kAll8},
            .workRam = {{0x0304, {buffer}}},
            .prepare = hooksAre<1>,
            .expect = {.pc = 0x0081EA, .p = 0x00},
            .hooks = [&] {
                written.push_back(KMRD_HOOK_FIELD(t4307_hdmaArmed, 0));
                return written;
            }()};
}

TitleCase skip(uint16_t title, uint32_t from, uint32_t to) {
    return {.name = rowName("title " + std::to_string(title) + " skips"),
            .title = title,
            .code = {{from, {0xC2, 0x30}}},
            .before = {.pc = from, .p = test::kAll8},
            .expect = {.pc = to},
            .cycles = kOpcodeFetchOnly,
            .hooks = {KMRD_HOOK_FIELD(t4307_hdmaArmed, 1)}};
}

class Family4307 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4307, SkipHdmaSetUpAndDisarm) {
    runTitleCases({
        skip(4307, 0x00E9E5, 0x00EA5A),
        skip(4308, 0x00E716, 0x00E78B),
        skip(4309, 0x00E9A9, 0x00EA1E),
        setUp("$0304 = 1: the tables at $7F:1200, $1400, $1600", 4307, 1, channels(0x12, 0x14, 0x16)),
        setUp("$0304 = 0: the tables at $7F:0C00, $0E00, $1000", 4309, 0, channels(0x0C, 0x0E, 0x10)),
        setUp("$0304 = 2: bit 0 alone decides", 4308, 2, channels(0x0C, 0x0E, 0x10)),
        // The skip, JMP $81E8, REP #$10, STZ $4303 (8-bit), BRA back, the REP again: the second writes nothing.
        {.name = "a second REP writes nothing",
         .title = 4307,
         .code = {{0x00E9E5, {0xC2, 0x30}}, {0x00EA5A, {0x4C, 0xE8, 0x81}},
                  {0x0081E8, {0xC2, 0x10, 0x9C, 0x03, 0x43, 0x80, 0xF9}}},
         .before = {.pc = 0x00E9E5, .p = test::kAll8},
         .workRam = {{0x0304, {1}}},
         .run = instructions(6),
         .expect = {.pc = 0x0081EA, .p = kM8},
         .hooks = {KMRD_HOOK_FIELD(t4307_hdmaArmed, 0), channel<0>(0x00, 0x0F), channel<1>(0x14, 0x0D)}},
        {.name = "STZ at $00:8001 disarms",
         .title = 4307,
         .code = {{0x008001, {0x9C, 0x00, 0x10}}},
         .before = {.pc = 0x008001, .p = kM8},
         .workRam = {{0x1000, {0x55}}},
         .prepare = hooksAre<1, 256>,
         .expect = {.pc = 0x008004},
         .memory = {{0x001000, {0x00}}},
         .hooks = {KMRD_HOOK_FIELD(t4307_hdmaArmed, 0), KMRD_HOOK_FIELD(t4307_fadeBase, 0)}},
        {.name = "STZ elsewhere keeps the flag",
         .title = 4308,
         .code = {{0x008004, {0x9C, 0x00, 0x10}}},
         .before = {.pc = 0x008004, .p = kM8},
         .prepare = hooksAre<1, 256>,
         .expect = {.pc = 0x008007},
         .hooks = {KMRD_HOOK_FIELD(t4307_hdmaArmed, 1), KMRD_HOOK_FIELD(t4307_fadeBase, 256)}},
    });
}

std::vector<uint8_t> bytesOf(const auto& palette) { return {palette.begin(), palette.end()}; }

// STA $10 at $03:C726 (16-bit A) with the two work-RAM palettes.
TitleCase recognise(const char* name, uint16_t a, std::vector<uint8_t> wide, std::vector<uint8_t> narrow,
                    int64_t base) {
    return {.name = name,
            .title = 4308,
            .code = {{0x03C726, {0x85, 0x10}}},
            .before = {.a = a, .pc = 0x03C726, .p = 0x00},
            .workRam = {{0x10440, std::move(wide)}, {0x105A0, std::move(narrow)}},
            .prepare = hooksAre<0, 128>,
            .expect = {.pc = 0x03C728},
            .hooks = {KMRD_HOOK_FIELD(t4307_fadeBase, base)}};
}

TEST_F(Family4307, Family4308Recognition) {
    const auto& one = titles::kFadeScenes4308[0];
    const auto& two = titles::kFadeScenes4308[1];
    runTitleCases({
        recognise("both palettes of scene 1", 0x0440, bytesOf(one.wide), bytesOf(one.narrow), 256),
        recognise("both palettes of scene 2", 0x0440, bytesOf(two.wide), bytesOf(two.narrow), 384),
        recognise("scene 1's wide with scene 2's narrow", 0x0440, bytesOf(one.wide), bytesOf(two.narrow), 0),
        recognise("scene 2's narrow alone", 0x0440, std::vector<uint8_t>(96), bytesOf(two.narrow), 0),
        recognise("A other than $0440", 0x0441, bytesOf(one.wide), bytesOf(one.narrow), 128),
    });
}

// BRA +0 at $03:C6C7 with white as wide colour 0 and black as narrow colours 0 and 1.
template <int32_t FadeBase, int32_t FadeFrame>
TitleCase correct(const char* name, uint16_t wide0, uint16_t narrow0, uint16_t narrow1) {
    return {.name = name,
            .title = 4308,
            .code = {{0x03C6C7, {0x80, 0x00}}},
            .before = {.pc = 0x03C6C7, .p = kM8},
            .workRam = {{0x10440, {0xFF, 0x7F}}, {0x105A0, {0, 0, 0, 0}}},
            .prepare = hooksAre<0, FadeBase, FadeFrame>,
            .expect = {.pc = 0x03C6C9},
            .memory = {{0x7F0440, {uint8_t(wide0), uint8_t(wide0 >> 8)}},
                       {0x7F05A0, {uint8_t(narrow0), uint8_t(narrow0 >> 8), uint8_t(narrow1), uint8_t(narrow1 >> 8)}}},
            .hooks = {KMRD_HOOK_FIELD(t4307_fadeBase, 0),
                      KMRD_HOOK_FIELD(t4307_fadeFrame, FadeBase == 0 ? FadeFrame : FadeFrame + 1)}};
}

// Target colours of scene 1: 0 (31, 20, 0), 1 (31, 20, 5); of scene 2: 0 (6, 0, 31), 1 (6, 7, 30). Each
// component is target + (colour - target) x w, + 0.49998998641967773, truncated:
//   w 0.38, white toward (31, 20, 0): 31, 20 + 4.18, 11.78 -> (31, 24, 12) = $331F
//           black toward (31, 20, 0): 19.22, 12.4, 0 -> (19, 12, 0) = $0193
//           black toward (31, 20, 5): 19.22, 12.4, 3.1 -> (19, 12, 3) = $0D93
//   w 0.1,  white toward (31, 20, 0): 31, 21.1, 3.1 -> (31, 21, 3) = $0EBF
//           black toward (31, 20, 0): 27.9, 18, 0 -> (28, 18, 0) = $025C
//           black toward (31, 20, 5): 27.9, 18, 4.5 -> (28, 18, 4) = $125C
//   w 0.38, white toward (6, 0, 31): 6 + 9.5, 11.78, 31 -> (15, 12, 31) = $7D8F
//           black toward (6, 0, 31): 3.72, 0, 19.22 -> (4, 0, 19) = $4C04
//           black toward (6, 7, 30): 3.72, 4.34, 18.6 -> (4, 4, 19) = $4C84
TEST_F(Family4307, Family4308Correction) {
    runTitleCases({
        correct<256, 0>("scene 1, first correction: 0.38", 0x331F, 0x0193, 0x0D93),
        correct<256, 1>("scene 1, second: 0.1", 0x0EBF, 0x025C, 0x125C),
        correct<256, 3>("scene 1, fourth: 0.1", 0x0EBF, 0x025C, 0x125C),
        correct<256, 4>("scene 1, fifth: 0.38", 0x331F, 0x0193, 0x0D93),
        correct<384, 0>("scene 2, first: 0.38", 0x7D8F, 0x4C04, 0x4C84),
        correct<0, 2>("no scene: nothing", 0x7FFF, 0x0000, 0x0000),
    });
}

TEST_F(Family4307, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4307, 4308, 4309});
}

// family4307.s: BG2's stripes are red on tile pixels 0-1 and blue on 2-7. With the title's REP the
// channels scroll line n by 3 x n, so picture row r (line r + 1, whose value HDMA wrote in the
// line before) shows tile pixel (x + 3r) mod 8 at x. The stub REP runs the game's code: no HDMA.
TEST_F(Family4307, Cartridge) {
    struct Run {
        const char* name;
        bool stub;
        uint64_t hash;
    };
    const Run runs[] = {
        {"the title's REP: BG2 shifted line by line", false, 0x7361adce74602325ull},  // looked at: diagonal stripes
        {"a stub REP: BG2 unshifted", true, 0xddda39429ab22325ull},  // looked at: vertical stripes
    };
    const uint32_t red = test::toRgb(0x001F), blue = test::toRgb(0x7C00);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        titles::prepareTitle(4307);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4307, 0xC2, defaultHandler(0xC2)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4307_BIN), {.title = 4307});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x0010] == 1; }, 60), 0) << "never shown";
        int frames = 0;
        ASSERT_GE(machine.runFramesUntil([&] { return ++frames > 2; }, 5), 0);
        EXPECT_EQ(sys.titleHooks.t4307_hdmaArmed, 0);

        const test::Picture picture = test::exportPicture(sys, 1);
        ASSERT_GT(picture.width, 0);
        const auto expected = [&](int x, int row) {
            const int shift = run.stub ? 0 : 3 * row;
            return ((x + shift) & 7) < 2 ? red : blue;
        };
        // Row 0: red at x 0-1; row 100 (shift 300, 4 mod 8): red at x 4-5; row 200 (600, 0 mod 8): x 0-1.
        if (!run.stub) {
            EXPECT_EQ(picture.at(0, 0), red);
            EXPECT_EQ(picture.at(2, 0), blue);
            EXPECT_EQ(picture.at(0, 100), blue);
            EXPECT_EQ(picture.at(4, 100), red);
            EXPECT_EQ(picture.at(5, 100), red);
            EXPECT_EQ(picture.at(1, 200), red);
        }
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.at(x, y) != expected(x, y) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.at(x, y);
        EXPECT_EQ(wrong, 0);
        const std::string png = test::writePicturePng(picture, std::string("titles_4307_") + (run.stub ? "stub" : "title"));
        EXPECT_FALSE(png.empty());
        const uint64_t hash = test::pictureHash(picture);
        EXPECT_EQ(hash, run.hash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

}  // namespace family4307_tests
}  // namespace KMRD::testing
