// The flash compensation's bound hook fields between two threads: the emulation thread stores the
// families' fields (directly, and through the families' own hooks) and publishes the picture samples
// while the presenting thread runs the hook. Also part of the titles' ThreadSanitizer stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "emulator/cpu/System.h"
#include "emulator/titles/FlashPictureSamples.h"
#include "emulator/titles/families/Family4316.h"
#include "emulator/titles/families/Family4363.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace KMRD {
namespace {

TEST(FlashHookThreads, StoresAndSamplesRaceTheHook) {
    auto sys = std::make_unique<System>();
    for (const uint16_t title : {4271, 4316, 4342, 4285, 4139}) {
        SCOPED_TRACE(title);
        sys->titleHooks = TitleHookState{};
        lqphoto::resetState();
        lqphoto::resetHookLocals();
        lqphoto::bindTitleHookSlots(title, *sys);
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::thread emulation([&] {
            TitleHookState& h = sys->titleHooks;
            for (int32_t i = 0; !stop.load(std::memory_order_relaxed); i = (i + 1) % 64) {
                hookStore(h.t4271_flashScene, uint8_t(i & 1));
                hookStore(h.t4271_flashHold, uint8_t(i & 2));
                hookStore(h.t4316_longHold, i);
                hookStore(h.t4316_fadeStep, i);
                hookStore(h.t4342_flashTimer, 700);
                hookStore(h.t4285_flashSeen, 1);
                titles::publishFlashPictureSamples(*sys);
                rounds.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (rounds.load() == 0) std::this_thread::yield();
        for (int frame = 0; frame < 20000; ++frame) lqphoto::applyFlashingFilter(title);
        stop.store(true);
        emulation.join();
        // Once the stores stop, a count goes on from what the race left: cut to 600, one less.
        const int32_t left = sys->titleHooks.t4342_flashTimer;
        ASSERT_GE(left, 0);
        ASSERT_LE(left, 700);
        lqphoto::applyFlashingFilter(title);
        if (title == 4342) {
            EXPECT_EQ(sys->titleHooks.t4342_flashTimer, std::max(std::min(left, 600) - 1, 0));
        }
        if (title == 4285) {
            EXPECT_EQ(sys->titleHooks.t4285_flashSeen, 0) << "read and cleared";
        }
    }
    lqphoto::unbindTitleHookSlots();
}

// The families' own code arms its countdown on the emulation thread while the presenting thread counts
// it down: family 4363's store adjustment in scene 2387 (10 frames), family 4316's fade step from the
// work-RAM scene bytes (30 frames).
TEST(FlashHookThreads, TitleCodeArmsWhileTheHookCountsDown) {
    auto sys = std::make_unique<System>();
    const struct Row {
        uint16_t title;
        void (*prepare)(System& s);
        int (*arm)(CPU65816<System>& cpu);
        int32_t TitleHookState::*countdown;
        int32_t armed;
    } rows[] = {
        {4363, [](System& s) { s.titleHooks.t4363_scene = 2387; }, titles::n4363_AdjustStoreByScene,
         &TitleHookState::t4363_flashCountdown, 10},
        {4316,
         [](System& s) {
             s.workRam[0x5B] = 32;
             s.workRam[0x5C] = 56;
         },
         titles::n4316_SetFadeStepFromRam<4316>, &TitleHookState::t4316_fadeStep, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        sys->titleHooks = TitleHookState{};
        row.prepare(*sys);
        lqphoto::resetState();
        lqphoto::resetHookLocals();
        lqphoto::bindTitleHookSlots(row.title, *sys);
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::thread emulation([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                row.arm(*sys);
                rounds.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (rounds.load() == 0) std::this_thread::yield();
        for (int frame = 0; frame < 20000; ++frame) lqphoto::applyFlashingFilter(row.title);
        stop.store(true);
        emulation.join();
        // Armed once more, the hook takes one frame off what the family's code set.
        row.arm(*sys);
        EXPECT_EQ(hookLoad(sys->titleHooks.*row.countdown), row.armed);
        lqphoto::applyFlashingFilter(row.title);
        EXPECT_EQ(hookLoad(sys->titleHooks.*row.countdown), row.armed - 1);
    }
    lqphoto::unbindTitleHookSlots();
}

}  // namespace
}  // namespace KMRD
