/*
 * Makes the framebuffer surface either as an EGL window surface over the window record or, when
 * TAMSEL_CONSOLE_DEVICES is off, as a pbuffer of the record's size with the same attributes.
 */
#include "platform/egl/FramebufferWindow.h"

#include <vector>

namespace zund::platform {

EGLint framebufferSurfaceType(EGLint windowBits) {
#if TAMSEL_CONSOLE_DEVICES
    return windowBits;
#else
    (void)windowBits;
    return EGL_PBUFFER_BIT;
#endif
}

EGLSurface createFramebufferSurface(EGLDisplay display, EGLConfig config, FramebufferWindow& window,
                                    const EGLint* attributes) {
#if TAMSEL_CONSOLE_DEVICES
    return eglCreateWindowSurface(display, config, reinterpret_cast<EGLNativeWindowType>(&window), attributes);
#else
    // Size comes first; the caller's pairs follow until EGL_NONE, and null attributes give a
    // size-only pbuffer.
    std::vector<EGLint> pbuffer = {EGL_WIDTH, window.width, EGL_HEIGHT, window.height};
    for (const EGLint* attribute = attributes; attribute != nullptr && *attribute != EGL_NONE; attribute += 2) {
        pbuffer.push_back(attribute[0]);
        pbuffer.push_back(attribute[1]);
    }
    pbuffer.push_back(EGL_NONE);
    return eglCreatePbufferSurface(display, config, pbuffer.data());
#endif
}

} // namespace zund::platform
