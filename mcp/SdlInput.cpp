/*
 * Starts SDL video and controller events, with joystick events allowed in the background.
 */
#include "mcp/SdlInput.h"

#include <SDL.h>

namespace zund::tamsel {

bool initializeSdlInput() {
    SDL_SetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
}

} // namespace zund::tamsel
