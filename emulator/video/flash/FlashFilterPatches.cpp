/*
 * Holds the process-wide patch object, which is a base instance unless a title installs its own.
 * Also gives the base flash filter behaviour: configuration for the whole picture and a per-frame
 * gate that counts a hold down.
 */
#include "emulator/video/flash/FlashFilterPatches.h"

#include "emulator/video/flash/FlashFilterSet.h"

namespace {
FlashFilterPatches g_basePatches;
FlashFilterPatches* g_patches = &g_basePatches;
} // namespace

bool FlashFilterPatches::ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) {
    if (!set.Configure(rect[2], rect[3], rect[2], 0)) return false;
    set.selector = 0;
    set.SetMode(mode);
    return true;
}

bool FlashFilterPatches::IsFlashFilterActive(FlashFilterSet&) {
    return countDownFrom(countdown.load(std::memory_order_seq_cst));
}

bool FlashFilterPatches::countDownFrom(int32_t frames) {
    if (frames <= 0) return true;
    // The result is ignored because the frame pauses whether or not the swap wins.
    countdown.compare_exchange_strong(frames, frames - 1, std::memory_order_seq_cst);
    return false;
}

FlashFilterPatches& flashFilterPatches() {
    return *g_patches;
}

void setFlashFilterPatches(FlashFilterPatches* patches) {
    g_patches = patches != nullptr ? patches : &g_basePatches;
}
