// The frame's limits behind the state readers' checks: a frame that has taken frameCeiling() cycle
// units without reaching vertical blank, whose counter passes the largest a running machine holds, or
// that has dispatched kFrameEventBudget events (a loop of events that spends no cycle units), ends
// there, and the first such frame says which timing state is broken.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "emulator/cpu/RestoredStateLimits.h"

namespace KMRD {

namespace {

constexpr int64_t kBottom = std::numeric_limits<int32_t>::min();

const char* const kEventNames[kEventKindCount] = {"refresh", "HDMA", "line end", "H timer", "sound timer"};

// The timing state that kept the frame from its vertical blank: a field no running machine holds,
// else `otherwise`.
void describeBrokenState(const System& sys, const char* otherwise, char* out, size_t size) {
    if (const RestoredSchedule::Refusal refusal = RestoredSchedule(sys).refused(); refusal.name != nullptr)
        std::snprintf(out, size, "%s %s holds a value no running machine holds", refusal.owner, refusal.name);
    else if (!isRestoredLineCounter(sys.cycles))
        std::snprintf(out, size, "the cycle counter lies beyond any a running machine holds");
    else
        std::snprintf(out, size, "%s", otherwise);
}

}  // namespace

// Never above the largest counter a running machine holds, where the catch-up loops would overflow.
void System::startFrameCeiling() {
    ceilingCounter = int64_t(cycles) + frameCeiling();
    cycleLimit = int32_t(std::clamp<int64_t>(ceilingCounter, kBottom, restoredCounterCeiling()));
    eventsDispatched = 0;
}

// The count starts again at each vertical blank: a DMA catch-up that passes several counts each of
// their frames on its own, and events run between frames (a test's bus write) find a whole budget.
void System::finishFrame() {
    frameDone = 1;
    eventsDispatched = 0;
    ceilingReported = 0;
    ceilingCounter = kBottom;
    cycleLimit = int32_t(kBottom);
}

void System::endFrameAtCeiling() {
    frameDone = 1;
    if (ceilingReported) return;
    ceilingReported = 1;
    char opens[48], state[112];
    std::snprintf(opens, sizeof opens, "vertical blank opens at line %d", KPPU::frameVisibleLines(ppu) + 1);
    describeBrokenState(*this, opens, state, sizeof state);
    std::printf("Frame runner: no vertical blank within %" PRId64 " cycle units (line %d, cycle counter %d): %s; the frame ends here\n",
                frameCeiling(), int(currentLine), int(cycles), state);
}

// The run loop stops at once (its limit dropped) and so does a DMA catch-up (the count past the budget).
void System::endFrameOverBudget() {
    eventsDispatched = kFrameEventBudget + 1;
    frameDone = 1;
    ceilingCounter = kBottom;
    cycleLimit = int32_t(kBottom);
    if (ceilingReported) return;
    ceilingReported = 1;
    char due[64], state[112];
    std::snprintf(due, sizeof due, "the %s event falls due again and again", kEventNames[eventKind < kEventKindCount ? eventKind : uint16_t(EndOfLine)]);
    describeBrokenState(*this, due, state, sizeof state);
    std::printf("Frame runner: no vertical blank within %d events (line %d, cycle counter %d): %s; the frame ends here\n",
                kFrameEventBudget, int(currentLine), int(cycles), state);
}

}  // namespace KMRD
