/*
 * Sets up OpenGL ES 2 drawing straight on the framebuffer through EGL, then draws each lag-probe
 * frame as a full-surface clear to white or black followed by a buffer swap. setUp has to succeed
 * before present is called, because it fills the public display, surface, width and height that
 * every frame reads. The swap is handed to the event source's present rather than called directly,
 * so the object that delivers events also hands over frames.
 */
#include "diagnostics/lagprobe-gl/EglPresenter.h"

#include <GLES2/gl2.h>
#include <cstdio>

#include "platform/events/EventSource.h"

namespace zund::diag {

EglPresenter::EglPresenter(platform::EventSource& events) : events_(events) {}

bool EglPresenter::setUp() {
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        std::fputs("Error: No display found!\n", stderr);
        return false;
    }
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        std::fputs("Error: eglInitialise failed!\n", stderr);
        return false;
    }
    // This asks for 8-bit red, green, blue and alpha in a 32-bit buffer, with no depth or stencil,
    // 4 samples and ES 2 rendering. The surface-type bits pass through framebufferSurfaceType so
    // the platform can adjust them.
    const EGLint configRequest[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_BUFFER_SIZE, 32, EGL_STENCIL_SIZE, 0, EGL_DEPTH_SIZE, 0, EGL_SAMPLES, 4,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                    EGL_SURFACE_TYPE, platform::framebufferSurfaceType(EGL_WINDOW_BIT | EGL_PIXMAP_BIT),
                                    EGL_NONE};
    // A request no configuration meets leaves `config` null; the context call below reports it.
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    eglChooseConfig(display, configRequest, &config, 1, &configCount);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // A context without a configuration fails here, and its EGL error code is printed as eight hex
    // digits.
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "Error: eglCreateContext failed: 0x%08X\n", unsigned(eglGetError()));
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_NONE};
    // The surface is built over window_, which lives as long as the presenter, so the pointer the
    // surface keeps stays valid.
    surface = platform::createFramebufferSurface(display, config, window_, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        std::fprintf(stderr, "Error: eglCreateWindowSurface failed: 0x%08X\n", unsigned(eglGetError()));
        return false;
    }
    // The size is read back from the surface instead of being taken from the 1280 x 720 window,
    // and it becomes the viewport of every frame.
    if (eglQuerySurface(display, surface, EGL_WIDTH, &width) != EGL_TRUE ||
        eglQuerySurface(display, surface, EGL_HEIGHT, &height) != EGL_TRUE) {
        std::fprintf(stderr, "Error: eglQuerySurface failed: 0x%08X\n", unsigned(eglGetError()));
        return false;
    }
    std::printf("Surface size: %dx%d\n", width, height);
    if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE) {
        std::fprintf(stderr, "Error: eglMakeCurrent() failed: 0x%08X\n", unsigned(eglGetError()));
        return false;
    }
    return true;
}

void EglPresenter::present(bool white) {
    // Black is 0.0 and white is 1.0 on all three channels, with full alpha in both cases.
    const GLfloat level = white ? 1.0f : 0.0f;
    glClearColor(level, level, level, 1.0f);
    // The viewport is set on every frame before the clear, so the clear covers the whole queried
    // surface.
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
    // The event source performs the swap for this display and surface, which ends the frame.
    events_.present(display, surface);
}

void EglPresenter::finish() { glFinish(); }

} // namespace zund::diag
