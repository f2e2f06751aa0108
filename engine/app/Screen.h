#pragma once

#include <SDL.h>

#include <cstdint>

namespace dwen::gfx {

// One screen description handed to CreateDisplayWindows.
struct ScreenConfig {
    std::int32_t width;
    std::int32_t height;
    const char* name;
    std::int32_t flags;
    std::int32_t horizontalOffset; // added to the screen's x inside its window
    SDL_Window* window;            // null: a window is created
};

// A screen's area inside its window, in screen pixels from the top-left corner.
struct Screen {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    float scale; // window pixels per screen pixel: 2.0 while pixel doubling is on
    std::uint32_t windowId;

    // SDL_WINDOWEVENT listener: a resize of the screen's window gives the screen the window's new size.
    static void onWindowEvent(SDL_Event* event, void* screen);
};

} // namespace dwen::gfx
