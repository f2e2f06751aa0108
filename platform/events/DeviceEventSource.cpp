/*
 * Forwards event polling and waiting to SDL's event queue and reads wall-clock time from
 * gettimeofday.
 */
#include "platform/events/EventSource.h"

#include <sys/time.h>

namespace zund::platform {

int DeviceEventSource::poll(SDL_Event* event) { return SDL_PollEvent(event); }

int DeviceEventSource::wait(SDL_Event* event) { return SDL_WaitEvent(event); }

int DeviceEventSource::waitTimeout(SDL_Event* event, int milliseconds) {
    return SDL_WaitEventTimeout(event, milliseconds);
}

int64_t DeviceEventSource::nowMicroseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    // Seconds and microseconds folded into one count, e.g. 2 s and 5 µs give 2000005.
    return int64_t(now.tv_sec) * 1'000'000 + now.tv_usec;
}

} // namespace zund::platform
