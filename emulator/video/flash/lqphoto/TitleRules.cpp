/*
 * Chooses, once per presented frame, the effect or filter for the running title.
 * applyFlashingFilter tries fixedChoice, which sets constant settings, and otherwise
 * followingRule, which reads TitleHookState counters, watched work-RAM bytes and its own
 * HookLocals to vary settings frame by frame; it then decrements the emulator's present counter,
 * never below zero. Filters named through callFilter run at once on the pictures given by
 * setPresentedPictures, while the other rules only fill state() for runEffect. g_locals.counter is
 * used by several titles' rules, but only one rule runs for a given title.
 */
#include "emulator/video/flash/lqphoto/TitleRules.h"

#include <algorithm>
#include <cmath>

#include "emulator/shell/Emulator.h"
#include "emulator/cpu/System.h"
#include "emulator/video/flash/lqphoto/FlashingFilter.h"
#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace lqphoto {

namespace {

using Method = FilterCall::Method;

// Counters of the hook itself: zero at start, kept for the whole process (a state load leaves them).
struct HookLocals {
    int32_t counter = 0;
    float level = 0.0f;
    uint8_t lastWatchedByte = 0;
    int32_t directionCount = 0;  // title 4175's gate
    int32_t holdCount = 0;
    int16_t lastScroll[2] = {};
} g_locals;

FilterCall g_lastCall;
const uint32_t* g_working = nullptr;
uint32_t* g_output = nullptr;
// Replaced through setJoy1HighReader; a null reader restores this default.
uint8_t (*g_readJoy1H)() = &KMRD::System::readJoy1H;

bool inRange(uint16_t title, uint16_t first, uint16_t last) {
    return title >= first && title <= last;
}

bool isOneOf(uint16_t title, std::initializer_list<uint16_t> titles) {
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// Title 4175 holds the analysis target only while the player scrolls the screen in its map scene.
void gateOf4175(FlickerAnalysis& analysis) {
    const TitleHookState& h = titleHookState();
    // The low four bits of the joypad's high byte; any of them counts as held.
    const bool held = (g_readJoy1H() & 0x0Fu) != 0;
    // Rises while held and falls otherwise, within 0..40.
    g_locals.directionCount = std::clamp(g_locals.directionCount + (held ? 1 : -1), 0, 40);
    bool scroll = false;
    for (int i = 0; i < 2; ++i) {
        const int16_t now = h.scrollWord[i].load();
        // A scroll is a move of exactly 16 in either scroll word since the previous call.
        scroll = scroll || std::abs(int32_t(now) - int32_t(g_locals.lastScroll[i])) == 16;
        g_locals.lastScroll[i] = now;
    }
    g_locals.holdCount = std::clamp(g_locals.holdCount, 0, 60);
    // Requires the net count to exceed 30 and the direction to be held now.
    const bool direction = g_locals.directionCount > 30 && held;
    if (!direction) g_locals.holdCount = 0;
    // In the scene (both watched bytes 8) a scroll keeps the target for 60 more frames and each
    // following frame uses one up; anything else zeroes the target.
    if (direction && watchedWorkRamByte(0) == 8 && watchedWorkRamByte(1) == 8) {
        if (scroll) {
            g_locals.holdCount = 60;
            return;
        }
        if (g_locals.holdCount > 0) {
            --g_locals.holdCount;
            return;
        }
    }
    analysis.targetLevel = 0.0f;
}

void runFlickerAnalysis(uint16_t title) {
    FlickerAnalysis& analysis = flickerAnalysis();
    // The analysis steps run in this fixed order every frame, with the gate applied before the
    // level update so it sees the chosen target.
    analysis.BuildTiles(g_working);
    analysis.BlockLuma();
    analysis.Smooth();
    analysis.CountTransitions();
    analysis.ChooseTarget();
    if (title == 4175) gateOf4175(analysis);
    analysis.UpdateLevel();
    LqPhotoState& s = state();
    // The analysis result becomes effect 15's range; e.g. outputHigh 255 gives rangeHigh 1.
    s.effectType = kFixedRange;
    s.factor = 1.0f;
    s.rangeLow = float(analysis.outputLow) / 255.0f;
    s.rangeHigh = float(analysis.outputHigh) / 255.0f;
}

// Runs the named filter on the picture being presented and flips currentFrameIndex; outside a
// present (no pictures) the call is only recorded and the picture shown as it is.
void callFilter(Method method, float a, float b, float c, float d) {
    g_lastCall.method = method;
    g_lastCall.arguments[0] = a;
    g_lastCall.arguments[1] = b;
    g_lastCall.arguments[2] = c;
    g_lastCall.arguments[3] = d;
    // Without pictures only the call is recorded and the frame is copied unchanged.
    if (g_working == nullptr || g_output == nullptr) {
        state().effectType = kCopy;
        return;
    }
    // Prepared tells runEffect to keep what the filter wrote; the flicker analysis then replaces
    // it with effect 15.
    state().effectType = kPrepared;
    switch (method) {
    case Method::RiseFilter:
        FlashingFilter::IntegrateMotionBlurRiseFilter(g_working, g_output, int32_t(a), int32_t(b), uint8_t(c), d);
        break;
    case Method::RiseLine:
        FlashingFilter::IntegrateMotionBlurRiseLineFilter(g_working, g_output, int32_t(a), int32_t(b));
        break;
    case Method::MotionBlur:
        FlashingFilter::IntegrateMotionBlurFilter(g_working, g_output, a, uint8_t(b), c, uint8_t(d));
        break;
    case Method::FlickerAnalysis:
        runFlickerAnalysis(uint16_t(a));
        break;
    case Method::None:
        break;
    }
    // Every call with pictures flips the frames, including Method::None.
    rgb565Frames().flip();
}

void dimEveryColumn(float factor) {
    state().effectType = kDimEveryColumn;
    state().factor = factor;
}

void dimThroughHistory(float factor) {
    state().effectType = kDimThroughHistory;
    state().factor = factor;
}

void dimByCap(uint8_t cap, float factor, int32_t columnLayout) {
    LqPhotoState& s = state();
    s.effectType = kDimByCap;
    s.brightnessCap = cap;
    s.factor = factor;
    s.columnLayout = columnLayout;
    s.rowLayout = 2;
}

// A quarter of the samples of the region as the previous call left it (0 before the first call).
int32_t quarterOfSamples() {
    const LqPhotoState& s = state();
    if (s.columnStep == 0 || s.rowStep == 0) return 0;
    // The samples of the region; e.g. width 512, height 480, both steps 2 give 256 x 240 / 4 =
    // 15360.
    return int32_t((s.width / s.columnStep) * (s.height / s.rowStep) / 4);
}

int32_t allSamples() {
    const LqPhotoState& s = state();
    if (s.columnStep == 0 || s.rowStep == 0) return 0;
    return int32_t((s.width / s.columnStep) * (s.height / s.rowStep));
}

void detectorRates(float rise, float hold, float fall) {
    state().riseRate = rise;
    state().holdRate = hold;
    state().fallRate = fall;
}

// Titles 4139 and 4158: the loud settings while the game's flash scene runs, else the quiet ones.
void watchedDetector(bool loud, float rateLimit, int8_t diffThreshold, int32_t redWeight) {
    LqPhotoState& s = state();
    s.effectType = kDimWithChangeLimit;
    s.factor = 0.878f;
    detectorRates(0.1f, 1.0f / 30.0f, 1.0f / 30.0f);
    if (loud) {
        s.rateLimit = rateLimit;
        s.diffThreshold = diffThreshold;
        s.redWeight = redWeight;
        // Loud: the given limit and thresholds, with a quarter of the samples enough for a flash.
        s.countThreshold = quarterOfSamples();
    } else {
        // Quiet: changes are unlimited (1 x 255) and a flash needs every sample to change by at
        // least 127 classes.
        s.rateLimit = 1.0f;
        s.diffThreshold = 127;
        s.redWeight = 1;
        s.countThreshold = allSamples();
    }
}

// Indexed by bits 8-15 of flagWord; indexes above 33 use a step of 1.
constexpr int32_t kSpeedTable[34] = {4, 1, 3, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 5, 1, 1, 1,
                                     1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7, 4, 1, 2};

constexpr int16_t kSignature4263[32] = {0,   0,   992,   992,   9389,  15635, 24059, 87,    95,    11691, 265,
                                        432, 567, 733,   12159, 23519, 0,     0,     0,     0,     0,     0,
                                        0,   702, 863,   11691, 0,     8488,  11691, 15919, 23286, 30653};

bool signatureMatches(const TitleHookState& h) {
    for (int w = 0; w < 32; ++w) {
        // 26 of the 32 words are compared; words 18-22 and 26 are ignored.
        if ((w >= 18 && w <= 22) || w == 26) continue;
        if (h.signature[w].load() != kSignature4263[w]) return false;
    }
    return true;
}

// Titles 4248 and 4316-4318: a hook-local counter within 0..30, counted down, set to 2 when the
// title's second byte is above 1.
int32_t shortHold(TitleHookState& h) {
    g_locals.counter = std::clamp(g_locals.counter, 0, 30);
    if (g_locals.counter > 0) --g_locals.counter;
    if (h.stateByte[1].load() > 1) g_locals.counter = 2;
    return g_locals.counter;
}

// Returns true when the title has a fixed setting, which skips followingRule for it.
bool fixedChoice(uint16_t title) {
    LqPhotoState& s = state();
    if (title == 4097) dimEveryColumn(0.799f);
    else if (inRange(title, 4164, 4165)) dimEveryColumn(0.874f);
    else if (inRange(title, 4258, 4260)) dimEveryColumn(0.74f);
    else if (inRange(title, 4144, 4146)) dimThroughHistory(0.89f);
    else if (title == 4151) dimThroughHistory(0.79f);
    else if (inRange(title, 4166, 4169) || title == 4262) dimThroughHistory(0.85f);
    else if (inRange(title, 4255, 4257)) dimThroughHistory(0.68f);
    else if (title == 4362) dimThroughHistory(0.75f);
    else if (inRange(title, 4223, 4225) || isOneOf(title, {4242, 4276, 4323, 4324, 4325, 4334, 4419, 4420}))
        dimByCap(255, 0.9f, 2);
    else if (inRange(title, 4230, 4233) || isOneOf(title, {4239, 4398, 4399, 4406, 4427})) dimByCap(255, 0.79f, 2);
    else if (inRange(title, 4295, 4297) || isOneOf(title, {4319, 4320, 4329, 4335, 4336, 4346}) ||
             inRange(title, 4403, 4405))
        dimByCap(255, 0.8f, 2);
    else if (isOneOf(title, {4344, 4370, 4375, 4376})) dimByCap(255, 0.74f, 2);
    else if (title == 4102) setTemporalBlend(0.38f, 0.38f);
    else if (inRange(title, 4200, 4201)) setTemporalBlend(0.39f, 0.39f);
    else if (inRange(title, 4400, 4402)) setTemporalBlend(0.46f, 0.34f);
    else if (title == 4175 || inRange(title, 4184, 4187) || inRange(title, 4278, 4280))
        callFilter(Method::FlickerAnalysis, float(title), 0.0f, 0.0f, 0.0f);
    else if (inRange(title, 4134, 4138)) {
        // Effect 3 with ramp rates rise 0.1, hold 1/3 (about 3 calls) and fall 0.1.
        s.effectType = kRangeFollowingRamp;
        s.factor = 0.878f;
        s.rangeLow = 0.022f;
        s.rangeHigh = 0.723f;
        s.diffThreshold = 63;
        s.redWeight = 1;
        s.countThreshold = quarterOfSamples();
        detectorRates(0.1f, 1.0f / 3.0f, 0.1f);
    } else if (title == 4139) {
        const TitleHookState& h = titleHookState();
        watchedDetector(h.machineValue.load() == 0x70000 && h.stateByte[0].load() == 0, 0.026f, 49, 1);
    } else if (title == 4158) {
        const TitleHookState& h = titleHookState();
        watchedDetector(h.machineValue.load() == 0x1800000 && h.stateByte[0].load() == 1, 0.045f, 50, 10);
    } else {
        return false;
    }
    return true;
}

void followingRule(uint16_t title) {
    LqPhotoState& s = state();
    TitleHookState& h = titleHookState();
    if (title == 4202) {
        // On present counts 1 and 2 only skipFrame is set and the effect type stays as it was.
        const int32_t presents = KMRDEmu::s_presentCounter.load();
        if (presents == 1 || presents == 2)
            s.skipFrame = 1;
        else
            setTemporalBlend(0.39f, 0.39f);
    } else if (inRange(title, 4211, 4214)) {
        int32_t repeats = KMRDEmu::s_repeatCounter.load();
        // Saturating atomic increment to 9999; now is the value this call stored.
        while (!KMRDEmu::s_repeatCounter.compare_exchange_weak(repeats, std::min(repeats + 1, 9999))) {
        }
        const int32_t now = std::min(repeats + 1, 9999);
        // Skips frames 2..30 of the count or frames where the watched bytes match; the blend is
        // set either way.
        if ((now >= 2 && now <= 30) ||
            (watchedWorkRamByte(0) != 1 && watchedWorkRamByte(1) > 14 && watchedWorkRamByte(2) == 0))
            s.skipFrame = 1;
        setTemporalBlend(0.48f, 0.32f);
    } else if (isOneOf(title, {4209, 4210, 4379})) {
        int32_t after = 0;
        countDown(h.counter[0], 30, after);
        // A positive after from countDown selects the two-frame blend; otherwise only the current
        // frame is shown at 0.79.
        if (after > 0)
            setTemporalBlend(0.42f, 0.37f);
        else
            setTemporalBlend(0.79f, 0.0f);
    } else if (inRange(title, 4206, 4208)) {
        s.effectType = kDimWithSpeed;
        s.factor = 0.8f;
        const uint32_t flags = h.flagWord.load();
        int32_t c = h.counter[0].load();
        // Flag bit 0 restarts the ramp at 16; a stale count above 16 without it ends the ramp.
        if (flags & 1u) c = 16;
        else if (c > 16) c = 0;
        if (c != 0) {
            --c;
            const uint32_t index = (flags >> 8) & 0xFFu;
            const int32_t step = index <= 33 ? kSpeedTable[index] : 1;
            // Above 10 the speed is the table step; below it shrinks as c x step / 11, not under
            // 1, e.g. step 5 and c 8 give about 3.64.
            s.speed = c > 10 ? float(step) : std::max(1.0f, float(c * step) / 11.0f);
        } else {
            // Without a ramp the speed is 7 while secondWord is non-zero, else 1 (whole changes).
            s.speed = h.secondWord.load() != 0 ? 7.0f : 1.0f;
        }
        // The counter is stored back so the ramp continues on the next frame.
        h.counter[0].store(c);
    } else if (inRange(title, 4407, 4408)) {
        s.effectType = kDimWithSpeed;
        s.factor = 0.75f;
        g_locals.counter = std::clamp(g_locals.counter, 0, 99);
        if (g_locals.counter > 0) --g_locals.counter;
        // stateByte[0] above 1 keeps speed 2 for up to 4 frames.
        if (h.stateByte[0].load() > 1) g_locals.counter = 4;
        s.speed = g_locals.counter != 0 ? 2.0f : 1.0f;
    } else if (title == 4263) {
        // The counter climbs to 10 while the signature matches and falls to 0 otherwise.
        if (g_locals.counter > 10) g_locals.counter = 0;
        if (signatureMatches(h))
            g_locals.counter = std::min(g_locals.counter + 1, 10);
        else
            g_locals.counter = std::max(g_locals.counter - 1, 0);
        // The factor runs from 0.78 down to about 0.54 at count 10; e.g. count 5 gives 0.66.
        dimThroughHistory(g_locals.counter == 0 ? 0.78f : 0.78f - 0.23999995f * float(g_locals.counter) / 10.0f);
    } else if (inRange(title, 4285, 4287)) {
        float& v = g_locals.level;
        // The level stays within 0..102.2; the flag is cleared atomically as it is read.
        if (v < 0.0f || v > 102.2f) v = 0.0f;
        if (h.flag.exchange(0) != 0) {
            v = std::min(v + 25.55f, 102.2f);
        } else {
            v -= 3.4066665f;
            if (v <= 0.0f) {
                v = 0.0f;
                return;  // no effect this frame: the plain copy
            }
        }
        // e.g. level 102.2 gives 154/256, about 0.60.
        dimThroughHistory(float(256 - int32_t(v)) / 256.0f);
    } else if (title == 4342) {
        // The level follows the timer as this frame finds it (480 frames for 480); a negative timer
        // from a save counts as 0.
        const int32_t before = countDown(h.counter[0], 600);
        dimByCap(255, before > 0 ? 0.7019608f : 0.8f, 1);
    } else if (title == 4196) {
        const uint8_t watched = watchedWorkRamByte(0);
        // Only a change of byte 0 from zero to non-zero counts.
        const bool justSet = watched != 0 && g_locals.lastWatchedByte == 0;
        g_locals.lastWatchedByte = watched;
        if (justSet && watchedWorkRamByte(1) == 0) {
            s.effectType = kPrepared;  // the previous output again
            return;
        }
        int32_t ramp = h.counter[0].load();
        int32_t dim = 0;
        // Once non-zero the ramp advances every frame, dims through the table to 25 from step 10
        // on, and wraps to 0 at 103; e.g. stored 3 becomes 4 and dims by 10.
        if (ramp != 0) {
            ++ramp;
            if (ramp >= 103) ramp = 0;
            static constexpr int32_t kDims[9] = {2, 5, 7, 10, 12, 15, 17, 20, 22};
            dim = ramp == 0 ? 0 : (ramp <= 9 ? kDims[ramp - 1] : 25);
            h.counter[0].store(ramp);
        }
        float speed = 0.0f;
        if (countDown(h.counter[1]) > 0)
            speed = 25.0f;
        else if (countDown(h.counter[2]) > 0 || h.stateByte[0].load() != 0)
            speed = 7.0f;
        const float fixed = countDown(h.counter[3]) > 0 ? 70.0f : 0.0f;
        // e.g. dim 25 gives the factor 230/255, about 0.902.
        callFilter(Method::MotionBlur, speed, 203.0f, float(255 - dim) / 255.0f, fixed);
    } else if (inRange(title, 4245, 4247)) {
        const uint8_t mode = h.stateByte[0].load();
        if (mode == 5 || mode == 6) {
            dimByCap(224, 0.7899f, 1);
        } else {
            // The counter is reset when above 2, counted down and set to 2 when stateByte[1]
            // exceeds 1; speed 3 while it is at least 1.
            if (g_locals.counter > 2) g_locals.counter = 0;
            if (g_locals.counter > 0) --g_locals.counter;
            if (h.stateByte[1].load() > 1) g_locals.counter = 2;
            callFilter(Method::MotionBlur, g_locals.counter >= 1 ? 3.0f : 0.0f, 224.0f, 0.7899f, 0.0f);
        }
    } else if (title == 4261) {
        const bool scene = watchedWorkRamByte(0) == 130 && watchedWorkRamByte(1) == 147 && watchedWorkRamByte(2) == 150;
        callFilter(Method::MotionBlur, scene ? 8.0f : 0.0f, 224.0f, 0.9f, 0.0f);
    } else if (inRange(title, 4271, 4275)) {
        // stateByte[1] is A, stateByte[2] is B; counter[0] holds the dim byte g, counter[1] the latch.
        const bool a = h.stateByte[1].load() != 0;
        const bool b = h.stateByte[2].load() != 0;
        int32_t g = h.counter[0].load();
        int32_t latch = h.counter[1].load();
        if (a) latch = 0;
        else if (b) latch = 1;
        // The latch, set by B and cleared by A, forces g to 0; otherwise A raises g by 19 up to 76
        // and its absence lowers it by 19. e.g. g 76 gives a factor of 179/255, about 0.70.
        if (latch) g = 0;
        else if (a) g = std::min(g + 19, 76);
        else g = std::max(g - 19, 0);
        h.counter[0].store(g);
        h.counter[1].store(latch);
        const uint8_t mode = h.stateByte[0].load();
        const float factor = float(255 - g) / 255.0f;
        if (mode == 5 || mode == 6)
            dimByCap(178, factor, 1);
        else
            callFilter(Method::MotionBlur, a ? 2.5f : 0.0f, 178.0f, factor, 0.0f);
    } else if (inRange(title, 4290, 4291)) {
        const uint8_t mode = h.stateByte[0].load();
        if (mode == 5 || mode == 6) {
            dimByCap(224, 1.0f, 1);
        } else {
            // Counters 0 and 1 are advanced each frame; only counter 2 chooses speed 21.
            countDown(h.counter[0], 20);
            countDown(h.counter[1], 20);
            const int32_t third = countDown(h.counter[2], 99);
            callFilter(Method::MotionBlur, third > 0 ? 21.0f : 0.0f, 224.0f, 1.0f, 0.0f);
        }
    } else if (title == 4243) {
        callFilter(Method::RiseFilter, h.flagWord.load() != 0 ? float(h.value[0].load()) : 1.0f, 32.0f, 224.0f, 0.82f);
    } else if (title == 4248) {
        if (countDown(h.counter[0], 9999) != 0)
            callFilter(Method::RiseFilter, 1.0f, float(h.value[0].load()), 255.0f, 0.85f);
        else if (shortHold(h) >= 1)
            callFilter(Method::RiseFilter, 1.0f, float(h.value[1].load()), 255.0f, 0.85f);
        else
            callFilter(Method::RiseFilter, 1.0f, 32.0f, 255.0f, 0.85f);
    } else if (inRange(title, 4316, 4318)) {
        const int32_t c1 = countDown(h.counter[0], 1560);
        const int32_t c2 = countDown(h.counter[1], 9999);
        const int32_t c3 = countDown(h.counter[2], 9999);
        const int32_t t = shortHold(h);
        // During the short hold with c2 running the speed is 2 with c3 else 4; otherwise 2 with c3
        // else 32. The factor is 0.7529412 while c1 runs.
        const float s = (t > 0 && c2 != 0) ? (c3 != 0 ? 2.0f : 4.0f) : (c3 != 0 ? 2.0f : 32.0f);
        callFilter(Method::RiseFilter, 1.0f, s, 191.0f, c1 != 0 ? 0.7529412f : 1.0f);
    } else if (isOneOf(title, {4327, 4328, 4388})) {
        callFilter(Method::RiseFilter, 1.0f, h.flagWord.load() != 0 ? float(h.value[0].load()) : 32.0f, 224.0f, 1.0f);
    } else if (inRange(title, 4347, 4348) || inRange(title, 4354, 4358)) {
        const float factor = title <= 4348 ? 0.8f : 1.0f;
        if (countDown(h.counter[0], 60) != 0)
            callFilter(Method::RiseFilter, 1.0f, float(h.value[0].load()), 255.0f, factor);
        else
            callFilter(Method::RiseFilter, 1.0f, 32.0f, 255.0f, factor);
    } else if (inRange(title, 4363, 4365) || title == 4396) {
        // Counts of 100 or more restart at 19 before counting down.
        if (h.counter[0].load() >= 100) h.counter[0].store(19);
        if (countDown(h.counter[0]) >= 1)
            callFilter(Method::RiseFilter, float(h.value[0].load()), 32.0f, 255.0f, 1.0f);
        else
            callFilter(Method::RiseFilter, 1.0f, 32.0f, 255.0f, 1.0f);
    } else if (title == 4397) {
        callFilter(Method::RiseFilter, h.flagWord.load() != 0 ? float(h.value[0].load()) : 1.0f, 32.0f, 255.0f, 1.0f);
    } else if (inRange(title, 4310, 4312) || title == 4353) {
        const bool first = title != 4353;
        int32_t c = h.counter[0].load();
        // Counts of 200 or more restart at 198 for titles 4310-4312 and at 19 for 4353.
        if (c >= 200) c = first ? 198 : 19;
        h.counter[0].store(c);
        if (countDown(h.counter[0]) >= 1)
            callFilter(Method::RiseLine, first ? 232.0f : 192.0f, float(h.value[0].load()), 0.0f, 0.0f);
        else
            callFilter(Method::RiseLine, 0.0f, 1.0f, 0.0f, 0.0f);
    }
}

} // namespace

void applyFlashingFilter(uint16_t title) {
    if (!fixedChoice(title)) followingRule(title);
    int32_t presents = KMRDEmu::s_presentCounter.load();
    // Decrements the present counter atomically, stopping at zero.
    while (presents > 0 && !KMRDEmu::s_presentCounter.compare_exchange_weak(presents, presents - 1)) {
    }
}

void setPresentedPictures(const uint32_t* working, uint32_t* output) {
    // Kept until the next call; null means outside a present, and callFilter then only records.
    g_working = working;
    g_output = output;
}

void setJoy1HighReader(uint8_t (*reader)()) {
    g_readJoy1H = reader != nullptr ? reader : &KMRD::System::readJoy1H;
}

FilterCall lastFilterCall() {
    return g_lastCall;
}

// Resets only this file's locals and last call, not state() or the frames.
void resetHookLocals() {
    g_locals = HookLocals{};
    g_lastCall = FilterCall{};
}

} // namespace lqphoto
