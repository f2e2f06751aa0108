/*
 * Drives the application one frame at a time until it stops. Each unpaused frame stamps its start,
 * passes the time since the previous start, less any skipped paused time, to update in seconds,
 * steps the input, save and sound services, pumps SDL events, draws, then waits out the rest of
 * the period. A paused application only sleeps and pumps events.
 */
#include "engine/app/FrameLoop.h"

#include "engine/app/input/InputDriver.h"
#include "engine/app/save/SaveSystem.h"
#include "engine/app/sound/SoundManager.h"

#include <GLES2/gl2.h>

namespace dwenplayer {

namespace {

FrameHook s_frameHook;

void Render(dwen::Application& application) {
    application.draw();
    // The hook runs after draw and before present, so it sees the finished frame before the
    // buffers swap.
    if (s_frameHook) {
        s_frameHook(application);
    }
    application.renderer.present();
}

} // namespace

void SetFrameHook(FrameHook hook) {
    s_frameHook = std::move(hook);
}

void WaitOutFrame(dwen::Application& application, std::uint64_t frameStart) {
    dwen::FrameClock& clock = *application.clock;
    const std::uint64_t period = application.framePeriod;
    const std::uint64_t start = frameStart + application.pausedTimeToSkip;
    // Example: a 16,666,667 ns period sleeps and short-spins to 16,466,667 and spins the last
    // 200,000 below; a period under the margin gives target 0, so only the final spin runs.
    const std::uint64_t target = period < kSpinMargin ? 0 : period - kSpinMargin;
    clock.yield();
    for (;;) {
        const std::uint64_t elapsed = clock.now() - start;
        if (elapsed >= target) {
            break;
        }
        const std::uint64_t remaining = target - elapsed;
        // Adds the requested wait, not the measured one.
        application.frameWaitTime += remaining;
        if (remaining <= kLongestSpin) {
            clock.spin(remaining);
        } else {
            clock.sleep(remaining);
        }
    }
    const std::uint64_t elapsed = clock.now() - start;
    if (elapsed < period) {
        const std::uint64_t remaining = period - elapsed;
        application.frameWaitTime += remaining;
        clock.spin(remaining);
    }
}

void RunFrameLoop(dwen::Application& application) {
    dwen::FrameClock& clock = *application.clock;
    for (;;) {
        const std::uint64_t frameStart = clock.now();
        if (application.paused != 0) {
            clock.sleep(kPausedSleep);
            dwen::PumpSdlEvents(application.eventListeners);
            continue;
        }
        // Example: previous frame at 1,000,000,000 ns, 500,000,000 paused, this frame at
        // 1,516,000,000: the difference is 16,000,000 ns, which becomes 16,000 µs and dt 0.016 s.
        application.previousFrameTime = application.lastFrameTime + application.pausedTimeToSkip;
        application.lastFrameTime = frameStart;
        application.pausedTimeToSkip = 0;
        const std::uint64_t microseconds = (application.lastFrameTime - application.previousFrameTime) / 1000;

        if (zund::malvisto::InputDriver* input = zund::malvisto::InputDriver::GetSingleton()) {
            input->Update();
        }
        if (dwen::s_saveSystem != nullptr) {
            dwen::s_saveSystem->step();
        }
        if (dwen::s_soundManager != nullptr) {
            dwen::s_soundManager->reapFinished();
        }
        if (!application.update(static_cast<float>(microseconds) / 1000000.0f)) {
            break;
        }
        dwen::PumpSdlEvents(application.eventListeners);
        if (application.skipDraw == 0) {
            Render(application);
        }
        if (application.exitFlag != 0) {
            break;
        }
        // Cleared here and refilled by WaitOutFrame, so the next frame's update reads this frame's
        // wait.
        application.frameWaitTime = 0;
        // A skipped draw also skips the wait, and only for one frame.
        if (application.skipDraw != 0) {
            application.skipDraw = 0;
            continue;
        }
        WaitOutFrame(application, frameStart);
    }
    Render(application);
    if (application.renderer.context != nullptr) {
        glFinish();
    }
}

} // namespace dwenplayer
