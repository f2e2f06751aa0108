#pragma once
// What the running title's ROM-patch object decides about the flash filters: how the set is configured
// once, and whether the filters run this frame. This is the base behaviour; the per-title patch
// classes override it.

#include <atomic>
#include <cstdint>

struct FlashFilterSet;

class FlashFilterPatches {
public:
    virtual ~FlashFilterPatches() = default;

    // rect: x, y, width, height of the picture; mode: the -fp value - 2. Base: the set configured for
    // the whole picture with no border rows, selector 0, then the mode. False when the geometry is
    // refused or an allocation fails.
    virtual bool ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode);
    // Base: true at a countdown of 0 or less; otherwise one frame is counted off and the filters
    // pause. Called once per presented frame by the presenting thread.
    virtual bool IsFlashFilterActive(FlashFilterSet& set);

    // Holds the filters off for `frames` presented frames; called on the emulation thread.
    void SetFlashFilterCountdown(int32_t frames) { countdown.store(frames, std::memory_order_relaxed); }

    // The gate's second half, given the countdown it read: one compare-and-swap from that value to one
    // less. When a store came in between, the swap fails and the stored value stands (a new hold is
    // never shortened by a decrement meant for the old one).
    bool countDownFrom(int32_t frames);

    // Set by the emulation thread's per-title hooks, counted down by the presenting thread.
    std::atomic<int32_t> countdown{0};
};

// The running title's object: the base object until a title installs its own.
FlashFilterPatches& flashFilterPatches();
// Installs a title's object (null restores the base one); the caller keeps it alive.
void setFlashFilterPatches(FlashFilterPatches* patches);
