/*
 * Implements the Application base: construction from the configuration with the global allocator,
 * the monotonic frame clock and the data paths, pause and unpause that track time spent paused,
 * the frame period behind the frame-rate limit, and exit requests.
 */
#include "engine/app/Application.h"

#include "engine/app/DataRoots.h"
#include "engine/app/save/SaveSystem.h"

#include <cmath>

namespace dwen {

Application* s_currentApplication = nullptr;
std::uint32_t s_featureFlags = 0;

Application::Application(ApplicationConfig* configuration)
    : allocator(zund::g_globalAllocator), config(configuration), clock(&monotonicFrameClock()) {
    shaderDirectory = makeDataPath(kDataRootSystem, "/shaders");
    programCacheDirectory = makeDataPath(kDataRootSystem, "");
}

Application::~Application() {
    eventListeners.clear();
}

void Application::pause() {
    if (s_saveSystem != nullptr) {
        s_saveSystem->pause();
    }
    pauseStartTime = clock->now();
    paused = 1;
}

void Application::unpause() {
    if (paused == 0) {
        return;
    }
    // Each paused span adds to pausedTimeToSkip, so several pauses sum up.
    pausedTimeToSkip += clock->now() - pauseStartTime;
    paused = 0;
    if (s_saveSystem != nullptr) {
        s_saveSystem->unpause();
    }
}

void Application::setMaxFps(float fps) {
    if (!(fps > 0.0f) || !std::isfinite(fps)) {
        return;
    }
    // 60 fps gives about 16,666,667 ns. Rates above 1e9 would give periods under 1 ns and are
    // refused, which keeps framePeriod at least 1 and getMaxFps from dividing by zero.
    const float period = 1e9f / fps;
    // 2^64 as a float: anything at or above it has no unsigned 64-bit value.
    if (!std::isfinite(period) || period >= 18446744073709551616.0f || period < 1.0f) {
        return;
    }
    framePeriod = static_cast<std::uint64_t>(period);
}

float Application::getMaxFps() const {
    return 1e9f / static_cast<float>(framePeriod);
}

void Application::exit(std::int32_t code) {
    exitCode = code;
    exitFlag = 1;
}

} // namespace dwen
