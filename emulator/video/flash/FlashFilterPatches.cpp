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
    int32_t count = pauseCountdown.load();
    while (count > 0) {
        if (pauseCountdown.compare_exchange_weak(count, count - 1)) return false;
    }
    return true;
}

FlashFilterPatches& flashFilterPatches() {
    return *g_patches;
}

void setFlashFilterPatches(FlashFilterPatches* patches) {
    g_patches = patches != nullptr ? patches : &g_basePatches;
}
