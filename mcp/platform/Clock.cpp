/*
 * Supplies tamsel-mcp's time base: wall-clock nanoseconds, sleeps, and long waits stretched or
 * shrunk by a scale factor. Outside console builds it also reads that factor from the environment,
 * with parseTimeScale checking the text before deviceTimeScale returns it.
 */
#include "mcp/platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    // Shrunk waits are raised to the floor but never beyond the original. With scale 0.001, a 5 s
    // wait becomes 5 ms. A 500 µs wait gives 0.5 µs, is raised to the 1 ms floor, then capped back
    // at 500 µs.
    return std::min(wait, std::max(shortened, shortestScaledWait_));
}

void Clock::sleepFor(std::chrono::nanoseconds duration) const {
    std::this_thread::sleep_for(duration);
}

std::optional<double> parseTimeScale(std::string_view text) {
    constexpr double kLongest = 1000.0;
    // Text longer than 16 characters is refused before any parsing.
    if (text.empty() || text.size() > 16) return std::nullopt;
    bool point = false, digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    // "." alone has no digit and is refused; "1." is accepted and reads as 1.
    if (!digits) return std::nullopt;
    const double scale = std::strtod(std::string(text).c_str(), nullptr);
    // Fractions such as "0.5" pass the character check but are refused here, so the environment
    // can only lengthen waits.
    if (scale < 1.0 || scale > kLongest) return std::nullopt;
    return scale;
}

double deviceTimeScale() {
#if TAMSEL_MCP_CONSOLE_DEVICES
    return 1.0;
#else
    const char* text = std::getenv("TAMSEL_TIME_SCALE");
    if (text == nullptr || *text == '\0') return 1.0;
    if (const std::optional<double> scale = parseTimeScale(text)) return *scale;
    std::fprintf(stderr, "tamsel-mcp: TAMSEL_TIME_SCALE '%s' is no factor from 1 to 1000; real time is used\n", text);
    return 1.0;
#endif
}

} // namespace zund::tamsel::platform
