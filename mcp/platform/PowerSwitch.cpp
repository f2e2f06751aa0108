#include "mcp/platform/PowerSwitch.h"

#include <SDL.h>

namespace zund::tamsel::platform {

bool KeyboardPowerSwitch::isOn() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys == nullptr || keys[SDL_SCANCODE_POWER] != 0;
}

} // namespace zund::tamsel::platform
