#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/app/ApplicationConfig.h"
#include "engine/app/EventListenerMap.h"
#include "engine/app/FrameClock.h"
#include "engine/resources/render/Renderer.h"

#include <cstdint>
#include <string>

namespace dwen {

inline constexpr std::uint64_t kDefaultFramePeriod = 16666667;

// The application object driven by the program: frame bookkeeping, pause, exit state and the SDL
// event-listener map.
class Application {
public:
    using ExitCallback = void (*)(void* argument);

    explicit Application(ApplicationConfig* config);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Pausing twice only moves the pause start; unpausing without a pause changes nothing.
    virtual void pause();
    virtual void unpause();
    virtual zund::Result init() = 0;
    virtual zund::Result shutdown() = 0;
    virtual bool update(float dt) = 0;
    virtual void draw() = 0;

    // 1e9 / fps in single precision. A rate that is not positive and finite, or whose period does not
    // fit, keeps the period.
    void setMaxFps(float fps);
    float getMaxFps() const;

    // Asks the frame loop to end after the current frame with this code.
    void exit(std::int32_t code);

    std::uint64_t pauseStartTime = 0;
    std::uint8_t paused = 0;
    std::uint8_t skipDraw = 0;
    std::uint64_t pausedTimeToSkip = 0;
    zund::Allocator* allocator;
    gfx::Renderer renderer;
    ApplicationConfig* config;
    std::string shaderDirectory;
    std::string programCacheDirectory;
    std::uint64_t previousFrameTime = 0;
    std::uint64_t lastFrameTime = 0;
    std::uint64_t framePeriod = kDefaultFramePeriod;
    std::uint64_t frameWaitTime = 0;
    std::string dataPath;
    EventListenerMap eventListeners;
    ExitCallback exitCallback = nullptr;
    void* exitCallbackArgument = nullptr;
    std::uint8_t quitHandled = 0;
    std::uint8_t exitFlag = 0;
    std::int32_t exitCode = 0;
    // Where pause, unpause and the frame loop read the time.
    FrameClock* clock;
};

// The process's application object, null outside Main.
extern Application* s_currentApplication;

} // namespace dwen
