#include "mcp/platform/Clock.h"

#include <algorithm>
#include <thread>

namespace zund::tamsel::platform {

Clock::Clock(double timeScale, std::chrono::nanoseconds shortestScaledWait)
    : timeScale_(timeScale > 0 ? timeScale : 1.0), shortestScaledWait_(shortestScaledWait) {}

int64_t Clock::nowNanoseconds() const {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

std::chrono::nanoseconds Clock::scaled(std::chrono::nanoseconds wait) const {
    if (timeScale_ == 1.0) return wait;
    if (timeScale_ > 1.0) return std::chrono::nanoseconds(int64_t(double(wait.count()) * timeScale_));
    const auto shortened = std::chrono::nanoseconds(int64_t(double(wait.count()) * timeScale_));
    return std::min(wait, std::max(shortened, shortestScaledWait_));
}

void Clock::sleepFor(std::chrono::nanoseconds duration) const {
    std::this_thread::sleep_for(duration);
}

} // namespace zund::tamsel::platform
