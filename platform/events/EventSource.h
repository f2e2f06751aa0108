#pragma once
// The seam between the test programs and what drives them: events, the clock and the presented frames.
// The programs call it in place of SDL_PollEvent, SDL_WaitEvent, SDL_WaitEventTimeout, gettimeofday and
// their present calls. On the console it is exactly those calls; in tests a script plays pads and keys
// on a virtual clock and captures frames, so each program runs as a real binary without sleeping.

#include <EGL/egl.h>
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <string>

namespace zund::platform {

class EventSource {
public:
    virtual ~EventSource() = default;

    virtual int poll(SDL_Event* event) = 0;                           // SDL_PollEvent
    virtual int wait(SDL_Event* event) = 0;                           // SDL_WaitEvent
    virtual int waitTimeout(SDL_Event* event, int milliseconds) = 0;  // SDL_WaitEventTimeout
    // Microseconds since the epoch, as gettimeofday gives them.
    virtual int64_t nowMicroseconds() = 0;
    // Around every SDL_Init and SDL_Quit of the program: pads that outlive SDL come back after it.
    virtual void afterSdlInit() {}
    virtual void beforeSdlQuit() {}

    // SDL_RenderPresent, SDL_GL_SwapWindow (through platform::gl::SwapWindow) and eglSwapBuffers. A
    // frame asked for by a script is read back before it is shown.
    void present(SDL_Renderer* renderer);
    void present(SDL_Window* glWindow);
    EGLBoolean present(EGLDisplay display, EGLSurface surface);

protected:
    // The file the frame about to be presented goes to; empty when none is asked for.
    virtual std::string takeCapture() { return {}; }
    // A frame that could not be written.
    virtual void captureFailed(const std::string& /*reason*/) {}

private:
    void captureGlFrame(const std::string& path, int width, int height);
};

// Exactly the SDL, EGL and system calls.
class DeviceEventSource final : public EventSource {
public:
    int poll(SDL_Event* event) override;
    int wait(SDL_Event* event) override;
    int waitTimeout(SDL_Event* event, int milliseconds) override;
    int64_t nowMicroseconds() override;
};

// The process's event source, made at the first call: a script claimed for this program file when
// TAMSEL_EVENT_SCRIPTS names a folder, the device calls otherwise (and always in console builds). A
// scripts folder that cannot be read or a malformed script ends the process with status 125.
EventSource& eventSource();
// Replaces the process's event source (in-process tests of a program's loop).
void useEventSource(std::unique_ptr<EventSource> source);

} // namespace zund::platform
