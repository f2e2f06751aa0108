/*
 * Routes SDL quit and window events to the Application passed as the listener's user pointer: quit
 * and window close go through one handler, and the pointer leaving or entering a window pauses or
 * unpauses it.
 */
#include "engine/app/ApplicationEvents.h"

#include "engine/app/Application.h"

namespace dwenplayer {

namespace {

void HandleQuit(dwen::Application& application) {
    // quitHandled lets only the first quit request or window close count; any later ones do
    // nothing.
    if (application.quitHandled != 0) {
        return;
    }
    if (application.exitCallback != nullptr) {
        // The exit handler decides when to end; the application keeps running.
        application.exitCallback(application.exitCallbackArgument);
    } else {
        application.exit(0);
    }
    application.quitHandled = 1;
}

} // namespace

void OnSdlEvent(SDL_Event* event, void* user) {
    // user must point to a live dwen::Application, since it is used without a check.
    auto& application = *static_cast<dwen::Application*>(user);
    if (event->type == SDL_QUIT) {
        HandleQuit(application);
        return;
    }
    if (event->type != SDL_WINDOWEVENT) {
        return;
    }
    switch (event->window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        HandleQuit(application);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        application.pause();
        break;
    case SDL_WINDOWEVENT_ENTER:
        application.unpause();
        break;
    default:
        break;
    }
}

} // namespace dwenplayer
