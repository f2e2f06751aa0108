/*
 * Starts SDL's video in a headless environment, makes a window of the given size with either an
 * SDL renderer or a GLES 2.0 context, and reads the frame back as top-down RGB. The constructor
 * stops at the first failure and leaves the reason in error_, so a caller checks error() before
 * using renderer or context. The destructor undoes only what was made, in reverse order.
 * readPixels reads through the renderer when there is one; otherwise it makes the context current,
 * reads RGBA and turns GL's bottom-up rows around.
 */
#include "diagnostics/text/tests/HeadlessWindow.h"

#include <GLES2/gl2.h>
#include <cstring>

#include "base/tests/ProgramRunner.h"

namespace zund::diag::testing {

HeadlessWindow::HeadlessWindow(WindowKind windowKind, int windowWidth, int windowHeight)
    : kind(windowKind), width(windowWidth), height(windowHeight) {
    // The environment is set up before SDL's video starts, so that the start picks it up.
    zund::testing::useHeadlessEnvironment();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL: ") + SDL_GetError();
        return;
    }
    // Set straight after the start, so the destructor quits the subsystem even when the window or
    // its renderer fails.
    started_ = true;
    if (kind == WindowKind::gl) {
        // The attributes are set before the window and context are made, so the context comes out
        // as GLES 2.0.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }
    window = SDL_CreateWindow("test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_SHOWN | (kind == WindowKind::gl ? SDL_WINDOW_OPENGL : 0));
    if (window == nullptr) {
        error_ = std::string("window: ") + SDL_GetError();
        return;
    }
    if (kind == WindowKind::renderer) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) error_ = std::string("renderer: ") + SDL_GetError();
    } else {
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) error_ = std::string("GL context: ") + SDL_GetError();
    }
}

HeadlessWindow::~HeadlessWindow() {
    // The context and renderer go before the window they belong to, and the video subsystem is
    // quit last.
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void HeadlessWindow::makeCurrent() {
    if (context != nullptr) SDL_GL_MakeCurrent(window, context);
}

std::vector<uint8_t> HeadlessWindow::readPixels() {
    std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    if (renderer != nullptr) {
        // The pitch is width × 3 because RGB24 rows carry no padding in this buffer.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3);
        return rgb;
    }
    makeCurrent();
    // GL is read as RGBA bytes; only the first three of each pixel are copied, so alpha is
    // dropped.
    std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom-up.
    for (int y = 0; y < height; ++y) {
        // Output row y comes from GL row height − 1 − y: with a height of 96, row 0 is read from
        // GL row 95.
        const uint8_t* from = &rgba[std::size_t(height - 1 - y) * std::size_t(width) * 4];
        uint8_t* to = &rgb[std::size_t(y) * std::size_t(width) * 3];
        for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * 4, 3);
    }
    return rgb;
}

} // namespace zund::diag::testing
