/*
 * Keeps a Screen's width and height equal to its window's size when SDL reports a resize of that
 * window ID; all other events are ignored.
 */
#include "engine/app/Screen.h"

namespace dwen::gfx {

void Screen::onWindowEvent(SDL_Event* event, void* user) {
    auto* screen = static_cast<Screen*>(user);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != screen->windowId ||
        event->window.event != SDL_WINDOWEVENT_RESIZED) {
        return;
    }
    screen->width = event->window.data1;
    screen->height = event->window.data2;
}

} // namespace dwen::gfx
