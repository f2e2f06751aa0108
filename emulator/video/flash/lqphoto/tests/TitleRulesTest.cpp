// The per-title rules of the -fp 1 hook, with hook state and machine values set through the seam.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <tuple>

#include "emulator/video/flash/lqphoto/tests/HookEmu.h"

namespace {

using lqphoto::FilterCall;
using lqphototest::Fixture;

// Gives the tests the filter's shared output state, read after each applyFlashingFilter call to
// see the chosen effect, factor, speed, skip flag and blend.
lqphoto::LqPhotoState& lq() {
    return lqphoto::state();
}
// Gives the tests the hook state the filter reads, written before a call in place of the emulated
// machine's values: counters, flag words, signature words and state bytes.
lqphoto::TitleHookState& hook() {
    return lqphoto::titleHookState();
}

// Titles 4206 to 4208 share one speed rule. Trace of the first case: 0x0D01 has bit 0 set, so the
// counter goes to 16 and is counted down to 15, above 10. Bits 8 to 15 are 0x0D, index 13, so the
// table gives speed 5.
TEST(TitleRules, SpeedTableOf4206) {
    // Flag bit 0 sets the counter to 16; counted down to 15 (> 10): speed = table[bits 8-15].
    {
        // Each case builds its Fixture inside its own braces, so that Fixture's lifetime ends
        // before the next case starts.
        Fixture f;
        hook().flagWord.store(0x0D01);  // index 13: 5
        lqphoto::applyFlashingFilter(4206);
        EXPECT_EQ(lq().effectType, lqphoto::kDimWithSpeed);
        EXPECT_FLOAT_EQ(lq().factor, 0.8f);
        EXPECT_EQ(hook().counter[0].load(), 15);
        EXPECT_EQ(lq().speed, 5.0f);
    }
    // At or below 10: max(1, c x h / 11) with the new c.
    {
        Fixture f;
        // Flag bit 0 is clear here, so the counter is only counted down, from 8 to 7. Index 0x1E
        // (30) gives h = 7, so speed = max(1, 7 x 7 / 11) = 49 / 11, about 4.45.
        hook().counter[0].store(8);
        hook().flagWord.store(0x1E00);  // index 30: 7
        lqphoto::applyFlashingFilter(4207);
        EXPECT_EQ(hook().counter[0].load(), 7);
        EXPECT_FLOAT_EQ(lq().speed, 49.0f / 11.0f);
    }
    // An index above 33 takes 1; a counter above 16 is dropped to 0; then the second word decides.
    for (const auto& [counter, flags, second, speed] :
         {std::tuple{5, 0x2200u, 0u, 1.0f}, std::tuple{40, 0u, 3u, 7.0f}, std::tuple{0, 0u, 0u, 1.0f}}) {
        // Row 1: 0x22 is index 34, above 33, so h = 1. The counter goes 5 -> 4 and max(1, 4 / 11)
        // gives 1. Row 2: 40 is dropped to 0 and second word 3 gives 7. Row 3: everything at 0
        // gives 1.
        Fixture f;
        hook().counter[0].store(counter);
        hook().flagWord.store(flags);
        hook().secondWord.store(second);
        lqphoto::applyFlashingFilter(4208);
        EXPECT_FLOAT_EQ(lq().speed, speed) << counter;
    }
}

// Title 4263 compares 32 hook words with a signature. Each matching call raises a counter by one,
// up to 10, and the factor is 0.78 - 0.23999995 x counter / 10. At c = 1 that is about 0.756, and
// from c = 10 on it stays near 0.54.
TEST(TitleRules, Title4263FollowsItsSignature) {
    Fixture f;
    const int16_t signature[32] = {0, 0, 992, 992, 9389, 15635, 24059, 87, 95, 11691, 265, 432, 567, 733, 12159, 23519,
                                   0, 0, 1, 2, 3, 4, 5, 702, 863, 11691, 6, 8488, 11691, 15919, 23286, 30653};
    for (int w = 0; w < 32; ++w) hook().signature[w].store(signature[w]);
    for (int c = 1; c <= 12; ++c) {
        lqphoto::applyFlashingFilter(4263);
        const int32_t counter = std::min(c, 10);
        EXPECT_EQ(lq().effectType, lqphoto::kDimThroughHistory);
        EXPECT_FLOAT_EQ(lq().factor, 0.78f - 0.23999995f * float(counter) / 10.0f) << c;
    }
    // Changing one word breaks the match. The ten calls that follow take the counter from 10 back
    // to 0, so the factor returns to 0.78.
    hook().signature[5].store(1);  // no match: the counter falls again
    for (int c = 9; c >= 0; --c) lqphoto::applyFlashingFilter(4263);
    EXPECT_FLOAT_EQ(lq().factor, 0.78f);
}

// A set flag raises the level of 4285 to 25. Without the flag each call takes 3.4066665 off it.
// The factor is (256 - whole part of the level) / 256: 25.55 - 3.4066665 = 22.14 gives 22.
TEST(TitleRules, Title4285LevelRisesAndFalls) {
    Fixture f;
    hook().flag.store(1);
    lqphoto::applyFlashingFilter(4285);
    EXPECT_EQ(hook().flag.load(), 0) << "the flag is cleared when read";
    EXPECT_EQ(lq().effectType, lqphoto::kDimThroughHistory);
    EXPECT_FLOAT_EQ(lq().factor, float(256 - 25) / 256.0f);
    // Cleared before the call, as in the loop below, so a value seen afterwards was written by
    // that call.
    lq().effectType = 0;
    lqphoto::applyFlashingFilter(4285);  // 25.55 - 3.4066665
    EXPECT_FLOAT_EQ(lq().factor, float(256 - 22) / 256.0f);
    // Five flagged calls would go past the cap, so the level holds at 102.2 and its whole part,
    // 102, sets the factor.
    for (int i = 0; i < 5; ++i) {
        hook().flag.store(1);
        lqphoto::applyFlashingFilter(4286);
    }
    EXPECT_FLOAT_EQ(lq().factor, float(256 - 102) / 256.0f) << "capped at 102.2";
    // Falling to 0 chooses no effect: the plain copy.
    for (int i = 0; i < 40; ++i) {
        lq().effectType = 0;
        lqphoto::applyFlashingFilter(4287);
    }
    EXPECT_EQ(lq().effectType, lqphoto::kCopy);
}

// A timer of 900 comes back as 599, one below 600. While it runs, 4342 picks kDimByCap with column
// layout 1. A timer of 0 gives the undimmed 0.8.
TEST(TitleRules, Title4342DimsWhileItsCounterRuns) {
    Fixture f;
    hook().counter[0].store(900);
    lqphoto::applyFlashingFilter(4342);
    EXPECT_EQ(hook().counter[0].load(), 599);
    EXPECT_EQ(lq().effectType, lqphoto::kDimByCap);
    EXPECT_EQ(lq().columnLayout, 1);
    EXPECT_FLOAT_EQ(lq().factor, 0.7019608f);
    hook().counter[0].store(0);
    lqphoto::applyFlashingFilter(4342);
    EXPECT_FLOAT_EQ(lq().factor, 0.8f);
}

// The level follows the timer before this frame's count: the last frame of a run of n still dims, and a
// negative timer (from a save) counts as 0 and is stored as 0.
TEST(TitleRules, Title4342LevelFromTheTimerBeforeTheCount) {
    // Per row: the timer stored before the call, the factor expected and the timer expected after
    // it. A timer of 1 still dims and then stores 0. A timer of 480 dims and stores 479.
    const struct {
        int32_t timer;
        float factor;
        int32_t after;
    } rows[] = {{1, 0.7019608f, 0}, {0, 0.8f, 0}, {-5, 0.8f, 0}, {INT32_MIN, 0.8f, 0}, {480, 0.7019608f, 479}};
    for (const auto& row : rows) {
        Fixture f;
        hook().counter[0].store(row.timer);
        lqphoto::applyFlashingFilter(4342);
        EXPECT_FLOAT_EQ(lq().factor, row.factor) << "timer " << row.timer;
        EXPECT_EQ(hook().counter[0].load(), row.after) << "timer " << row.timer;
    }
    // A run started at 480 dims exactly 480 frames.
    Fixture f;
    hook().counter[0].store(480);
    int32_t dimmed = 0;
    // 0.75 lies between the dimmed factor (0.7019608) and the undimmed one (0.8), so the count
    // adds up exactly the frames that dimmed.
    for (int frame = 0; frame < 600; ++frame) {
        lqphoto::applyFlashingFilter(4342);
        dimmed += lq().factor < 0.75f;
    }
    EXPECT_EQ(dimmed, 480);
}

// Every counter the filter counts down stops at 0: one below 0 (from a save) is stored as 0.
TEST(TitleRules, CountedDownCountersAreNeverStoredBelowZero) {
    // Pairs of a title and the index of a counter it counts down. Each pair is checked from three
    // negative starting values.
    const struct {
        uint16_t title;
        int counter;
    } rows[] = {{4209, 0}, {4196, 1}, {4196, 2}, {4196, 3}, {4290, 0}, {4290, 1}, {4290, 2}, {4248, 0},
                {4316, 0}, {4316, 1}, {4316, 2}, {4347, 0}, {4354, 0}, {4363, 0}, {4396, 0}, {4310, 0},
                {4353, 0}};
    for (const auto& row : rows) {
        // INT32_MIN is included because one more decrement from it would overflow a 32-bit int.
        for (const int32_t below : {-1, -5, INT32_MIN}) {
            Fixture f;
            hook().counter[row.counter].store(below);
            lqphoto::applyFlashingFilter(row.title);
            EXPECT_EQ(hook().counter[row.counter].load(), 0)
                << "title " << row.title << ", counter " << row.counter << " from " << below;
        }
    }
}

// 4202: a present count of 2 or 1 sets skipFrame and leaves effectType at 0. A count of 3 or 0
// picks kTemporalBlend. The count goes down by one per call but stops at 0.
TEST(TitleRules, Title4202SkipsRepeatedPresents) {
    for (const auto& [presents, skip] : {std::pair{3, 0}, std::pair{2, 1}, std::pair{1, 1}, std::pair{0, 0}}) {
        Fixture f;
        KMRDEmu::s_presentCounter.store(presents);
        lqphoto::applyFlashingFilter(4202);
        EXPECT_EQ(lq().skipFrame, skip) << presents;
        EXPECT_EQ(lq().effectType, skip ? 0u : uint32_t(lqphoto::kTemporalBlend));
        EXPECT_EQ(KMRDEmu::s_presentCounter.load(), std::max(presents - 1, 0));
    }
}

TEST(TitleRules, Titles4211To4214CountRepeats) {
    Fixture f;
    // A zeroed work RAM of kWorkRamSize bytes is handed to the filter. The three watched slots
    // point at 0x100 to 0x102.
    std::vector<uint8_t> ram(lqphoto::kWorkRamSize, 0);
    lqphoto::setWorkRamView(ram.data());
    ASSERT_TRUE(lqphoto::setWatchedWorkRamByte(0, 0x100));
    ASSERT_TRUE(lqphoto::setWatchedWorkRamByte(1, 0x101));
    ASSERT_TRUE(lqphoto::setWatchedWorkRamByte(2, 0x102));
    // The address kWorkRamSize is one past the end, so it is refused.
    EXPECT_FALSE(lqphoto::setWatchedWorkRamByte(2, lqphoto::kWorkRamSize)) << "outside work RAM";
    // Set again so slot 2 holds 0x102 whatever the refused call left in it.
    ASSERT_TRUE(lqphoto::setWatchedWorkRamByte(2, 0x102));
    ram[0x100] = 1;
    std::vector<int32_t> skips;
    for (int frame = 0; frame < 32; ++frame) {
        // Cleared every frame so that each recorded value is what that frame's call wrote.
        lq().skipFrame = 0;
        lqphoto::applyFlashingFilter(4212);
        skips.push_back(lq().skipFrame);
        EXPECT_FLOAT_EQ(lq().blendCurrent, 0.48f);
    }
    // With the first watched byte nonzero, every one of the 32 calls adds one to the repeat
    // counter. Only frames 1 to 29 skip; frames 0, 30 and 31 do not.
    EXPECT_EQ(KMRDEmu::s_repeatCounter.load(), 32);
    EXPECT_EQ(skips[0], 0);
    EXPECT_EQ(skips[1], 1);
    EXPECT_EQ(skips[29], 1);
    EXPECT_EQ(skips[30], 0);
    // The nonzero value moves to the second watched byte, and 4213 still skips.
    ram[0x100] = 0;
    ram[0x101] = 15;
    lq().skipFrame = 0;
    lqphoto::applyFlashingFilter(4213);
    EXPECT_EQ(lq().skipFrame, 1) << "the three watched bytes";
    // With the counter at 9999, a call on 4213 leaves it unchanged.
    KMRDEmu::s_repeatCounter.store(9999);
    lqphoto::applyFlashingFilter(4213);
    EXPECT_EQ(KMRDEmu::s_repeatCounter.load(), 9999);
    // Cleared before ram is destroyed, so no view of this vector is left set.
    lqphoto::setWorkRamView(nullptr);
}

TEST(TitleRules, FilterTitlesNameTheirCall) {
    // A title, a lambda that writes its hook state, and the method and four arguments expected
    // from lastFilterCall.
    struct Case {
        uint16_t title;
        std::function<void()> set;
        FilterCall::Method method;
        float arguments[4];
    };
    const Case cases[] = {
        // 4196: ramp counter 4 -> 5 gives dim 12; the second counter runs: speed 25; the fourth: fixed 70.
        {4196, [] {
             hook().counter[0].store(4);
             hook().counter[1].store(3);
             hook().counter[3].store(1);
         },
         FilterCall::Method::MotionBlur, {25.0f, 203.0f, 243.0f / 255.0f, 70.0f}},
        {4196, [] { hook().stateByte[0].store(1); }, FilterCall::Method::MotionBlur, {7.0f, 203.0f, 1.0f, 0.0f}},
        // 4271: A set moves g up by 19.
        {4271, [] { hook().stateByte[1].store(1); }, FilterCall::Method::MotionBlur,
         {2.5f, 178.0f, 236.0f / 255.0f, 0.0f}},
        {4316, [] {
             hook().counter[0].store(5);
             hook().counter[2].store(5);
         },
         FilterCall::Method::RiseFilter, {1.0f, 2.0f, 191.0f, 0.7529412f}},
        {4317, [] {}, FilterCall::Method::RiseFilter, {1.0f, 32.0f, 191.0f, 1.0f}},
        {4310, [] {
             hook().counter[0].store(250);
             hook().value[0].store(6);
         },
         FilterCall::Method::RiseLine, {232.0f, 6.0f, 0.0f, 0.0f}},
        {4310, [] {}, FilterCall::Method::RiseLine, {0.0f, 1.0f, 0.0f, 0.0f}},
        {4353, [] {
             hook().counter[0].store(3);
             hook().value[0].store(9);
         },
         FilterCall::Method::RiseLine, {192.0f, 9.0f, 0.0f, 0.0f}},
    };
    // Per case: a new Fixture, then the setup lambda, then one call. The recorded call is compared
    // argument by argument, and the effect must stay the plain copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Fixture f;
        c.set();
        lqphoto::applyFlashingFilter(c.title);
        const FilterCall call = lqphoto::lastFilterCall();
        EXPECT_EQ(call.method, c.method);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(call.arguments[i], c.arguments[i]) << i;
        EXPECT_EQ(lq().effectType, lqphoto::kCopy) << "plain copy until the filters land";
    }
    // 4353: counters from 200 up restart at 19.
    Fixture f;
    // A counter of 200 restarts at 19 and is counted down once in the same call, so 18 is stored.
    hook().counter[0].store(200);
    lqphoto::applyFlashingFilter(4353);
    EXPECT_EQ(hook().counter[0].load(), 18);
}

// The emulation thread sets counters and presentCounter while the presenting thread runs the hook:
// with compare-and-swap countdowns no set is lost.
TEST(TitleRules, CountersSetFromAnotherThreadAreNeverLost) {
    Fixture f;
    std::atomic<bool> stop{false};
    std::atomic<int> sets{0};
    // Keeps storing 600 and a present count of 3 from a second thread while this thread runs 2000
    // frames of 4342.
    std::thread emulation([&] {
        while (!stop.load()) {
            hook().counter[0].store(600);
            KMRDEmu::s_presentCounter.store(3);
            ++sets;
            std::this_thread::yield();
        }
    });
    while (sets.load() == 0) std::this_thread::yield();
    for (int frame = 0; frame < 2000; ++frame) lqphoto::applyFlashingFilter(4342);
    stop.store(true);
    emulation.join();
    EXPECT_GT(sets.load(), 0);
    // The last set survives all but the countdowns after it.
    hook().counter[0].store(600);
    lqphoto::applyFlashingFilter(4342);
    EXPECT_EQ(hook().counter[0].load(), 599);
}

} // namespace
