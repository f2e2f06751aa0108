// The frame ceiling behind the state readers' checks: a frame that has taken frameCeiling() cycle
// units without reaching vertical blank, or whose counter passes the largest a running machine holds,
// ends there, and the first such frame says which timing state is broken.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "emulator/cpu/RestoredStateLimits.h"

namespace KMRD {

namespace {

constexpr int64_t kBottom = std::numeric_limits<int32_t>::min();

}  // namespace

// Never above the largest counter a running machine holds, where the catch-up loops would overflow.
void System::startFrameCeiling() {
    ceilingCounter = int64_t(cycles) + frameCeiling();
    cycleLimit = int32_t(std::clamp<int64_t>(ceilingCounter, kBottom, restoredCounterCeiling()));
}

void System::finishFrame() {
    frameDone = 1;
    ceilingReported = 0;
    ceilingCounter = kBottom;
    cycleLimit = int32_t(kBottom);
}

void System::endFrameAtCeiling() {
    frameDone = 1;
    if (ceilingReported) return;
    ceilingReported = 1;
    char state[96];
    if (const char* field = RestoredSchedule(*this).refused().name)
        std::snprintf(state, sizeof state, "the line event machine's %s holds a value no running machine holds", field);
    else if (!isRestoredLineCounter(cycles))
        std::snprintf(state, sizeof state, "the cycle counter lies beyond any a running machine holds");
    else
        std::snprintf(state, sizeof state, "vertical blank opens at line %d", KPPU::frameVisibleLines(ppu) + 1);
    std::printf("Frame runner: no vertical blank within %" PRId64 " cycle units (line %d, cycle counter %d): %s; the frame ends here\n",
                frameCeiling(), int(currentLine), int(cycles), state);
}

}  // namespace KMRD
