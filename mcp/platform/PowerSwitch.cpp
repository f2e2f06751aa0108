/*
 * Reads the power switch's held state from SDL's keyboard table in console builds, and gives a
 * switch that is always held elsewhere.
 */
#include "mcp/platform/PowerSwitch.h"

#include <SDL.h>

namespace zund::tamsel::platform {

bool KeyboardPowerSwitch::isOn() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys == nullptr || keys[SDL_SCANCODE_POWER] != 0;
}

std::unique_ptr<PowerSwitch> makeDevicePowerSwitch() {
#if TAMSEL_MCP_CONSOLE_DEVICES
    return std::make_unique<KeyboardPowerSwitch>();
#else
    return std::make_unique<HeldPowerSwitch>();
#endif
}

} // namespace zund::tamsel::platform
