// The flicker analysis: still pictures, the level of titles 4184-4187, the black top lines and the
// gates of titles 4278-4280 and 4175.
#include <gtest/gtest.h>

#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/LoadSetUp.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"
#include "emulator/video/flash/lqphoto/tests/HookEmu.h"

namespace {

using lqphoto::FlickerAnalysis;

std::vector<uint32_t> grey(uint8_t v) {
    return std::vector<uint32_t>(512 * 512, uint32_t(v) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8 | 0xFF);
}

// A checkerboard of 16 x 16 blocks (in analysed pixels), inverted on odd frames.
std::vector<uint32_t> checkerboard(int frame) {
    std::vector<uint32_t> w(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Adding frame flips the parity of every block on each frame, so every block changes
            // between consecutive frames.
            const bool on = (((x / 32) + (y / 32) + frame) % 2) != 0;
            const uint8_t v = on ? 255 : 0;
            w[size_t(y) * 512 + size_t(x)] = uint32_t(v) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8 | 0xFF;
        }
    return w;
}

// Both resets come before configureForTitle, so no levels or history carry over from the previous
// case; the title must be one that configureForTitle accepts.
FlickerAnalysis& fresh(uint16_t title) {
    lqphoto::resetFlickerAnalysis();
    lqphoto::resetRgb565Frames();
    EXPECT_TRUE(lqphoto::flickerAnalysis().configureForTitle(title));
    return lqphoto::flickerAnalysis();
}

// Run compares against the current history before flip turns this frame into the previous one;
// swapping the two calls would make every frame compare with itself.
void step(FlickerAnalysis& a, const std::vector<uint32_t>& working) {
    a.Run(working.data());
    lqphoto::rgb565Frames().flip();
}

TEST(FlickerAnalysis, StillPictureAndSettledLevels) {
    struct Case {
        uint16_t title;
        uint8_t low, high;
        float level;
    };
    // With a still grey picture titles 4175 and 4278 settle at level 0 and the full 0-255 range,
    // while 4185 settles at 0.8 with range 2-229.
    for (const Case& c : {Case{4175, 0, 255, 0.0f}, Case{4278, 0, 255, 0.0f}, Case{4185, 2, 229, 0.8f}}) {
        SCOPED_TRACE(c.title);
        FlickerAnalysis& a = fresh(c.title);
        const auto picture = grey(120);
        // Thirty identical frames give the levels time to settle before they are checked.
        for (int frame = 0; frame < 30; ++frame) step(a, picture);
        EXPECT_EQ(a.transitionsThisFrame, 0);
        EXPECT_EQ(a.spreadLevel, 0);
        EXPECT_FLOAT_EQ(a.flickerLevel, c.level);
        EXPECT_EQ(a.outputLow, c.low);
        EXPECT_EQ(a.outputHigh, c.high);
    }
}

TEST(FlickerAnalysis, TopEightLinesAreBlackAndLines232To239NeverCount) {
    FlickerAnalysis& a = fresh(4278);
    auto picture = grey(200);
    // The first frame rises from the cleared previous map; afterwards the still part makes nothing.
    for (int frame = 0; frame < 3; ++frame) step(a, picture);
    // Flicker confined to picture lines 232-239 (rows 464-479 of the working picture).
    for (int frame = 0; frame < 10; ++frame) {
        // Working rows 464-479 alternate between white and black on every frame, while the rest
        // stays the still grey.
        for (int row = 464; row < 480; ++row)
            for (int x = 0; x < 512; ++x) picture[size_t(row) * 512 + size_t(x)] = frame % 2 ? 0xFFFFFFFFu : 0x000000FFu;
        a.Run(picture.data());
        // Block 0 lies in the top eight lines, which read black even though the picture there is
        // grey 200.
        EXPECT_EQ(a.blockLuma[lqphoto::rgb565Frames().currentFrameIndex][0], 0) << "8 black lines on top";
        EXPECT_EQ(a.blockLuma[lqphoto::rgb565Frames().currentFrameIndex][64 * 2], a.blockLuma[lqphoto::rgb565Frames().currentFrameIndex][64 * 59]);
        EXPECT_EQ(a.transitionsThisFrame, 0);
        lqphoto::rgb565Frames().flip();
    }
}

TEST(FlickerAnalysis, GateOfRuleCTitlesOpensAfterFourFlaggedFrames) {
    FlickerAnalysis& a = fresh(4279);
    int firstOpen = -1;
    for (int frame = 0; frame < 12; ++frame) {
        step(a, checkerboard(frame));
        if (a.gateOpen && firstOpen < 0) firstOpen = frame;
        if (!a.gateOpen) {
            // While the gate is closed the target level stays at 0 even with full-screen flicker.
            EXPECT_EQ(a.targetLevel, 0.0f);
        }
    }
    // Frame 0 rises from the cleared previous map, so frames 0-3 are flagged: open at the fourth.
    EXPECT_EQ(firstOpen, 3);
    // Every one of the 12 frames is flagged, so the count ends well above the opening number.
    EXPECT_GT(a.recentFlagCount, 3);
}

// The port 1 high byte the test hands the title 4175 gate through setJoy1HighReader.
uint8_t g_joy = 0;
uint8_t joy() {
    return g_joy;
}

TEST(FlickerAnalysis, GateOf4175) {
    struct Case {
        const char* name;
        uint8_t ram0, ram1;
        uint8_t joy;
        int scrollStep;
        bool holds;
    };
    // Each later row changes the inputs of the first. The expectation is whether the flicker level
    // ends above zero after 40 frames.
    const Case cases[] = {
        {"all conditions, scrolling", 8, 8, 0x01, 16, true},
        {"a work-RAM byte not 8", 8, 7, 0x01, 16, false},
        {"no direction held", 8, 8, 0x00, 16, false},
        {"held but no scroll and no hold left", 8, 8, 0x02, 3, false},
    };
    // The buffer spans all of work RAM, so the watches at 0x40 and 0x41 are accepted.
    std::vector<uint8_t> ram(lqphoto::kWorkRamSize, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Fixture binds the scratch slots, so the scrollWord[0] stores below land in its own
        // words, not the console's.
        lqphototest::Fixture f;
        lqphoto::resetFlickerAnalysis();
        lqphoto::flickerAnalysis().configureForTitle(4175);
        lqphoto::setWorkRamView(ram.data());
        lqphoto::setWatchedWorkRamByte(0, 0x40);
        lqphoto::setWatchedWorkRamByte(1, 0x41);
        ram[0x40] = c.ram0;
        ram[0x41] = c.ram1;
        g_joy = c.joy;
        lqphoto::setJoy1HighReader(joy);
        f.forTitle(4175);
        float lastLevel = 0.0f;
        for (int frame = 0; frame < 40; ++frame) {
            // The scroll word moves by scrollStep a frame, cut to 16 bits.
            lqphoto::titleHookState().scrollWord[0].store(int16_t(frame * c.scrollStep));
            // A whole 256 x 224 RGBA picture alternating between all 0 and all 255 bytes gives the
            // strongest flicker.
            f.present(std::vector<uint8_t>(256 * 224 * 4, uint8_t(frame % 2 ? 255 : 0)));
            lastLevel = lqphoto::flickerAnalysis().flickerLevel;
        }
        // The flicker drives the target up only while the gate holds it.
        EXPECT_EQ(lastLevel > 0.0f, c.holds) << lastLevel;
        // Puts the reader and the view back to their defaults so later cases and tests don't read
        // this stack buffer.
        lqphoto::setJoy1HighReader(nullptr);
        lqphoto::setWorkRamView(nullptr);
    }
}

TEST(FlickerAnalysis, LoadSetUpByTitle) {
    struct Case {
        uint16_t title;
        uint8_t enable;
        uint8_t secondKind;
        float firstParameter;
        uint8_t edge;
    };
    // Title 4000 has no entry, so it is expected to leave enable at 0.
    for (const Case& c : {Case{4184, 1, 1, -100.0f, 90}, Case{4175, 1, 1, 0.0f, 25}, Case{4278, 1, 0, 0.0f, 110},
                          Case{4196, 1, 0, 0.0f, 0}, Case{4000, 0, 0, 0.0f, 0}}) {
        SCOPED_TRACE(c.title);
        // Writes into the history and flips. The checks below then show that setUpForTitle zeroes
        // both frames and resets the frame index.
        lqphoto::rgb565Frames().current()[5] = 77;
        lqphoto::rgb565Frames().flip();
        lqphoto::setUpForTitle(c.title, nullptr);
        const lqphoto::LoadSettings& s = lqphoto::loadSettings();
        EXPECT_EQ(s.enable, c.enable);
        EXPECT_EQ(s.kindBytes[1], c.secondKind);
        EXPECT_EQ(s.parameters[0], c.firstParameter);
        // The count and geometry[4] are the same for every title checked, including the one with
        // no entry.
        EXPECT_EQ(s.count, 36);
        EXPECT_EQ(s.geometry[4], 122880u);
        EXPECT_EQ(lqphoto::flickerAnalysis().edgeThreshold, c.edge);
        EXPECT_EQ(lqphoto::rgb565Frames().currentFrameIndex, 0);
        EXPECT_EQ(lqphoto::rgb565Frames().frames[0][5], 0);
        EXPECT_EQ(lqphoto::rgb565Frames().frames[1][5], 0);
    }
}

} // namespace
