/*
 * Tracks frame timing: stamp measures the time since the previous closed frame, closeFrame counts
 * the frame and rolls the stamp forward, and text prints the figures. Each frame, stamp must run
 * before closeFrame.
 */
#include "diagnostics/framework/FrameStats.h"

#include <algorithm>

#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

void FrameStats::stamp(int64_t nowMicroseconds) {
    now = nowMicroseconds;
    elapsed = uint64_t(now) - uint64_t(start);
    frameTime = uint64_t(now) - uint64_t(previousStamp);
    if (stabilized) maximum = std::max(maximum, frameTime);
}

void FrameStats::closeFrame() {
    ++frameCounter;
    // Integer division buckets elapsed time into whole seconds: 999,000 then 1,002,000
    // microseconds give 0 and 1, so the counter restarts and the values stabilize.
    if (elapsed / 1'000'000 != previousElapsed / 1'000'000) {
        frameCounter = 0;
        stabilized = true;
    }
    previousElapsed = elapsed;
    previousStamp = now;
}

void FrameStats::text(TextWriter& writer) const {
    if (!stabilized) {
        writer.print("Stabilizing values\n");
        return;
    }
    writer.print("Frame rendering: %.1fms (max: %.1fms)\t%02d\n\n", float(frameTime) / 1000.0,
                 float(maximum) / 1000.0, frameCounter);
}

} // namespace zund::diag
