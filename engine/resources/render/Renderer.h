#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/app/EventListenerMap.h"
#include "engine/app/Screen.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace dwen::gfx {

// The GLES2 renderer: owns the display windows, the one GL context and the screen records.
class Renderer {
public:
    // Releases the screens (their window listeners first), destroys the windows in list order and deletes
    // the context. Safe to call with nothing created.
    zund::Result shutdown();

    // SDL_GL_MakeCurrent and SDL_GL_SwapWindow for every window, in creation order.
    void present();

    // Pixel doubling on: every window twice its size and every screen's scale 2.0; off: windows halved
    // (integer halves) and scales 1.0. The scales change even without windows.
    void togglePixelDoubling();

    // The allocator of the screen records: the renderer's own, else the global or default one.
    zund::Allocator* screenAllocator() const;

    zund::Allocator* allocator = nullptr;
    std::vector<SDL_Window*> windows;
    SDL_GLContext context = nullptr;
    std::vector<Screen*> screens;
    std::int32_t pixelDoubling = 0;
    std::int32_t currentScreen = -1;
    std::uint8_t verticalSync = 0;
    EventListenerMap* eventListeners = nullptr;
    // Set when the renderer brought SDL's video subsystem up.
    bool videoStarted = false;
};

} // namespace dwen::gfx
