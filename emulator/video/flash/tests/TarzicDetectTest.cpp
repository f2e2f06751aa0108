// Flash detection on synthetic clips and on statistics set by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicMath.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

using flashtest::Picture;

// Records the first frame on which each detection stage fired, with -1 meaning it never fired
// during the run, plus the largest number of counted sign flips seen in any single cell.
struct Trace {
    int32_t firstAllAlive = -1;   // first frame with lumTurns[0] alive in every cell
    int32_t firstFullArea = -1;   // first frame with lumArea[0] == weightTotal
    int32_t firstFlag = -1;
    int32_t firstActive = -1;
    int32_t firstDecision = -1;
    // The per-cell counts behind the two maxima live in runClip, and the maxima are taken over all
    // cells and frames.
    int32_t maxLumTurnsPerCell = 0;
    int32_t maxRedTurnsPerCell = 0;
};

// Works for either filter size through Filter::kCells. Before each frame it copies the signs and
// each cell's last lumTurns entry, runs ProcessFrame, then compares against those copies to count
// turns and to note each stage's first firing.
template <class Filter, class Clip> Trace runClip(Filter& filter, int32_t frames, Clip clip) {
    Trace trace;
    int32_t lumTurnCount[Filter::kCells] = {};
    int32_t redTurnCount[Filter::kCells] = {};
    for (int32_t frame = 0; frame < frames; ++frame) {
        float lumSigns[Filter::kCells];
        float redSigns[Filter::kCells];
        // ProcessFrame updates the signs in place, so the previous frame's values must be copied
        // before the call to detect a flip.
        std::memcpy(lumSigns, filter.lumSign, sizeof lumSigns);
        std::memcpy(redSigns, filter.redSign, sizeof redSigns);
        int32_t lastLum[Filter::kCells];
        // Read before the frame: a last entry of 0 here, followed by a sign of -1 after it, is the
        // timeout restart that the count below leaves out.
        for (int i = 0; i < Filter::kCells; ++i) lastLum[i] = filter.lumTurns[i][5];
        Picture picture = clip(frame);
        filter.ProcessFrame(picture.data());
        bool allAlive = true;
        for (int i = 0; i < Filter::kCells; ++i) {
            // One cell whose slot 0 is still 0 makes the whole frame not all-alive.
            allAlive = allAlive && filter.lumTurns[i][0] > 0;
            // A turn flips the sign (a timeout restart sets -1 with the last entry at 0 before).
            if (filter.lumSign[i] != lumSigns[i] && !(lastLum[i] == 0 && filter.lumSign[i] == -1.0f))
                ++lumTurnCount[i];
            // Red flips are counted on any change, because the timeout exclusion applies only to
            // luminance.
            if (filter.redSign[i] != redSigns[i]) ++redTurnCount[i];
            trace.maxLumTurnsPerCell = std::max(trace.maxLumTurnsPerCell, lumTurnCount[i]);
            trace.maxRedTurnsPerCell = std::max(trace.maxRedTurnsPerCell, redTurnCount[i]);
        }
        // The "< 0" guards keep the earliest frame, so a stage that fires again later does not
        // move its entry.
        if (allAlive && trace.firstAllAlive < 0) trace.firstAllAlive = frame;
        if (filter.lumArea[0] == filter.weightTotal && trace.firstFullArea < 0) trace.firstFullArea = frame;
        if (filter.lumFlag[0] && trace.firstFlag < 0) trace.firstFlag = frame;
        if (filter.lumActive && trace.firstActive < 0) trace.firstActive = frame;
        if (filter.decision && trace.firstDecision < 0) trace.firstDecision = frame;
    }
    return trace;
}

TEST(TarzicDetect, ClipTraces) {
    struct Case {
        const char* name;
        Picture (*clip)(int32_t frame);
        Trace expected;
    };
    // Expected values follow Trace's field order. In the last two fields, 1 means "at most one"
    // and 0 means "not checked" (see the check below).
    const Case cases[] = {
        {"still", [](int32_t) { Picture p(256, 224); p.fill(200, 40, 40); return p; },
         {-1, -1, -1, -1, -1, 1, 1}},
        // Turns at frames 4, 8, 12, 16 and 20: the fifth makes slot 0 live everywhere.
        {"black/white every 4 frames", [](int32_t f) { return flashtest::blackWhite(256, 224, f); },
         {20, 20, 20, 20, 20, 0, 0}},
        // The centre cell weighs 4 of 16: never above a third.
        {"centre cell only", [](int32_t f) {
             Picture p(256, 224);
             // (f / 4) % 2 gives black for frames 0-3, white for 4-7, and so on.
             const uint8_t v = (f / 4) % 2 ? 255 : 0;
             // The rectangle is the middle half of each dimension: columns 64-191 of 256 and rows
             // 56-167 of 224.
             p.fillRect(64, 56, 192, 168, v, v, v);
             return p;
         },
         {-1, -1, -1, -1, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new filter, so no history carries over from one clip to the next.
        zund::Tarzic33* filter = zund::createTarzic33();
        ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
        const Trace t = runClip(*filter, 120, c.clip);
        EXPECT_EQ(t.firstAllAlive, c.expected.firstAllAlive);
        EXPECT_EQ(t.firstFullArea, c.expected.firstFullArea);
        EXPECT_EQ(t.firstFlag, c.expected.firstFlag);
        EXPECT_EQ(t.firstActive, c.expected.firstActive);
        EXPECT_EQ(t.firstDecision, c.expected.firstDecision);
        // Only the still clip bounds its turn counts. It allows a single flip away from the
        // cleared start, and its decision must stay 0 at the end of the run.
        if (c.expected.maxLumTurnsPerCell == 1) {
            EXPECT_LE(t.maxLumTurnsPerCell, 1);
            EXPECT_LE(t.maxRedTurnsPerCell, 1);
            EXPECT_EQ(filter->decision, 0);
        }
        zund::destroyTarzic(filter);
    }
}

// The 5 x 5 filter reaches full area and a decision on frame 20, the same frame as the 3 x 3
// filter in ClipTraces.
TEST(TarzicDetect, LargeFilterSeesTheSameAlternation) {
    zund::Tarzic55* filter = zund::createTarzic55();
    ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
    const Trace t = runClip(*filter, 40, [](int32_t f) { return flashtest::blackWhite(256, 224, f); });
    EXPECT_EQ(t.firstFullArea, 20);
    EXPECT_EQ(t.firstDecision, 20);
    zund::destroyTarzic(filter);
}

// Sets every cell's mean square to one grey level and runs the detection alone.
template <class Filter> void detectGrey(Filter& filter, float level) {
    // Writes the statistics directly and calls DetectFlash, which skips ProcessFrame's pixel work
    // completely.
    for (int i = 0; i < Filter::kCells; ++i) filter.cellSumSq[i] = zund::Colour{{level, level, level, 1.0f}};
    filter.DetectFlash();
}

TEST(TarzicDetect, EstablishedStateLastsAtLeastMinActiveFrames) {
    zund::Tarzic33* filter = zund::createTarzic33();
    ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
    // A flag that holds for 4 frames only.
    for (auto& turns : filter->lumTurns)
        for (int32_t& entry : turns) entry = 5;
    int32_t activeFrames = 0;
    int32_t flaggedFrames = 0;
    for (int frame = 0; frame < 40; ++frame) {
        detectGrey(*filter, 10.0f);
        flaggedFrames += filter->lumFlag[0];
        if (filter->lumActive) {
            // If activeFrames equals the frame index, the active frames form one unbroken run that
            // starts at frame 0.
            EXPECT_EQ(activeFrames, frame) << "lumActive must be one run from the start";
            ++activeFrames;
        }
    }
    EXPECT_EQ(flaggedFrames, 4);
    // A 4-frame flag keeps lumActive on for 22 frames.
    EXPECT_EQ(activeFrames, 22);

    // A state that lasted longer than 22 frames ends on the first frame without its flag.
    filter->Reset();
    for (int frame = 0; frame < 30; ++frame) {
        // Slot 0 is refreshed every frame, so the flag never lapses during these 30 frames.
        for (auto& turns : filter->lumTurns) turns[0] = 10;
        detectGrey(*filter, 10.0f);
        ASSERT_TRUE(filter->lumActive);
    }
    for (auto& turns : filter->lumTurns) turns[0] = 0;
    detectGrey(*filter, 10.0f);
    EXPECT_FALSE(filter->lumFlag[0]);
    EXPECT_FALSE(filter->lumActive);
    zund::destroyTarzic(filter);
}

TEST(TarzicDetect, SwingOfExactlyTheThresholdMakesNoTurn) {
    for (const float margin : {0.0f, -0.001f}) {
        SCOPED_TRACE(margin);
        zund::Tarzic33* filter = zund::createTarzic33();
        ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
        // Cell 4 is the first that test reads, where the rise from the cleared extreme to 100 sets
        // the sign to +1 and records lumExtreme.
        detectGrey(*filter, 100.0f);  // the first turn, up from the cleared extreme
        ASSERT_EQ(filter->lumSign[4], 1.0f);
        const float high = zund::tarzic::dot(zund::tarzic::kW, filter->lumExtreme[4]);
        const zund::Colour low{{60.0f, 60.0f, 60.0f, 1.0f}};
        // The threshold equals the weighted drop from the high to the low, so margin -0.001 puts
        // the drop slightly above the threshold.
        filter->lumThreshold = high - zund::tarzic::dot(zund::tarzic::kW, low) + margin;
        for (int i = 0; i < 9; ++i) filter->cellSumSq[i] = low;
        filter->DetectFlash();
        // Exactly the threshold: no turn; a hair more: a turn.
        EXPECT_EQ(filter->lumSign[4], margin == 0.0f ? 1.0f : -1.0f);
        zund::destroyTarzic(filter);
    }
}

TEST(TarzicDetect, ResetClearsHistoryButKeepsSignsAndAverages) {
    zund::Tarzic33* filter = zund::createTarzic33();
    ASSERT_TRUE(filter->Configure(256, 224, 256, 0));
    // 30 alternating frames leave signs, averages and turn history that are not zero, so Reset has
    // something to clear.
    for (int frame = 0; frame < 30; ++frame) {
        Picture p = flashtest::blackWhite(256, 224, frame);
        filter->ProcessFrame(p.data());
    }
    const float sign = filter->lumSign[0];
    const float average = filter->slowAverage[0].v[0];
    const uint8_t decision = filter->decision;
    filter->Reset();
    // Signs, the slow average and the decision survive Reset, while lumActive, the turn history,
    // the snapshot and its countdown are cleared.
    EXPECT_EQ(filter->lumSign[0], sign);
    EXPECT_EQ(filter->slowAverage[0].v[0], average);
    EXPECT_EQ(filter->decision, decision);
    EXPECT_EQ(filter->lumActive, 0);
    EXPECT_EQ(filter->lumTurns[0][5], 0);
    EXPECT_EQ(filter->snapshot[0].v[1], 0.5f);
    EXPECT_EQ(filter->snapshotCountdown, -1);
    zund::destroyTarzic(filter);
}

} // namespace
