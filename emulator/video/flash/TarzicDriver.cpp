/*
 * Keeps one process-wide driver state and runs the flash-filter set for it: buildFlashFilters
 * creates and configures the set when flashFilterMode is above 1, falling back to mode 0 on
 * failure, and registers a rollback-seek hook that only sets an atomic flag. ApplyTarzic consumes
 * that flag before each frame, resets the set when it turns active again and skips frames while it
 * is inactive.
 */
#include "emulator/video/flash/TarzicDriver.h"

#include "emulator/shell/ShellUtilities.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"
#include "emulator/video/flash/RollbackSeekSeam.h"

namespace flash {

namespace {
// tarzicState ignores its display argument and always returns this object.
TarzicDriverState g_driverState;

void seekReset(void* display) {
    resetFlashFilters(static_cast<gamescreen*>(display));
}
} // namespace

TarzicDriverState& tarzicState(SdlDisplay&) {
    return g_driverState;
}

FlashFilterSet* flashFiltersOf(SdlDisplay& display) {
    return tarzicState(display).flashFilters;
}

void buildFlashFilters(SdlDisplay& display) {
    TarzicDriverState& state = tarzicState(display);
    if (display.flashFilterMode <= 1 || state.flashFilters != nullptr) return;
    FlashFilterSet* set = createFlashFilterSet();
    if (set == nullptr ||
        !flashFilterPatches().ConfigureFlashFilter(*set, display.sourceRect, uint32_t(display.flashFilterMode - 2))) {
        destroyFlashFilterSet(set);
        logMessage("Flash filters unavailable (%dx%d picture); running without them\n", display.sourceRect[2],
                   display.sourceRect[3]);
        display.flashFilterMode = 0;
        return;
    }
    state.flashFilters = set;
    state.wasActive = true;
    state.resetRequested.store(false);
    setRollbackSeekCallback(seekReset, static_cast<gamescreen*>(&display));
}

void destroyFlashFilters(SdlDisplay& display) {
    TarzicDriverState& state = tarzicState(display);
    destroyFlashFilterSet(state.flashFilters);
    state.flashFilters = nullptr;
    setRollbackSeekCallback(nullptr, nullptr);
}

void ApplyTarzic(SdlDisplay& display, uint8_t* picture) {
    TarzicDriverState& state = tarzicState(display);
    FlashFilterSet* set = state.flashFilters;
    if (set == nullptr) assertionFailed();
    // exchange clears the request as it reads it, so one posted reset acts once.
    if (state.resetRequested.exchange(false)) set->Reset();
    const bool active = flashFilterPatches().IsFlashFilterActive(*set);
    if (active != state.wasActive) {
        state.wasActive = active;
        // Going inactive leaves the picture untouched; becoming active resets first so state from
        // before the pause is not reused.
        if (!active) return;
        set->Reset();
    } else if (!active) {
        return;
    }
    set->ProcessFrame(picture);
}

} // namespace flash

void resetFlashFilters(gamescreen* display) {
    if (display == nullptr) return;
    flash::TarzicDriverState& state = flash::tarzicState(*display);
    if (state.flashFilters != nullptr) state.resetRequested.store(true);
}
