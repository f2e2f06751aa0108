#pragma once
// Opening a pad as the test programs do when SDL reports it added, with their messages on failure.
#include <SDL.h>
#include <cstdint>

namespace zund::diag {

// The game controller at `deviceIndex` and its joystick's instance id; null after the error line (the
// controller closed again) when it cannot be opened or identified.
SDL_GameController* openController(int32_t deviceIndex, SDL_JoystickID& instanceId);

} // namespace zund::diag
