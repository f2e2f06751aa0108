#pragma once
// The GPU driver's EGL on the framebuffer: its native window is a record of two 16-bit values, the
// screen's width and height, and window surfaces are made over it. A build machine's Mesa (the
// surfaceless platform) offers no window surfaces, so there the same configuration asks for pbuffers and
// the surface is a pbuffer of the record's size: everything else runs one code path on both.
#include <EGL/egl.h>
#include <cstdint>

namespace zund::platform {

// The driver's window record; it must outlive the surface made over it.
struct FramebufferWindow {
    uint16_t width;
    uint16_t height;
};

// The EGL_SURFACE_TYPE bits a configuration needs for createFramebufferSurface: `windowBits` on the
// console, EGL_PBUFFER_BIT elsewhere.
EGLint framebufferSurfaceType(EGLint windowBits);

// eglCreateWindowSurface over `window` on the console; elsewhere a pbuffer of its size with the same
// attributes. EGL_NO_SURFACE on failure (eglGetError tells why).
EGLSurface createFramebufferSurface(EGLDisplay display, EGLConfig config, FramebufferWindow& window,
                                    const EGLint* attributes);

} // namespace zund::platform
