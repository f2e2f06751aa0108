/*
 * Tears down the renderer's GL and SDL resources and handles window-level work for pixel doubling
 * and presenting frames. shutdown releases GL objects before the context that holds them,
 * continues past each failure and reports the first. Screens are freed with screenAllocator, and
 * vertex buffers with the global or default allocator.
 */
#include "engine/resources/render/Renderer.h"

#include "platform/gl/GlesContext.h"

namespace dwen::gfx {

namespace {

// A later failure never replaces one already recorded.
void KeepFirstFailure(zund::Result& first, zund::Result result) {
    if (zund::IsSuccess(first) && zund::IsFailure(result)) {
        first = result;
    }
}

} // namespace

Texture s_whiteTexture;

Renderer::~Renderer() = default;

zund::Result Renderer::shutdown() {
    zund::Result result = zund::kResultSuccess;
    destroySamplerStates();
    defaultSamplerState = nullptr;
    KeepFirstFailure(result, s_whiteTexture.release());
    KeepFirstFailure(result, defaultProgram.release());
    // Its GL program is gone, so it stops counting as the renderer's current program.
    if (currentProgram == &defaultProgram) {
        currentProgram = nullptr;
    }
    for (Screen* screen : screens) {
        if (eventListeners != nullptr) {
            // The listener is removed before the screen is freed, so no window event reaches a
            // freed screen.
            eventListeners->eraseListener(Screen::onWindowEvent, screen);
        }
        zund::DestroyAndFree(screen, screenAllocator());
    }
    screens.clear();
    for (VertexBuffer* buffer : vertexBuffers) {
        KeepFirstFailure(result, buffer->release());
        zund::DestroyAndFree(buffer, zund::GlobalOrDefaultAllocator());
    }
    vertexBuffers.clear();
    KeepFirstFailure(result, defaultVertexBuffer.release());
    for (SDL_Window* window : windows) {
        SDL_DestroyWindow(window);
    }
    windows.clear();
    // The context goes after every GL object above, because their release calls run within it.
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (videoStarted) {
        platform::gl::StopVideo();
        videoStarted = false;
    }
    return result;
}

zund::Allocator* Renderer::screenAllocator() const {
    return allocator != nullptr ? allocator : zund::GlobalOrDefaultAllocator();
}

void Renderer::togglePixelDoubling() {
    // Any value other than 1 counts as off, so the toggle turns it on.
    pixelDoubling = pixelDoubling == 1 ? 0 : 1;
    for (SDL_Window* window : windows) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (pixelDoubling == 1) {
            SDL_SetWindowSize(window, width * 2, height * 2);
        } else {
            // Integer halving drops an odd pixel; e.g. a 301-wide window becomes 150, and doubling
            // again gives 300.
            SDL_SetWindowSize(window, width / 2, height / 2);
        }
    }
    for (Screen* screen : screens) {
        screen->scale = pixelDoubling == 1 ? 2.0f : 1.0f;
    }
}

void Renderer::present() {
    for (SDL_Window* window : windows) {
        // Each window is made current before its swap, because one context serves every window.
        SDL_GL_MakeCurrent(window, context);
        platform::gl::SwapWindow(window);
    }
}

} // namespace dwen::gfx
