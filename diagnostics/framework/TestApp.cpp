/*
 * Implements the shared base of the test programs. init brings up SDL, lets the event source hook
 * in, and sizes the window from the framebuffer. It then creates the window and renderer and, on
 * request, a GLES 2.0 context. processEvent handles quitting and pad hot-plugging, and keeps the
 * controllers map keyed by joystick instance id; checkEarlyExit reads that map once a frame.
 * reportResult prints the result line and sets the flag that the program's own loop reads through
 * quitting(). The destructor releases everything in reverse order of creation and tells the event
 * source before SDL_Quit.
 */
#include "diagnostics/framework/TestApp.h"

#include <cstdio>

#include "diagnostics/framework/FramebufferSize.h"
#include "diagnostics/framework/GestureAttempt.h"
#include "diagnostics/framework/OpenController.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"
#include "platform/paths/DevicePath.h"

namespace zund::diag {
namespace {

// Used when /dev/fb0 cannot be opened or queried; the scripted program tests expect 1280x720 then.
constexpr int32_t kFallbackWidth = 1280;
constexpr int32_t kFallbackHeight = 720;
// SELECT+START attempts (diagnostics/framework/GestureAttempt.h) that end the test.
constexpr int32_t kAttemptsToExit = 5;

} // namespace

TestApp::TestApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer)
    : events(eventSource), framebuffer_(framebuffer) {}

// Released in reverse order of creation; a context already handed out through takeGlContext is
// null here and left to its new owner.
TestApp::~TestApp() {
    if (glContext_ != nullptr) SDL_GL_DeleteContext(glContext_);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    events.beforeSdlQuit();
    SDL_Quit();  // closes the controllers too
    // The map now holds only pointers to controllers that SDL_Quit closed, so they are dropped
    // without SDL_GameControllerClose.
    controllers.clear();
}

const char* TestApp::name() { return "FIXME - unamed test"; }

// Each call prints a line, so reporting twice prints two lines. Setting quit stops nothing by
// itself; the program's loop checks quitting().
void TestApp::reportResult(bool success) {
    std::printf("RESULT: %s: %s\n", name(), success ? "SUCCESS" : "FAILURE");
    std::fflush(stdout);
    quit = true;
}

// An early false return can leave the window or renderer created; the destructor releases them.
bool TestApp::init(const char* title, bool useGl) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "error: failed initializing SDL - %s\n", SDL_GetError());
        return false;
    }
    // The event source hooks in right after SDL is up, before any window exists.
    events.afterSdlInit();
    // Must run before SDL_CreateWindow, which takes width and height from it.
    findDisplayMode();
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN | (useGl ? SDL_WINDOW_OPENGL : 0));
    if (window == nullptr) {
        std::fprintf(stderr, "error: failed creating window - %s\n", SDL_GetError());
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        std::fprintf(stderr, "error: failed creating renderer - %s\n", SDL_GetError());
        return false;
    }
    if (!useGl) return true;
    // The GL attributes only take effect if set before SDL_GL_CreateContext: GLES 2.0,
    // double-buffered, 24-bit depth.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    glContext_ = SDL_GL_CreateContext(window);
    if (glContext_ == nullptr) {
        std::fputs("error: failed creating GL context\n", stderr);
        return false;
    }
    // An interval of 1 ties buffer swaps to the display refresh; its result is not checked.
    SDL_GL_SetSwapInterval(1);
    return true;
}

// The framebuffer's own resolution; the device is not used further.
void TestApp::findDisplayMode() {
    const std::string path = platform::devicePath("/dev/fb0");
    // A descriptor below zero means the device could not be opened, and there is nothing to close.
    const int descriptor = framebuffer_.open(path, platform::FramebufferAccess::readWrite);
    bool found = false;
    if (descriptor < 0) {
        std::fputs("error: could not open display device\n", stderr);
    } else {
        // The descriptor is closed whether or not the query succeeded.
        found = readFramebufferSize(framebuffer_, descriptor, width, height);
        framebuffer_.close(descriptor);
    }
    // For example, with no device this logs "could not open display device", then the fallback,
    // then "running in 1280x720 mode".
    if (!found) {
        std::fputs("info: fallback to default resolution\n", stderr);
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    std::fprintf(stderr, "info: running in %dx%d mode\n", width, height);
}

// Hands over ownership: from here on the destructor no longer deletes the context, and the taker
// must do so.
SDL_GLContext TestApp::takeGlContext() {
    SDL_GLContext context = glContext_;
    glContext_ = nullptr;
    return context;
}

// Not virtual: a program calls it for each event, then applies its own rules. Keys other than
// Escape and all other event types are left to the program.
void TestApp::processEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        reportResult(false);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) reportResult(false);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        controllerAdded(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        controllerRemoved(event.cdevice.which);
        break;
    default:
        break;
    }
}

// id starts at -1 and is stored only when the open succeeded, so a failed open leaves the map
// unchanged.
void TestApp::controllerAdded(int32_t deviceIndex) {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = openController(deviceIndex, id);
    if (controller != nullptr) controllers[id] = controller;
}

// The removal event carries the joystick instance id, not a device index, which is why the map is
// keyed by it. An unknown id is logged and ignored.
void TestApp::controllerRemoved(int32_t instanceId) {
    const auto found = controllers.find(instanceId);
    if (found == controllers.end()) {
        std::fprintf(stderr, "error: controller id:%d was not open\n", instanceId);
        return;
    }
    SDL_GameControllerClose(found->second);
    controllers.erase(found);
}

// BACK is the SELECT button. All pads share one counter and timestamp, so two pads holding the
// gesture in the same frame count once. The limit check runs at every pad visited: once it reaches
// five, each later pad in the same pass logs and reports again.
void TestApp::checkEarlyExit() {
    for (const auto& [id, controller] : controllers) {
        if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_START) != 0 &&
            SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_BACK) != 0) {
            // Held from 0.2 s, attempts count at the first frames past 0.2, 0.6, 1.0, 1.4 and 1.8
            // s, so the fifth comes before 2 s.
            countGestureAttempt(earlyExitCount, lastEarlyExitAttempt, events.nowMicroseconds());
        }
        if (earlyExitCount >= kAttemptsToExit) {
            std::fputs("warning: eventually triggered early exit\n", stderr);
            reportResult(false);
        }
    }
}

} // namespace zund::diag
