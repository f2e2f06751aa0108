#pragma once
// The one-shot timer of a factory program as a deadline on the event source's clock: the program waits
// for its next event or the deadline, whichever comes first (a timed wait in place of a signal, which would
// re-enter SDL). On a script's virtual clock the deadline is met to the microsecond.
#include <SDL.h>
#include <cstdint>

namespace zund::platform {
class EventSource;
}

namespace zund::factory {

class DeadlineWait {
public:
    enum class Next : uint8_t { event, deadline, failed };

    explicit DeadlineWait(platform::EventSource& events) : events_(events) {}

    // Replaces a running deadline.
    void arm(int milliseconds);
    void cancel() { armed_ = false; }
    bool armed() const { return armed_; }
    // The next event, or `deadline` once the running one has passed (it is then spent); `failed` when the
    // wait for events failed.
    Next next(SDL_Event& event);

private:
    platform::EventSource& events_;
    bool armed_ = false;
    int64_t deadline_ = 0;  // microseconds
};

} // namespace zund::factory
