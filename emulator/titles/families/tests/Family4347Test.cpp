// Family 4347: the two timers, their sites and tick, the store site and the reset SEI; and the flash
// compensation following them on a whole program.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"

namespace KMRD::testing {
namespace family4347_tests {

// The hook fields a row starts from.
struct Timers {
    // These are the hook values a row expects afterwards. Fields are in the order a, b, countdown,
    // strength, so {11, 5, 9, 4} reads timer A 11, timer B 5, countdown 9, strength 4.
    int32_t a = 0, b = 0, countdown = 0, strength = 0;
};

// Countdown and strength default to 0, so timersAt<5, 1> starts with neither running.
template <int32_t A, int32_t B, int32_t Countdown = 0, int32_t Strength = 0>
void timersAt(System& sys) {
    TitleHookState& h = sys.titleHooks;
    h.t4347_timerA = A, h.t4347_timerB = B, h.t4347_flashCountdown = Countdown, h.t4347_flashStrength = Strength;
}

std::vector<HookValue> timersAfter(const Timers& t) {
    // One HookValue per field, so every row checks all four fields, including the ones the site
    // must leave alone.
    return {KMRD_HOOK_FIELD(t4347_timerA, t.a), KMRD_HOOK_FIELD(t4347_timerB, t.b),
            KMRD_HOOK_FIELD(t4347_flashCountdown, t.countdown), KMRD_HOOK_FIELD(t4347_flashStrength, t.strength)};
}

// LDA #$12 (8-bit A) at `at`.
TitleCase loadSite(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), const Timers& after) {
    // The LDA #$12 still loads and moves PC by 2, so only the hook fields tell the rows apart.
    return {.name = name,
            .title = title,
            .code = {{at, {0xA9, 0x12}}},
            .before = {.pc = at, .p = test::kM8},
            .prepare = prepare,
            .expect = {.a = 0x0012, .pc = at + 2},
            .hooks = timersAfter(after)};
}

// JSR $9000 at `at`: the call is made whatever the hook did.
TitleCase callSite(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), const Timers& after) {
    // The JSR pushes at + 2, high byte first, from S $01F0: the high byte goes to $01F0 and the
    // low to $01EF, leaving S $01EE. PC keeps the bank of `at`. For example, $01:A88C pushes $A88E
    // and jumps to $01:9000.
    return {.name = name,
            .title = title,
            .code = {{at, {0x20, 0x00, 0x90}}},
            .before = {.s = 0x01F0, .pc = at},
            .prepare = prepare,
            .expect = {.s = 0x01EE, .pc = (at & 0xFF0000) | 0x9000},
            .memory = {{0x7E01EF, {uint8_t(at + 2), uint8_t((at + 2) >> 8)}}},
            .hooks = timersAfter(after)};
}

// STA $7E:1000 (16-bit A $ABCD) with Y given.
TitleCase storeSite(const char* name, uint16_t title, uint32_t at, uint16_t y, const Timers& after) {
    // Every store row starts with no timers and strength 31, so a trigger shows as countdown 2 and
    // strength 5. The store of $ABCD to $7E:1000 happens either way.
    return {.name = name,
            .title = title,
            .code = {{at, {0x8F, 0x00, 0x10, 0x7E}}},
            .before = {.a = 0xABCD, .y = y, .pc = at},
            .prepare = timersAt<0, 0, 0, 31>,
            .expect = {.pc = at + 4},
            .memory = {{0x7E1000, {0xCD, 0xAB}}},
            .hooks = timersAfter(after)};
}

// The start values 5, 6, 7, 2 make a reset visible as 0, 0, 0, 31. The SEI itself only sets I.
TitleCase resetSei(const char* name, uint16_t title, uint32_t at, const Timers& after) {
    return {.name = name,
            .title = title,
            .code = {{at, {0x78}}},
            .before = {.pc = at},
            .prepare = timersAt<5, 6, 7, 2>,
            .expect = {.pc = at + 1, .p = test::kFlagI},
            .hooks = timersAfter(after)};
}

class Family4347 : public ::testing::Test {
protected:
    // Restoring the built-in families after each test undoes the stub variant that PhotoFilter
    // registers for 4347.
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4347, Cases) {
    // Timer A starts at 11, and strength stays at 31 because no countdown begins.
    const Timers started{.a = 11, .strength = 31};
    // Y $0102 does not trigger the store site even though its low byte is 2, so the whole 16-bit Y
    // is compared. In the tick, 70 becomes 60, -3 becomes 0, and 60 becomes 59.
    runTitleCases({
        // The first site alone only sets its timer; reached while either timer runs, the countdown starts.
        loadSite("A alone", 4347, 0x01A860, timersAt<0, 0, 0, 31>, started),
        loadSite("A while B runs", 4347, 0x01A860, timersAt<0, 5, 0, 31>, {11, 5, 9, 4}),
        loadSite("A again while A runs", 4347, 0x01A860, timersAt<3, 0, 0, 31>, {11, 0, 9, 4}),
        loadSite("A in the mirror bank $81", 4347, 0x81A860, timersAt<0, 5, 0, 31>, {11, 5, 9, 4}),
        loadSite("B alone", 4347, 0x01A913, timersAt<0, 0, 0, 31>, {0, 11, 0, 31}),
        loadSite("B while A runs", 4347, 0x01A913, timersAt<1, 0, 0, 31>, {1, 11, 9, 4}),
        loadSite("4348: B while A runs", 4348, 0x01A9EC, timersAt<1, 0, 0, 31>, {1, 11, 9, 4}),
        loadSite("4348: A alone", 4348, 0x01A939, timersAt<0, 0, 0, 31>, started),
        loadSite("4348 at 4347's A site: nothing", 4348, 0x01A860, timersAt<0, 5, 0, 31>, {0, 5, 0, 31}),
        callSite("call A while B runs", 4347, 0x01A88C, timersAt<0, 2, 0, 31>, {11, 2, 9, 4}),
        callSite("call B alone", 4347, 0x01A93F, timersAt<0, 0, 0, 31>, {0, 11, 0, 31}),
        callSite("4348: call A alone", 4348, 0x01A965, timersAt<0, 0, 0, 31>, started),
        callSite("4348: call B while A runs", 4348, 0x01AA18, timersAt<4, 0, 0, 31>, {4, 11, 9, 4}),
        // The tick: one less, capped at 60, never below 0; the countdown is the flash compensation's.
        callSite("tick caps at 60 and stops at 0", 4347, 0x01A6C3, timersAt<70, 0, 3, 4>, {60, 0, 3, 4}),
        callSite("tick counts both", 4347, 0x01A6C3, timersAt<5, 1>, {4, 0, 0, 0}),
        callSite("tick below 0", 4347, 0x01A6C3, timersAt<-3, 60>, {0, 59, 0, 0}),
        callSite("4348: tick", 4348, 0x01A79C, timersAt<5, 1>, {4, 0, 0, 0}),
        callSite("4348 at 4347's tick: nothing", 4348, 0x01A6C3, timersAt<5, 1>, {5, 1, 0, 0}),
        // The store site with Y 2 or 4.
        storeSite("store, Y 2", 4347, 0x00A0E8, 2, {0, 0, 2, 5}),
        storeSite("store, Y 4", 4347, 0x00A0E8, 4, {0, 0, 2, 5}),
        storeSite("store, Y 3", 4347, 0x00A0E8, 3, {0, 0, 0, 31}),
        storeSite("store, Y $0102", 4347, 0x00A0E8, 0x0102, {0, 0, 0, 31}),
        storeSite("4348: store, Y 4", 4348, 0x00A0ED, 4, {0, 0, 2, 5}),
        storeSite("4348 at 4347's store: nothing", 4348, 0x00A0E8, 2, {0, 0, 0, 31}),
        // The reset SEI clears the timers and the countdown, strength 31.
        resetSei("SEI at $00:8000", 4347, 0x008000, {0, 0, 0, 31}),
        resetSei("4348: SEI at $00:8000", 4348, 0x008000, {0, 0, 0, 31}),
        resetSei("SEI elsewhere", 4347, 0x008010, {5, 6, 7, 2}),
    });
}

TEST_F(Family4347, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4347, 4348}); }

std::string describeCall(const lqphoto::FilterCall& call) {
    std::ostringstream s;
    // Any method other than RiseFilter prints as "other", so a wrong method shows up as a string
    // mismatch.
    s << (call.method == lqphoto::FilterCall::Method::RiseFilter ? "RiseFilter" : "other") << "(" << call.arguments[0]
      << ", " << call.arguments[1] << ", " << call.arguments[2] << ", " << call.arguments[3] << ")";
    return s.str();
}

// photofilter4347.s through the emulator's load and frame step, one -fp 1 hook call after each frame:
// the calls named, and the frame after which the second timer's site had run (-1: never).
struct PhotoFilterRun {
    std::vector<std::string> calls;
    // It holds the frame index at which work-RAM byte 1 first reads 1.
    int secondSiteFrame = -1;
};

// The lqphoto state and hook locals are reset after loading, so one run's countdown does not leak
// into the next. Each frame is emulated, then the filter is applied and its last call recorded.
PhotoFilterRun runPhotoFilter(int frames) {
    PhotoFilterRun run;
    TitleImageMachine machine(readTitleImage(PHOTOFILTER4347_BIN), {.title = 4347});
    EXPECT_EQ(machine.status(), 0);
    // If the load fails, the run comes back with no calls and secondSiteFrame -1, and the EXPECT
    // above has already reported it.
    if (machine.status() != 0) return run;
    lqphoto::resetState();
    lqphoto::resetHookLocals();
    for (int frame = 0; frame < frames; ++frame) {
        emulateOneFrame();
        g_kmrdEmu.ApplyFlashingFilter();
        run.calls.push_back(describeCall(lqphoto::lastFilterCall()));
        // Only the first frame with byte 1 set is kept.
        if (run.secondSiteFrame < 0 && machine.system().workRam[1] == 1) run.secondSiteFrame = frame;
    }
    return run;
}

TEST_F(Family4347, PhotoFilter) {
    // Only the second argument differs: 4 while the countdown runs, and 32 otherwise.
    const std::string strong = "RiseFilter(1, 4, 255, 0.8)", plain = "RiseFilter(1, 32, 255, 0.8)";
    constexpr int kFrames = 30;
    {
        SCOPED_TRACE("the title's variants");
        titles::prepareTitle(4347);
        const PhotoFilterRun run = runPhotoFilter(kFrames);
        ASSERT_GE(run.secondSiteFrame, 1) << "the program never reached the second site, or at once";
        // Both assertions need the site reached after frame 0, with all nine strong frames inside
        // the 30 recorded.
        ASSERT_LT(run.secondSiteFrame + 9, kFrames);
        std::vector<std::string> expected(kFrames, plain);
        // Exactly nine frames are strong, starting from the frame in which the second site ran,
        // which matches the countdown of 9 set in the table rows.
        for (int i = 0; i < 9; ++i) expected[size_t(run.secondSiteFrame + i)] = strong;
        EXPECT_EQ(run.calls, expected);
    }
    {
        SCOPED_TRACE("a stub LDA #: no countdown");
        titles::prepareTitle(4347);
        // Registering the default LDA # handler over the title's variant means no site hook runs,
        // so the countdown never starts and every frame stays plain.
        ASSERT_TRUE(registerTitleVariant(4347, 0xA9, defaultHandler(0xA9)));
        const PhotoFilterRun run = runPhotoFilter(kFrames);
        EXPECT_GE(run.secondSiteFrame, 1) << "the program never reached the second site";
        EXPECT_EQ(run.calls, std::vector<std::string>(kFrames, plain));
    }
}

}  // namespace family4347_tests
}  // namespace KMRD::testing
