// Fixed-colour flash smoothing of one line: the six-frame history, the runs of the segment walk,
// and the marker bit.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

using colour::make;
// Every entry of a smoothed line comes out with this top bit set, whether or not any colour was
// added to it.
constexpr uint16_t kMarker = 0x8000;

struct Segment {
    int first, last;
};
struct FrameInput {
    uint8_t red, green, blue;
    std::vector<Segment> segments;
};

// One picture line under test, driven frame by frame as the frame runner and renderer 1 drive it.
class SmoothedLine {
public:
    // owner_ must stay declared before k, because k is bound to owner_->ppu in this initializer
    // list and members are initialised in declaration order.
    explicit SmoothedLine(int line = 37) : owner_(makePoweredOn()), k(owner_->ppu), line_(line) {
        std::memset(KPPU::s_fixedColourHistory, 0, sizeof KPPU::s_fixedColourHistory);
        savedFrame_ = g_lineHistoryFrame;
        // The frame counter is a global shared with other tests, so it is saved here and restored
        // in the destructor.
        g_lineHistoryFrame = 1000003; // not a multiple of 6
    }
    ~SmoothedLine() {
        g_lineHistoryFrame = savedFrame_;
        // Clearing the global fixed colour keeps a test's last colour from leaking into later
        // tests.
        ppu::g_fixedColourComponents = {};
    }

    // Each row of the current frame holds 256 entries, so row line_ starts 256 * line_ entries in.
    uint16_t* pixels() { return k.pCurFrame->pPixels + 256 * line_; }

    // Draws the line in `base`, smooths it with this frame's fixed colour and window, ends the frame.
    void frame(const FrameInput& in, uint16_t base) {
        // The frame runner empties this frame's record as the line begins.
        KPPU::s_fixedColourHistory[ppu::historyRecordOffset(uint32_t(line_), g_lineHistoryFrame) + 3] = 0;
        ppu::g_fixedColourComponents = {in.red, in.green, in.blue};
        // Window layout: byte 1 holds the segment count and each segment is a first/last pair from
        // byte 2 on; clearing 8 bytes leaves room for three pairs.
        uint8_t* window = k.subScreen.aColourWindow;
        std::memset(window, 0, 8);
        window[1] = uint8_t(in.segments.size());
        for (size_t s = 0; s < in.segments.size(); ++s) {
            window[2 + 2 * s] = uint8_t(in.segments[s].first);
            window[3 + 2 * s] = uint8_t(in.segments[s].last);
        }
        // With state 1 and step 256, the call must advance both output cursors by 256, which the
        // checks below confirm.
        k.nRenderState = 1;
        k.nLineStep = 256;
        k.mainScreen.pOut = pixels();
        k.subScreen.pOut = KPPU::s_subColourLines;
        // Filling the line with base first makes every entry the smoothing leaves unchanged easy
        // to check.
        std::fill_n(pixels(), 256, base);
        KPPU::smoothFixedColourLine(k);
        EXPECT_EQ(k.mainScreen.pOut, pixels() + 256);
        EXPECT_EQ(k.subScreen.pOut, KPPU::s_subColourLines + 256);
        // Advancing the frame counter makes the next call write the following history record.
        ++g_lineHistoryFrame;
    }

private:
    std::unique_ptr<PpuOwner> owner_;

public:
    KPPU& k;

private:
    int line_;
    uint32_t savedFrame_;
};

// Zero colour and no segments: a frame whose record adds nothing.
const FrameInput kNoColour{0, 0, 0, {}};

TEST(FixedColourSmoothing, OneFrameFlashIsSpreadOverSixFrames) {
    SmoothedLine line;
    const uint16_t base = make(3, 5, 7);
    line.frame({30, 0, 0, {{0, 255}}}, base);
    // 30 x 42 / 256 = 4.92: +4 on every entry, the marker set.
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Green and blue stay at 5 and 7 because the flash has only a red component.
        for (int x : {0, 128, 255}) ASSERT_EQ(line.pixels()[x], make(7, 5, 7) | kMarker) << x;
        line.frame(kNoColour, base);
    }
    // The seventh frame overwrote the flash's record: only the marker.
    for (int x : {0, 128, 255}) EXPECT_EQ(line.pixels()[x], base | kMarker) << x;
}

// Base 0 means each checked red value is exactly the summed contribution of the records.
TEST(FixedColourSmoothing, SixFramesOfRed31AddThirty) {
    SmoothedLine line;
    for (int frame = 0; frame < 6; ++frame) {
        line.frame({31, 0, 0, {{0, 255}}}, 0);
        // frame + 1 records of 31 x 42: 1302 -> 5, ..., 7812 -> 30.
        static constexpr int kRed[6] = {5, 10, 15, 20, 25, 30};
        ASSERT_EQ(line.pixels()[200], make(kRed[frame], 0, 0) | kMarker) << frame;
    }
}

struct RunCase {
    std::string what;
    std::vector<FrameInput> frames; // the last one is checked
    uint16_t base;
    std::vector<std::pair<int, uint16_t>> expected; // position, colour
};

TEST(FixedColourSmoothing, RunsOfTheSegmentWalk) {
    // One record of 31 adds 31 x 42 / 256 = 5.08, truncated to 5.
    const uint16_t red5 = make(5, 0, 0), green5 = make(0, 5, 0);
    // The marker case adds 4 (30 x 42 / 256 = 4.92) to red 1, giving 5. The saturation case adds 5
    // to each component, and 29 + 5, 30 + 5 and 31 + 5 all clamp to 31.
    const std::vector<RunCase> cases = {
        {"records {0, 99} and {50, 149}: four runs",
         {{31, 0, 0, {{0, 99}}}, {0, 31, 0, {{50, 149}}}},
         0,
         {{0, red5 | kMarker}, {49, red5 | kMarker}, {50, make(5, 5, 0) | kMarker}, {99, make(5, 5, 0) | kMarker},
          {100, green5 | kMarker}, {149, green5 | kMarker}, {150, kMarker}, {255, kMarker}}},
        {"three segments of one record, gaps only marked",
         {{0, 0, 31, {{10, 20}, {30, 40}, {200, 255}}}},
         make(1, 1, 1),
         {{9, make(1, 1, 1) | kMarker}, {10, make(1, 1, 6) | kMarker}, {20, make(1, 1, 6) | kMarker},
          {21, make(1, 1, 1) | kMarker}, {29, make(1, 1, 1) | kMarker}, {30, make(1, 1, 6) | kMarker},
          {40, make(1, 1, 6) | kMarker}, {41, make(1, 1, 1) | kMarker}, {199, make(1, 1, 1) | kMarker},
          {200, make(1, 1, 6) | kMarker}, {255, make(1, 1, 6) | kMarker}}},
        {"a segment that starts where another record's ends",
         {{31, 0, 0, {{0, 63}}}, {0, 31, 0, {{64, 127}}}},
         0,
         {{63, red5 | kMarker}, {64, green5 | kMarker}, {127, green5 | kMarker}, {128, kMarker}}},
        {"one-entry segments", {{31, 0, 0, {{0, 0}, {255, 255}}}}, 0,
         {{0, red5 | kMarker}, {1, kMarker}, {254, kMarker}, {255, red5 | kMarker}}},
        {"an entry with the marker still receives the colour",
         {{30, 0, 0, {{0, 255}}}},
         uint16_t(make(1, 0, 0) | kMarker),
         {{0, make(5, 0, 0) | kMarker}, {255, make(5, 0, 0) | kMarker}}},
        {"components saturate at 31",
         {{31, 31, 31, {{0, 255}}}},
         make(29, 30, 31),
         {{17, make(31, 31, 31) | kMarker}}},
        {"no segment anywhere: only the marker",
         {{31, 31, 31, {}}, {31, 31, 31, {}}},
         make(9, 8, 7),
         {{0, make(9, 8, 7) | kMarker}, {255, make(9, 8, 7) | kMarker}}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh line per case clears the history, so records from one case never add to the
        // next.
        SmoothedLine line;
        for (const FrameInput& f : c.frames) line.frame(f, c.base);
        for (const auto& [x, colour] : c.expected) EXPECT_EQ(line.pixels()[x], colour) << "x = " << x;
    }
}

TEST(FixedColourSmoothing, RecordsWithCountZeroAddNothing) {
    SmoothedLine line(12);
    // Older records keep colours and segments but have count 0 (lines not drawn in their frames).
    for (int slot = 0; slot < 6; ++slot) {
        uint8_t* record = KPPU::s_fixedColourHistory + ppu::historyRecordOffset(12, uint32_t(slot));
        // Bytes 0 to 2 are full-white components, byte 3 is the count that frame() clears, and the
        // segment after it covers 0 to 255; so only the zero count keeps these records from
        // adding.
        const uint8_t stale[10] = {31, 31, 31, 0, 0, 255, 0, 0, 0, 0};
        std::memcpy(record, stale, sizeof stale);
    }
    line.frame(kNoColour, make(2, 3, 4));
    for (int x = 0; x < 256; ++x) ASSERT_EQ(line.pixels()[x], make(2, 3, 4) | kMarker) << x;
}

TEST(FixedColourSmoothing, LinesOutsideTheHistoryAreOnlyMarked) {
    SmoothedLine line;
    KPPU& k = line.k;
    // A copy of the first 14400 history bytes, compared at the end to show neither call below
    // touches the history.
    std::vector<uint8_t> history(KPPU::s_fixedColourHistory, KPPU::s_fixedColourHistory + 14400);
    ppu::g_fixedColourComponents = {31, 31, 31};
    // Full white over one whole-line segment, so any colour written would be visible.
    k.subScreen.aColourWindow[1] = 1;
    k.subScreen.aColourWindow[2] = 0;
    k.subScreen.aColourWindow[3] = 255;

    // A 512-entry line far down the buffer: index 300.
    k.nRenderState = 2;
    // With a negative step the main cursor moves back 512 entries while the sub-screen cursor
    // still moves forward 512.
    k.nLineStep = -512;
    uint16_t* wide = k.pCurFrame->pPixels + 300 * 512;
    std::fill_n(wide, 512, make(1, 2, 3));
    k.mainScreen.pOut = wide;
    k.subScreen.pOut = KPPU::s_subColourLines;
    KPPU::smoothFixedColourLine(k);
    for (int x = 0; x < 512; ++x) ASSERT_EQ(wide[x], make(1, 2, 3) | kMarker) << x;
    EXPECT_EQ(k.mainScreen.pOut, wide - 512);
    EXPECT_EQ(k.subScreen.pOut, KPPU::s_subColourLines + 512);

    // A damaged cursor before the frame (in the buffer before it): nothing is written, the
    // pointers still move on.
    k.nRenderState = 1;
    k.nLineStep = 256;
    // With frame 1 current and the cursor in frame 0, the cursor lies before the current frame's
    // buffer.
    k.pCurFrame = &k.aFrames[1];
    uint16_t* other = k.aFrames[0].pPixels + 256 * 5;
    std::fill_n(other, 256, make(4, 4, 4));
    k.mainScreen.pOut = other;
    KPPU::smoothFixedColourLine(k);
    EXPECT_EQ(k.mainScreen.pOut, other + 256);
    // Here not even the marker is set.
    for (int x = 0; x < 256; ++x) ASSERT_EQ(other[x], make(4, 4, 4)) << x;

    EXPECT_EQ(std::vector<uint8_t>(KPPU::s_fixedColourHistory, KPPU::s_fixedColourHistory + 14400), history);
}

} // namespace
} // namespace KMRD::test
