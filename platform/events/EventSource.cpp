/*
 * Implements the present calls shared by every event source. Each one first asks takeCapture for a
 * file name. When one is given, the frame about to be shown is read back and written as a
 * three-byte-per-pixel PNG, and any failure goes to captureFailed; only then does the real present
 * or swap run. The GL and EGL paths share captureGlFrame.
 */
#include "platform/events/EventSource.h"

#include "platform/gl/GlesContext.h"

#include <GLES2/gl2.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stb_image_write.h>
#include <vector>

namespace zund::platform {
namespace {

// Rows top-down, three bytes a pixel: what the screen shows (the alpha of a frame is not seen).
void writeFrame(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                std::string& error) {
    // The stride is width * 3 because the rows are packed; on success error is left untouched, so
    // callers test it for empty.
    if (stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) == 0) {
        error = "cannot write " + path;
    }
}

} // namespace

void EventSource::present(SDL_Renderer* renderer) {
    // takeCapture is asked once per present, so each queued capture takes one frame: two captures
    // queued together go to two consecutive frames.
    if (const std::string path = takeCapture(); !path.empty()) {
        int width = 0, height = 0;
        std::string error;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
            error = std::string("no renderer output size: ") + SDL_GetError();
        } else {
            // The sizes are multiplied as size_t, so a large output cannot overflow int: 1920 x
            // 1080 gives 6,220,800 bytes.
            std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
            if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) != 0) {
                error = std::string("cannot read the renderer's frame: ") + SDL_GetError();
            } else {
                writeFrame(path, width, height, rgb, error);
            }
        }
        if (!error.empty()) captureFailed(error);
    }
    SDL_RenderPresent(renderer);
}

void EventSource::present(SDL_Window* glWindow) {
    if (const std::string path = takeCapture(); !path.empty()) {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(glWindow, &width, &height);
        captureGlFrame(path, width, height);
    }
    ::platform::gl::SwapWindow(glWindow);
}

EGLBoolean EventSource::present(EGLDisplay display, EGLSurface surface) {
    if (const std::string path = takeCapture(); !path.empty()) {
        EGLint width = 0, height = 0;
        // A failed query leaves 0, which captureGlFrame reports as no frame size.
        eglQuerySurface(display, surface, EGL_WIDTH, &width);
        eglQuerySurface(display, surface, EGL_HEIGHT, &height);
        captureGlFrame(path, width, height);
    }
    return eglSwapBuffers(display, surface);
}

// The back buffer of the current context's window, before its swap; GL rows run bottom-up.
void EventSource::captureGlFrame(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) {
        captureFailed("no frame size");
        return;
    }
    GLint boundFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    // Binding framebuffer 0 reads the window's back buffer even when the program left an offscreen
    // framebuffer bound; the earlier binding is restored after the read.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const GLenum readError = glGetError();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(boundFramebuffer));
    if (readError != GL_NO_ERROR) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "cannot read the GL frame (glerr:0x%08x)", readError);
        captureFailed(reason);
        return;
    }
    std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Output row y comes from GL row height - 1 - y, so with a height of 48, row 0 is copied
        // from row 47; each pixel keeps its first three bytes and drops alpha.
        const uint8_t* from = &rgba[std::size_t(height - 1 - y) * std::size_t(width) * 4];
        uint8_t* to = &rgb[std::size_t(y) * std::size_t(width) * 3];
        for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
    }
    std::string error;
    writeFrame(path, width, height, rgb, error);
    if (!error.empty()) captureFailed(error);
}

} // namespace zund::platform
