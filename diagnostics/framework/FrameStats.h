#pragma once
// Frame statistics of the GL test programs and the stress load: the time between frame stamps and its
// maximum, measured only once the first whole second since start has passed, so the start-up never shows
// as a maximum. Times are microseconds since the epoch (the event source's clock; it is not monotonic: a
// clock step shows as one wrong frame time).
#include <cstdint>

namespace zund::diag {

class TextWriter;

struct FrameStats {
    explicit FrameStats(int64_t startMicroseconds) : start(startMicroseconds), previousStamp(startMicroseconds) {}

    // Frame time since the previous stamp; the maximum once stabilized.
    void stamp(int64_t nowMicroseconds);
    // Counts the frame; the first frame past a whole second since start restarts the counter and
    // stabilizes the values for good.
    void closeFrame();
    // "Frame rendering: %.1fms (max: %.1fms)\t%02d\n\n" once stabilized, "Stabilizing values\n" before.
    void text(TextWriter& writer) const;

    int64_t start;
    int64_t previousStamp;
    uint64_t previousElapsed = 0;
    uint64_t frameTime = 0;
    uint64_t maximum = 0;
    int32_t frameCounter = 0;
    bool stabilized = false;
    // The last stamp, for closeFrame.
    int64_t now = 0;
    uint64_t elapsed = 0;
};

} // namespace zund::diag
