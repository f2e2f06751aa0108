/*
 * Provides the process-wide FrameClock on the monotonic clock: the time in nanoseconds, a blocking
 * sleep, a busy spin and a scheduler yield.
 */
#include "engine/app/FrameClock.h"

#include "base/concurrency/Clock.h"
#include "base/concurrency/SpinWait.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace dwen {

namespace {

class MonotonicFrameClock final : public FrameClock {
public:
    std::uint64_t now() override { return zund::concurrency::MonotonicNanoseconds(); }

    void sleep(std::uint64_t nanoseconds) override {
        const timespec request{static_cast<time_t>(nanoseconds / 1000000000u),
                               static_cast<long>(nanoseconds % 1000000000u)};
        // After EINTR the full request is slept again, because the remaining time is not kept, so
        // an interrupted sleep can last longer than asked.
        while (nanosleep(&request, nullptr) != 0 && errno == EINTR) {
        }
    }

    void spin(std::uint64_t nanoseconds) override { zund::SpinWaitNanoseconds(nanoseconds); }

    void yield() override { sched_yield(); }
};

} // namespace

FrameClock& monotonicFrameClock() {
    // A function-local static: one instance is made on the first call, and C++11 makes that
    // start-up thread-safe.
    static MonotonicFrameClock clock;
    return clock;
}

} // namespace dwen
