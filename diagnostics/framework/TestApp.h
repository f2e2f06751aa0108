#pragma once
// The frame every production test program sits on: SDL on the display at the framebuffer's own
// resolution, a window with a renderer (and a GLES2 context for the GL programs), the connected pads, the
// events every test treats alike, the SELECT+START early exit and the one result line the factory tools
// read. Each program derives one class, overrides what it needs and writes its own loop:
//   init; its own set-up; while (!quitting()) { events -> processEvent + its rules; checkEarlyExit; draw;
//   present through the event source }.
// Events, the clock and presents go through the EventSource, the display mode through the
// FramebufferDevice, so the same program runs on the console and under a test's script.
#include <SDL.h>
#include <cstdint>
#include <unordered_map>

namespace zund::platform {
class EventSource;
class FramebufferDevice;
} // namespace zund::platform

namespace zund::diag {

class TestApp {
public:
    TestApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer);
    virtual ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    virtual const char* name();
    // "RESULT: <name>: SUCCESS|FAILURE" on standard output, then the quit flag.
    virtual void reportResult(bool success);
    virtual void controllerAdded(int32_t deviceIndex);
    virtual void controllerRemoved(int32_t instanceId);

    // SDL, the display mode, the window and renderer, and with useGl the GLES2 context. False after
    // logging what failed: the caller reports FAILURE and ends with exit status 1.
    bool init(const char* title, bool useGl);
    // The framework's share of one event: quit and Escape report FAILURE, pads come and go.
    void processEvent(const SDL_Event& event);
    // Once a frame after the events.
    void checkEarlyExit();

    // The context made by init with useGl; whoever takes it deletes it in its teardown.
    SDL_GLContext takeGlContext();
    bool quitting() const { return quit; }

protected:
    platform::EventSource& events;

    SDL_Window* window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    SDL_Renderer* renderer = nullptr;
    bool quit = false;
    int32_t earlyExitCount = 0;
    int64_t lastEarlyExitAttempt = 0;  // microseconds since the epoch
    std::unordered_map<int32_t, SDL_GameController*> controllers;

private:
    void findDisplayMode();

    platform::FramebufferDevice& framebuffer_;
    SDL_GLContext glContext_ = nullptr;  // until taken
};

} // namespace zund::diag
