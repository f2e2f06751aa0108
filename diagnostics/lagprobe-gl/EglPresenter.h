#pragma once
// lagprobe-gl's frames: an OpenGL ES 2 clear and a buffer swap through raw EGL on the framebuffer (the GPU
// driver's own window system), with no window toolkit in between.
#include <EGL/egl.h>

#include "diagnostics/lagprobe/RawLagProbe.h"
#include "platform/egl/FramebufferWindow.h"

namespace zund::platform {
class EventSource;
}

namespace zund::diag {

class EglPresenter final : public LagFramePresenter {
public:
    explicit EglPresenter(platform::EventSource& events);

    // Display, configuration, context, surface over the framebuffer window, its size ("Surface size:
    // WxH" on standard output), current. False after "Error: ..." on standard error; nothing is released.
    bool setUp();
    // Clear to white or black over the whole surface, then the swap.
    void present(bool white) override;
    // Waits until the GPU has finished the frame.
    void finish() override;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLint width = 0;
    EGLint height = 0;

private:
    platform::EventSource& events_;
    platform::FramebufferWindow window_{1280, 720};  // the surface keeps a pointer to it
};

} // namespace zund::diag
