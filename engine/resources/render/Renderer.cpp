#include "engine/resources/render/Renderer.h"

#include "platform/gl/GlesContext.h"

namespace dwen::gfx {

zund::Result Renderer::shutdown() {
    for (Screen* screen : screens) {
        if (eventListeners != nullptr) {
            eventListeners->eraseListener(Screen::onWindowEvent, screen);
        }
        zund::DestroyAndFree(screen, screenAllocator());
    }
    screens.clear();
    for (SDL_Window* window : windows) {
        SDL_DestroyWindow(window);
    }
    windows.clear();
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (videoStarted) {
        platform::gl::StopVideo();
        videoStarted = false;
    }
    return zund::kResultSuccess;
}

zund::Allocator* Renderer::screenAllocator() const {
    return allocator != nullptr ? allocator : zund::GlobalOrDefaultAllocator();
}

void Renderer::togglePixelDoubling() {
    pixelDoubling = pixelDoubling == 1 ? 0 : 1;
    for (SDL_Window* window : windows) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (pixelDoubling == 1) {
            SDL_SetWindowSize(window, width * 2, height * 2);
        } else {
            SDL_SetWindowSize(window, width / 2, height / 2);
        }
    }
    for (Screen* screen : screens) {
        screen->scale = pixelDoubling == 1 ? 2.0f : 1.0f;
    }
}

void Renderer::present() {
    for (SDL_Window* window : windows) {
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_SwapWindow(window);
    }
}

} // namespace dwen::gfx
