// The filter set and its driver: modes by -fp value, pauses, posted resets and allocation failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "base/Allocator.h"
#include "emulator/video/PresentHooks.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"
#include "emulator/video/flash/RollbackSeekSeam.h"
#include "emulator/video/flash/TarzicDriver.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

// Fails every allocation from the failAt-th on (counting from 1); 0 never fails.
class CountingAllocator final : public zund::Allocator {
public:
    // Once count reaches failAt, this call and every later one return nullptr.
    int failAt = 0;
    int count = 0;
    // The third argument is ignored, and each call is counted whether it fails or not.
    void* Allocate(uint32_t size, uint32_t alignment, uint32_t) override {
        ++count;
        if (failAt != 0 && count >= failAt) return nullptr;
        return zund::detail::MallocAligned(size, alignment);
    }
    void Free(void* block) override { std::free(block); }
};

class TarzicDriver : public testing::Test {
protected:
    void SetUp() override {
        // The -fp 1 present step runs on the process's LqPhoto record: start from its first-frame state
        // whatever ran before in this process.
        lqphoto::resetState();
        lqphoto::resetHookLocals();
        lqphoto::unbindTitleHookSlots();
        // Mode 2 and a 256 x 224 source at the origin are the defaults that each test changes as
        // it needs.
        display.flashFilterMode = 2;
        display.sourceRect[0] = display.sourceRect[1] = 0;
        display.sourceRect[2] = 256;
        display.sourceRect[3] = 224;
    }
    void TearDown() override {
        // Clears the global allocator and patches, so a counting allocator that lived on a test's
        // stack is not used after that test ends.
        flash::destroyFlashFilters(display);
        zund::g_globalAllocator = nullptr;
        setFlashFilterPatches(nullptr);
    }
    // Null when no filter set was built.
    FlashFilterSet* set() { return flash::flashFiltersOf(display); }

    gamescreen display;
};

TEST_F(TarzicDriver, OptionValueChoosesTheMode) {
    struct Case {
        int32_t fp;
        int32_t firstStage;
        int32_t pass2Kind;
    };
    // 2 -> mode 0; 5 -> mode 3; 6 and 7 keep the construction's mode 3.
    for (const Case& c : {Case{2, 0, 1}, Case{3, 0, 3}, Case{4, 2, 1}, Case{5, 2, 2}, Case{6, 2, 2}, Case{7, 2, 2}}) {
        SCOPED_TRACE(c.fp);
        display.flashFilterMode = c.fp;
        flash::buildFlashFilters(display);
        ASSERT_NE(set(), nullptr);
        // A new set always starts with selector 0.
        EXPECT_EQ(set()->selector, 0);
        for (int32_t stage : {set()->firstSmall->firstStage, set()->secondSmall->firstStage, set()->large->firstStage})
            EXPECT_EQ(stage, c.firstStage);
        EXPECT_EQ(set()->large->pass2.kind, c.pass2Kind);
        // The active rows equal the picture height of 224, because no border is configured.
        EXPECT_EQ(set()->large->activeRows, 224);
        // Selector 0 runs the large filter alone.
        flashtest::Picture p(256, 224);
        flash::ApplyTarzic(display, p.data());
        // Only the filter that ran took its snapshot, with a countdown of 132. Filters that did
        // not run stay at -1.
        EXPECT_EQ(set()->large->snapshotCountdown, 132);
        EXPECT_EQ(set()->firstSmall->snapshotCountdown, -1);
        EXPECT_EQ(set()->secondSmall->snapshotCountdown, -1);
        // Destroyed for each case, so the next build starts from nothing.
        flash::destroyFlashFilters(display);
    }
}

TEST_F(TarzicDriver, TitlesWithoutTarzicBuildNoSet) {
    for (int32_t fp : {-1, 0, 1}) {
        display.flashFilterMode = fp;
        flash::buildFlashFilters(display);
        EXPECT_EQ(set(), nullptr);
        // These values build no set and also leave the mode unchanged, unlike an allocation
        // failure, which sets it to 0.
        EXPECT_EQ(display.flashFilterMode, fp);
    }
}

// The present step by -fp: 0 leaves the picture, 1 presents LqPhoto's copy (a still picture comes back
// as it went in), 2 and above filter the picture in place through the Tarzic set.
TEST_F(TarzicDriver, PresentStepRunsTheFilterTheOptionChose) {
    struct Case {
        int32_t fp;
        int32_t width;
        bool lqPhoto;
        bool tarzic;
    };
    for (const Case& c : {Case{0, 256, false, false}, Case{1, 256, true, false}, Case{1, 512, true, false},
                          Case{2, 256, false, true}, Case{5, 256, false, true}}) {
        SCOPED_TRACE(testing::Message() << "fp " << c.fp << " width " << c.width);
        display.flashFilterMode = c.fp;
        display.sourceRect[2] = c.width;
        flash::buildFlashFilters(display);
        // LqPhoto's buffers are allocated only for mode 1, whatever the width.
        ASSERT_TRUE(presenthooks::allocateFlashFilterBuffers(display));
        EXPECT_EQ(display.lqPhotoBuffers[0] != nullptr && display.lqPhotoBuffers[1] != nullptr, c.lqPhoto);
        flashtest::Picture p = flashtest::flashingRedPatch(c.width, 224, 0);
        const std::vector<uint8_t> still = p.bytes;
        for (int frame = 0; frame < 3; ++frame) {
            auto* picture = reinterpret_cast<uint32_t*>(p.data());
            // The return value points at the picture to show, either LqPhoto's buffer or the input
            // itself.
            const uint32_t* shown = presenthooks::applyFlashFilter(display, picture);
            if (c.lqPhoto) {
                EXPECT_EQ(reinterpret_cast<const void*>(shown), display.lqPhotoBuffers[0]);
                EXPECT_EQ(std::memcmp(shown, still.data(), still.size()), 0) << "frame " << frame;
            } else {
                // Modes 0 and 2 and above hand back the input pointer, so any filtering is done in
                // place.
                EXPECT_EQ(shown, picture);
            }
        }
        if (c.tarzic) {
            ASSERT_NE(set(), nullptr);
            // The countdown starts at 132 on the first frame and goes down by one on each frame
            // after that, giving 130 after three frames.
            EXPECT_EQ(set()->large->snapshotCountdown, 130) << "three frames through the large filter";
        } else {
            EXPECT_EQ(set(), nullptr);
            // Mode 0 and mode 1 leave the caller's picture bytes untouched.
            EXPECT_EQ(p.bytes, still);
        }
        presenthooks::releaseFlashFilterBuffers(display);
        EXPECT_EQ(display.lqPhotoBuffers[0], nullptr);
        flash::destroyFlashFilters(display);
    }
    // Puts back the fixture's default mode.
    display.flashFilterMode = 2;
}

TEST_F(TarzicDriver, SelectorTwoRunsBothSmallFilters) {
    flash::buildFlashFilters(display);
    set()->selector = 2;
    flashtest::Picture p(256, 224);
    flash::ApplyTarzic(display, p.data());
    EXPECT_EQ(set()->firstSmall->snapshotCountdown, 132);
    EXPECT_EQ(set()->secondSmall->snapshotCountdown, 132);
    EXPECT_EQ(set()->large->snapshotCountdown, -1);
    set()->selector = 9;
    flash::ApplyTarzic(display, p.data());
    EXPECT_EQ(set()->firstSmall->snapshotCountdown, 132) << "other selectors run no filter";
}

TEST_F(TarzicDriver, PausedFiltersLeaveThePictureAndStartAgainFromReset) {
    display.flashFilterMode = 2;
    flash::buildFlashFilters(display);
    flashtest::Picture black(256, 224);
    // One active frame first, so the filters have state that the pause must keep.
    flash::ApplyTarzic(display, black.data());
    // Pauses the filters for the next three frames.
    flashFilterPatches().SetFlashFilterCountdown(3);
    // A marker value that only a filter run or a Reset would change.
    for (auto& turns : set()->large->lumTurns) turns[5] = 10;
    for (int frame = 0; frame < 3; ++frame) {
        flashtest::Picture white(256, 224);
        white.fill(255, 255, 255);
        flash::ApplyTarzic(display, white.data());
        flashtest::Picture expected(256, 224);
        expected.fill(255, 255, 255);
        EXPECT_EQ(white.bytes, expected.bytes);
        EXPECT_EQ(set()->large->lumTurns[0][5], 10) << "paused filters keep their state";
    }
    // The countdown goes down once for each paused frame, reaching 0 after three.
    EXPECT_EQ(flashFilterPatches().countdown.load(), 0);
    // The first active frame starts from Reset: the last entry restarts at turnLifetime, aged once.
    flash::ApplyTarzic(display, black.data());
    EXPECT_EQ(set()->large->lumTurns[0][5], 65);
}

TEST_F(TarzicDriver, SeekResetIsAppliedByThePresentingThread) {
    flash::buildFlashFilters(display);
    flashtest::Picture black(256, 224);
    flash::ApplyTarzic(display, black.data());
    ASSERT_EQ(set()->large->snapshotCountdown, 132);
    // Only posts the reset, which the presenting thread applies on its next frame.
    flash::runRollbackSeekCallback();
    EXPECT_EQ(set()->large->snapshotCountdown, 132) << "a seek only posts the reset";
    flash::ApplyTarzic(display, black.data());
    // Reset, then a frame: the snapshot is retaken at once.
    EXPECT_EQ(set()->large->snapshotCountdown, 132);
    EXPECT_EQ(set()->large->lumTurns[0][5], 65);
    resetFlashFilters(nullptr);
}

TEST_F(TarzicDriver, ResetsAndPausesFromAnotherThreadAreNeverLost) {
    flash::buildFlashFilters(display);
    std::atomic<bool> stop{false};
    // While 200 frames are presented, this thread keeps posting resets and one-frame pauses at the
    // same time.
    std::thread emulation([&] {
        while (!stop.load()) {
            resetFlashFilters(&display);
            flashFilterPatches().SetFlashFilterCountdown(1);
            std::this_thread::yield();
        }
    });
    flashtest::Picture p(256, 224);
    for (int frame = 0; frame < 200; ++frame) flash::ApplyTarzic(display, p.data());
    stop.store(true);
    emulation.join();
    // Clears any pause left over, so the next frame runs the filters.
    flashFilterPatches().SetFlashFilterCountdown(0);
    // The last posted reset is applied before the next frame.
    resetFlashFilters(&display);
    // If the posted reset were lost, the frame would keep this marker aged once instead of showing
    // the restarted 65.
    for (auto& turns : set()->large->lumTurns) turns[5] = 10;
    flash::ApplyTarzic(display, p.data());
    EXPECT_EQ(set()->large->lumTurns[0][5], 65);
}

TEST_F(TarzicDriver, FailedAllocationRunsWithoutFilters) {
    // 1-3: the three filters; 4-6: their previous pictures.
    for (int failAt : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(failAt);
        CountingAllocator allocator;
        allocator.failAt = failAt;
        zund::g_globalAllocator = &allocator;
        display.flashFilterMode = 5;
        flash::buildFlashFilters(display);
        EXPECT_EQ(set(), nullptr);
        // On a failure the set is abandoned and the mode falls back to 0, so presenting runs no
        // filter.
        EXPECT_EQ(display.flashFilterMode, 0);
        // Cleared before the allocator leaves scope at the end of this iteration.
        zund::g_globalAllocator = nullptr;
    }
}

TEST_F(TarzicDriver, NoAllocationPerFrame) {
    CountingAllocator allocator;
    zund::g_globalAllocator = &allocator;
    display.flashFilterMode = 3;
    flash::buildFlashFilters(display);
    ASSERT_NE(set(), nullptr);
    // Everything counted up to here was allocated by the build.
    const int afterBuild = allocator.count;
    for (int frame = 0; frame < 40; ++frame) {
        flashtest::Picture p = flashtest::blackWhite(256, 224, frame);
        flash::ApplyTarzic(display, p.data());
    }
    EXPECT_EQ(allocator.count, afterBuild);
    // Destroyed here while the counting allocator is still installed and alive, and not in
    // TearDown, which runs after the allocator has gone out of scope.
    flash::destroyFlashFilters(display);
}

} // namespace
