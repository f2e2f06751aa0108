// The rollback overlay's sprite list for fixture recorder states.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "emulator/video/overlay/RollbackOverlay.h"

namespace {

// Frames of a made-up atlas, one row each, so that a sprite's source row names its frame. "seekbar" comes
// first: it prefixes the three other seek bar names, and the last matching frame wins.
const struct {
    // The atlas frame name with its extension, plus the frame's width and height in pixels. Every
    // width fits the 128-pixel atlas and every height fits one row.
    const char* file;
    int32_t w, h;
} kFrames[] = {
    {"seekbar.png", 120, 10},       {"seekbar_played.png", 3, 6}, {"seekbar_chapter.png", 4, 6},
    {"seekbar_arrow.png", 9, 8},    {"num_0.png", 14, 22},        {"num_1.png", 14, 22},
    {"num_2.png", 14, 22},          {"num_3.png", 14, 22},        {"num_4.png", 14, 22},
    {"num_5.png", 14, 22},          {"num_6.png", 14, 22},        {"num_7.png", 14, 22},
    {"num_8.png", 14, 22},          {"num_9.png", 14, 22},        {"num_colon.png", 6, 22},
    {"num_dot.png", 6, 22},         {"icon_L.png", 40, 30},       {"icon_R.png", 40, 30},
    {"arrow_L_on.png", 20, 16},     {"arrow_L_off.png", 20, 16},  {"arrow_R_on.png", 20, 16},
    {"arrow_R_off.png", 20, 16},    {"icon_start.png", 50, 20},   {"icon_colon.png", 6, 20},
    {"icon_gameStart.png", 80, 20}, {"icon_Y.png", 20, 20},       {"icon_B.png", 20, 20},
    {"icon_play.png", 30, 20},      {"icon_stop.png", 30, 20},    {"icon_back.png", 30, 20},
    {"count_gauge.png", 120, 20},   {"count_bar.png", 3, 8},
};
// Each of the 32 frames gets its own 32-pixel row, making the atlas 1024 pixels high.
constexpr int32_t kRowHeight = 32;

// Builds only the frame table: x is always 0 and y is the row times kRowHeight, so num_3, the
// eighth entry, sits at y 224. No pixels are set, as these tests read sprite geometry alone.
void fillAtlas(SpriteAtlas& atlas) {
    atlas.width = 128;
    atlas.height = kRowHeight * int32_t(std::size(kFrames));
    int32_t row = 0;
    for (const auto& f : kFrames) {
        SpriteAtlas::Frame frame{};
        std::snprintf(frame.name, sizeof frame.name, "%s", f.file);
        frame.x = 0;
        frame.y = row++ * kRowHeight;
        frame.w = f.w;
        frame.h = f.h;
        atlas.frames.push_back(frame);
    }
}

// Recovers a sprite's frame from its v coordinate. For num_3, v is 224 / 1024 = 0.21875; 0.21875 ×
// 1024 + 0.5 truncates to 224, and 224 / 32 gives row 7. A zero du marks an untextured rectangle,
// printed as "-".
std::string frameOf(const SpriteDraw& sprite, const SpriteAtlas& atlas) {
    if (sprite.du == 0.0f) return "-";
    // Adding 0.5 before truncating keeps a v that lands a hair below the row start from falling to
    // the previous row.
    const int32_t row = int32_t(sprite.v * float(atlas.height) + 0.5f) / kRowHeight;
    std::string name = kFrames[row].file;
    // Drops the four characters of ".png", which every entry ends with.
    return name.substr(0, name.size() - 4);
}

// One text line per sprite in draw order: frame, x, y, w, h, the four colour channels to two
// decimals, and the blend value. The golden file and every expected string below use this layout.
std::string listText(const SpriteList& sprites, const SpriteAtlas& atlas) {
    std::ostringstream text;
    char line[160];
    for (const SpriteDraw& s : sprites) {
        std::snprintf(line, sizeof line, "%s %d %d %d %d %.2f %.2f %.2f %.2f %d\n", frameOf(s, atlas).c_str(), s.x, s.y,
                      s.w, s.h, s.red, s.green, s.blue, s.alpha, s.blend);
        text << line;
    }
    return text.str();
}

// Sets up replay mode with entries entries of length frames each, playback in entry current with
// played frames done in it, and the test atlas.
void fillFixtureState(RollbackOverlayState& state, uint32_t entries, uint32_t length, uint32_t current,
                      uint32_t played) {
    state.replay = true;
    state.entryCount = entries;
    for (uint32_t i = 0; i < entries; ++i) state.entryLengths[i] = length;
    state.current = current;
    state.playedInCurrent = played;
    fillAtlas(state.uiAtlas);
}

// Lines of the list whose frame is name.
std::vector<std::string> linesOf(const std::string& text, const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Matching the name plus a space keeps "seekbar" from catching "seekbar_played" and the other
    // longer names, and lets "-" pick out just the untextured sprites.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, name.size() + 1, name + " ") == 0) lines.push_back(line);
    return lines;
}

// Three entries of 1200 frames with entry 1 half played: 1200 + 600 of 3600 frames are done. The
// whole list is checked against the golden file, then single lines against hand-worked values.
TEST(RollbackOverlay, SpriteListOfTheFixtureState) {
    RollbackOverlayState state;
    fillFixtureState(state, 3, 1200, 1, 600);
    SpriteList sprites;
    drawRollbackUi(sprites, state);
    const std::string actual = listText(sprites, state.uiAtlas);
    // VIDEO_TEST_FIXTURES is a path string given at build time. If the file cannot be opened, the
    // golden text is empty and the check fails, printing the actual list.
    std::ifstream file(VIDEO_TEST_FIXTURES "/overlay_list.txt");
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(actual, golden.str()) << "actual list:\n" << actual;

    // Worked by hand: 1,800 of 3,600 frames left is 30 s, "00:30.00"; half the bar played (19 pieces of 3).
    const auto digits = linesOf(actual, "num_0");
    // "00:30.00" shows five zeros and one 3 among its six digit sprites.
    EXPECT_EQ(digits.size(), 5u);
    // x 1135 is the third digit's centre, 1142, less half its 14-pixel width, matching the digit
    // positions used in the next test.
    EXPECT_EQ(linesOf(actual, "num_3"), std::vector<std::string>{"num_3 1135 626 14 22 1.00 1.00 1.00 1.00 0"});
    EXPECT_EQ(linesOf(actual, "seekbar_played"),
              std::vector<std::string>{"seekbar_played 1094 603 57 6 1.00 1.00 1.00 1.00 0"});
    // Marks at the starts of the first two entries: trunc(0 - 2) and trunc(38 - 2) from the bar's left end.
    EXPECT_EQ(linesOf(actual, "seekbar_chapter"),
              (std::vector<std::string>{"seekbar_chapter 1092 603 4 6 1.00 1.00 1.00 1.00 1",
                                        "seekbar_chapter 1130 603 4 6 1.00 1.00 1.00 1.00 1"}));
    EXPECT_EQ(linesOf(actual, "seekbar_arrow"),
              std::vector<std::string>{"seekbar_arrow 1148 592 9 8 1.00 1.00 1.00 1.00 1"});
    // Counts the untextured rectangles, which frameOf prints as "-".
    EXPECT_EQ(linesOf(actual, "-").size(), 4u);
}

// Each case checks the six time digits and the chapter-mark count. In all four cases the count is
// one less than the number of entries.
TEST(RollbackOverlay, TimeAndChapterMarksForOtherRings) {
    const struct {
        uint32_t entries, length, current, played;
        const char* digits;   // minutes, seconds, hundredths as the six digit sprites show them
        size_t chapterMarks;
    } cases[] = {
        {1, 3600, 0, 1800, "003000", 0},
        {1, 0, 0, 0, "000000", 0},          // an empty ring: no division by zero, no mark
        {6, 36000, 2, 1, "395998", 5},      // 143,999 frames left: 39:59.98
        {2, 1000, 1, 1000, "000000", 1},
    };
    // In the last case every frame is played: 2 × 1000 in all and 1000 + 1000 done, so 0 are left
    // and the digits read "000000".
    for (const auto& c : cases) {
        RollbackOverlayState state;
        fillFixtureState(state, c.entries, c.length, c.current, c.played);
        SpriteList sprites;
        drawRollbackUi(sprites, state);
        const std::string text = listText(sprites, state.uiAtlas);
        std::string digits;
        // Centres of the six digit sprites. Subtracting 7, half the 14-pixel digit width, gives
        // their x, and y 626 is the digit row. substr(4) strips "num_" to leave the digit.
        for (int32_t x : {1100, 1118, 1142, 1160, 1184, 1202})
            for (const SpriteDraw& s : sprites)
                if (s.x == x - 7 && s.y == 626) digits += frameOf(s, state.uiAtlas).substr(4);
        EXPECT_EQ(digits, c.digits) << c.entries << " x " << c.length;
        EXPECT_EQ(linesOf(text, "seekbar_chapter").size(), c.chapterMarks) << c.entries;
    }
}

// Draws 120 times on one paused state. The arrow shows at full alpha for 30 presents and at
// another alpha for the next 30, then the cycle repeats once more.
TEST(RollbackOverlay, PausedSeekArrowBlinksThirtyOnThirtyOff) {
    RollbackOverlayState state;
    fillFixtureState(state, 3, 1200, 1, 600);
    state.mainLoopPaused = true;
    std::string pattern;
    for (int present = 0; present < 120; ++present) {
        SpriteList sprites;
        drawRollbackUi(sprites, state);
        for (const SpriteDraw& s : sprites)
            if (frameOf(s, state.uiAtlas) == "seekbar_arrow") pattern += s.alpha == 1.0f ? 'V' : '.';
    }
    const std::string second = std::string(30, 'V') + std::string(30, '.');
    EXPECT_EQ(pattern, second + second);
    // Not paused: always shown, "icon_stop" instead of "icon_play".
    state.mainLoopPaused = false;
    SpriteList sprites;
    drawRollbackUi(sprites, state);
    const std::string text = listText(sprites, state.uiAtlas);
    // The last six characters are an alpha of 1.00 followed by a blend of 1.
    EXPECT_EQ(linesOf(text, "seekbar_arrow")[0].substr(linesOf(text, "seekbar_arrow")[0].size() - 6), "1.00 1");
    EXPECT_EQ(linesOf(text, "icon_stop").size(), 1u);
    EXPECT_EQ(linesOf(text, "icon_play").size(), 0u);
}

// After a seek step, arrow_L_on is drawn for seven presents and then no longer appears.
// arrow_R_off is drawn on every present.
TEST(RollbackOverlay, ArrowLightsForSevenPresentsAfterASeek) {
    RollbackOverlayState state;
    fillFixtureState(state, 3, 1200, 1, 600);
    state.backRepeatTime = 0.0f;   // a seek step
    std::string pattern;
    for (int present = 0; present < 10; ++present) {
        SpriteList sprites;
        drawRollbackUi(sprites, state);
        const std::string text = listText(sprites, state.uiAtlas);
        pattern += linesOf(text, "arrow_L_on").size() == 1 ? 'L' : '.';
        EXPECT_EQ(linesOf(text, "arrow_R_off").size(), 1u);
    }
    EXPECT_EQ(pattern, "LLLLLLL...");
}

// With the countdown running, only the four black border rectangles and the gauge with its fill
// are drawn. The side bars are 202 wide, from x −1 and from 1079, so they reach past both edges of
// the 1280-wide screen. The top and bottom bars are 24 high and lie between them, and the fill
// starts 3 pixels right of the gauge, at x 72.
TEST(RollbackOverlay, CountdownDrawsOnlyBarsAndGauge) {
    RollbackOverlayState state;
    fillFixtureState(state, 3, 1200, 1, 600);
    state.countdownActive = true;
    state.countdownFramesLeft = 30;
    SpriteList sprites;
    drawRollbackUi(sprites, state);
    EXPECT_EQ(listText(sprites, state.uiAtlas),
              "- -1 0 202 720 0.00 0.00 0.00 1.00 0\n"
              "- 1079 0 202 720 0.00 0.00 0.00 1.00 0\n"
              "- 201 696 878 24 0.00 0.00 0.00 1.00 0\n"
              "- 201 0 878 24 0.00 0.00 0.00 1.00 0\n"
              "count_gauge 69 615 120 20 1.00 1.00 1.00 1.00 0\n"
              "count_bar 72 619 57 8 1.00 1.00 1.00 1.00 0\n");
}

} // namespace
