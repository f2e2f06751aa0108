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
    // Base: while the pause countdown is positive it is counted down (compare-and-swap, so a count set
    // by the emulation thread is never lost) and the filters pause.
    virtual bool IsFlashFilterActive(FlashFilterSet& set);

    // Set by the emulation thread's per-title hooks, counted down by the presenting thread.
    std::atomic<int32_t> pauseCountdown{0};
};

// The running title's object: the base object until a title installs its own.
FlashFilterPatches& flashFilterPatches();
// Installs a title's object (null restores the base one); the caller keeps it alive.
void setFlashFilterPatches(FlashFilterPatches* patches);
