/*
 * Lays screens out in a grid and creates the SDL window, the GLES context and the heap screen
 * records on the renderer. LayoutScreens only computes positions and the overall extent.
 * CreateDisplayWindows sizes a new window from that extent, doubled under pixel doubling, then
 * allocates one Screen per laid-out entry and tags it with the window id and the scale.
 */
#include "engine/app/DisplayWindows.h"

#include "base/Format.h"
#include "engine/resources/render/Renderer.h"
#include "platform/gl/GlesContext.h"

#include <algorithm>
#include <new>

namespace dwen {

ScreenLayout LayoutScreens(std::int32_t count, const gfx::ScreenConfig* descriptions) {
    ScreenLayout layout;
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::int32_t inRow = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const gfx::ScreenConfig& description = descriptions[i];
        // Example with 400x240 screens: the first goes to (0,0), the second to x 405, the extent
        // is 805x240, and the third starts a new row at (0,245).
        if (inRow == kScreensPerRow) {
            cursorX = 0;
            cursorY = layout.extentHeight + kScreenGap;
            inRow = 0;
        }
        gfx::Screen screen{};
        // The offset moves only this screen, but the next screen's cursor continues from the moved
        // position.
        screen.x = cursorX + description.horizontalOffset;
        screen.y = cursorY;
        screen.width = description.width;
        screen.height = description.height;
        layout.extentWidth = std::max(layout.extentWidth, screen.x + description.width);
        layout.extentHeight = std::max(layout.extentHeight, screen.y + description.height);
        cursorX = screen.x + description.width + kScreenGap;
        ++inRow;
        // Each pass overwrites the window, so the last description's window wins, even a null one.
        layout.window = description.window;
        layout.screens.push_back(screen);
    }
    return layout;
}

zund::Result CreateDisplayWindows(gfx::Renderer& renderer, std::int32_t count,
                                  const gfx::ScreenConfig* descriptions) {
    if (!renderer.videoStarted) {
        if (!platform::gl::StartVideoForGles2()) {
            return kResultDisplayUnavailable;
        }
        renderer.videoStarted = true;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    const ScreenLayout layout = LayoutScreens(count, descriptions);
    // Doubling applies when pixelDoubling is exactly 1: an 805x240 extent gives a 1610x480 window.
    const std::int32_t factor = renderer.pixelDoubling == 1 ? 2 : 1;
    SDL_Window* window = layout.window;
    if (window == nullptr) {
        constexpr std::int32_t kDisplayIndex = 0;
        char title[32];
        zund::FormatString(title, sizeof title, "Window %d", kDisplayIndex);
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  layout.extentWidth * factor, layout.extentHeight * factor, SDL_WINDOW_OPENGL);
        if (window == nullptr) {
            renderer.shutdown();
            return kResultDisplayUnavailable;
        }
    }
    renderer.windows.push_back(window);
    const std::uint32_t windowId = SDL_GetWindowID(window);

    // The context is made for the first window in the renderer's list, which need not be the
    // window pushed just above.
    renderer.context = SDL_GL_CreateContext(renderer.windows.front());
    if (renderer.verticalSync != 0) {
        SDL_GL_SetSwapInterval(1);
    }
    if (renderer.context == nullptr) {
        renderer.shutdown();
        return kResultDisplayUnavailable;
    }

    zund::Allocator* allocator = renderer.screenAllocator();
    for (const gfx::Screen& placed : layout.screens) {
        void* block = zund::Allocator::Allocate(allocator, sizeof(gfx::Screen), alignof(gfx::Screen), 0);
        if (block == nullptr) {
            renderer.shutdown();
            return zund::kResultOutOfMemory;
        }
        auto* screen = new (block) gfx::Screen(placed);
        screen->scale = renderer.pixelDoubling == 1 ? 2.0f : 1.0f;
        screen->windowId = windowId;
        renderer.screens.push_back(screen);
        if (renderer.eventListeners != nullptr) {
            renderer.eventListeners->insert(SDL_WINDOWEVENT, gfx::Screen::onWindowEvent, screen);
        }
    }
    // -1 means no screen is current; draw sets 0 while it draws and puts -1 back.
    renderer.currentScreen = -1;
    return zund::kResultSuccess;
}

} // namespace dwen
