// The flash-filter gate between two threads: the emulation thread stores countdowns while the
// presenting thread asks the gate once per frame. Also the unit's ThreadSanitizer stage.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace {

TEST(FlashFilterGate, StoresRaceTheGate) {
    KMRD::RomPatches patches(4000, 2);
    FlashFilterSet set;
    std::atomic<bool> stop{false};
    std::thread emulation([&] {
        for (int32_t frames = 0; !stop.load(std::memory_order_relaxed); frames = (frames + 1) % 8)
            patches.SetFlashFilterCountdown(frames);
    });
    for (int frame = 0; frame < 1000000; ++frame) patches.IsFlashFilterActive(set);
    stop.store(true);
    emulation.join();
    // Once the stores stop, the last stored hold runs out frame by frame; a decrement never takes the
    // countdown below 0.
    const int32_t left = patches.countdown.load();
    ASSERT_GE(left, 0);
    ASSERT_LE(left, 7);
    for (int32_t frame = 0; frame < left; ++frame) EXPECT_FALSE(patches.IsFlashFilterActive(set));
    EXPECT_TRUE(patches.IsFlashFilterActive(set));
}

}  // namespace
