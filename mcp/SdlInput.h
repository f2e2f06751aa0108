#pragma once
// SDL as tamsel-mcp uses it: events (keys, the power switch, quit) and game controllers, also while
// another program has the screen.
namespace zund::tamsel {

// Sets SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS and starts SDL's video and game-controller subsystems.
// False when SDL cannot start.
bool initializeSdlInput();

} // namespace zund::tamsel
