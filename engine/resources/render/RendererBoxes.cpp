/*
 * Turns a box given in the current screen's coordinates into the window-pixel box that glViewport
 * and glScissor take, then applies it. windowBox clips the box to the screen, scales it for pixel
 * doubling and flips y, because GL counts rows from the window's bottom. setViewport and
 * setScissor call GL with the box only when windowBox reports success.
 */
#include "engine/resources/render/Renderer.h"

namespace dwen::gfx {

bool Renderer::windowBox(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const {
    // With a render target bound, the box passes through unconverted, in target coordinates.
    if (currentRenderTarget != nullptr) {
        return true;
    }
    if (currentScreen < 0 || static_cast<std::size_t>(currentScreen) >= screens.size()) {
        return false;
    }
    const Screen& screen = *screens[static_cast<std::size_t>(currentScreen)];
    SDL_Window* window = SDL_GetWindowFromID(screen.windowId);
    if (window == nullptr) {
        return false;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (x + width > screen.width) {
        width = screen.width - x;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (y + height > screen.height) {
        height = screen.height - y;
    }
    // A box wholly outside the screen becomes empty rather than a negative size GL would refuse.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    // Example: screen at 0,0, box y 10 and height 20, doubling on, window 480 high: top is 30, y
    // becomes 480 - 60 = 420, height becomes 40.
    const std::int32_t scale = pixelDoubling == 1 ? 2 : 1;
    const std::int32_t top = screen.y + y + height;
    x = (x + screen.x) * scale;
    y = windowHeight - scale * top;
    width *= scale;
    height *= scale;
    return true;
}

void Renderer::setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (windowBox(x, y, width, height)) {
        glViewport(x, y, width, height);
    }
}

void Renderer::setScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // The scissor test is switched on even when windowBox rejects the box and no scissor rectangle
    // is set.
    glEnable(GL_SCISSOR_TEST);
    if (windowBox(x, y, width, height)) {
        glScissor(x, y, width, height);
    }
}

} // namespace dwen::gfx
