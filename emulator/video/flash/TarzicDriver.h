#pragma once
// The display's flash-filter set and its per-frame driver. The set is built, configured and destroyed
// on the main thread; ApplyTarzic runs on the presenting thread. A rollback seek on the main thread
// only posts a reset, which the presenting thread applies before its next frame.

#include <atomic>
#include <cstdint>

class SdlDisplay;
class gamescreen;
struct FlashFilterSet;

namespace flash {

struct TarzicDriverState {
    FlashFilterSet* flashFilters = nullptr;
    bool wasActive = true;                     // presenting thread only
    std::atomic<bool> resetRequested{false};   // posted by resetFlashFilters
};

// The state of the display's set (the program has one display).
TarzicDriverState& tarzicState(SdlDisplay& display);
FlashFilterSet* flashFiltersOf(SdlDisplay& display);

// Prepare step: when flashFilterMode is above 1 and no set exists, builds the set, lets the title's
// patch object configure it with sourceRect and flashFilterMode - 2, and registers resetFlashFilters
// as the rollback seek hook. When the set cannot be built, one log line and the run goes on as with
// -fp 0 (flashFilterMode becomes 0).
void buildFlashFilters(SdlDisplay& display);
// Teardown: destroys the set and clears the display's pointer.
void destroyFlashFilters(SdlDisplay& display);
// Present step 3 for -fp 2 and above: the chosen filters on the picture in place.
void ApplyTarzic(SdlDisplay& display, uint8_t* picture);

} // namespace flash

// The rollback recorder's seek hook: posts a reset of the three filters.
void resetFlashFilters(gamescreen* display);
