#pragma once
// One column of the controller test: the pad shown in it and a press counter per layout entry.
//
// Counting: a press counts on its first frame only. Among the d-pad entries only the first in layout
// order that starts in a frame counts, so that a diagonal pressed at once counts the diagonal and
// neither direction, and a direction held before the second one is added counts alone, then the
// diagonal.
#include <SDL.h>
#include <cstdint>

#include "diagnostics/src/controller/Layouts.h"

namespace zund::diag {

struct PadSlot {
    const Layout* layout = nullptr;  // null while the slot is empty
    SDL_GameController* controller = nullptr;  // not owned
    int32_t counters[kMaxLayoutEntries] = {};
    bool pressed[kMaxLayoutEntries] = {};

    // Shows `pad` with every counter at 0.
    void fill(const Layout& shown, SDL_GameController* pad);
    void empty();
    // One frame of the counting rule, from the pad's buttons as they read now.
    void updateCounters();
};

} // namespace zund::diag
