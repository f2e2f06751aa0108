#pragma once

#include <SDL.h>

namespace dwenplayer {

// The application's own listener for SDL_QUIT and SDL_WINDOWEVENT: the first quit request or window close
// ends the program (or goes to the installed exit callback); the pointer leaving a window pauses, entering
// it unpauses.
void OnSdlEvent(SDL_Event* event, void* application);

} // namespace dwenplayer
