/*
 * Keeps one deadline in microseconds on the event source's clock. next() either blocks for an
 * event or waits in slices until the deadline, then disarms it.
 */
#include "factory/common/DeadlineWait.h"

#include "platform/events/EventSource.h"

namespace zund::factory {

void DeadlineWait::arm(int milliseconds) {
    armed_ = true;
    deadline_ = events_.nowMicroseconds() + int64_t(milliseconds) * 1000;
}

DeadlineWait::Next DeadlineWait::next(SDL_Event& event) {
    if (!armed_) return events_.wait(&event) != 0 ? Next::event : Next::failed;
    for (;;) {
        const int64_t left = deadline_ - events_.nowMicroseconds();
        if (left <= 0) {
            armed_ = false;
            return Next::deadline;
        }
        // Rounded up: a wait never ends before the deadline.
        if (events_.waitTimeout(&event, int((left + 999) / 1000)) != 0) return Next::event;
    }
}

} // namespace zund::factory
