/*
 * Opens the SDL game controller at a device index, fetches its joystick and hands back that
 * joystick's instance id, which is the key that later removal events carry. Each failing step logs
 * to standard error and closes whatever it had already opened, so a null return leaves no
 * controller open.
 */
#include "diagnostics/framework/OpenController.h"

#include <cstdio>

namespace zund::diag {

SDL_GameController* openController(int32_t deviceIndex, SDL_JoystickID& instanceId) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        std::fprintf(stderr, "error: failed opening controller device index:%d\n", deviceIndex);
        return nullptr;
    }
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    if (joystick == nullptr) {
        std::fprintf(stderr, "error: failed getting joystick companion to controller index:%d", deviceIndex);
        SDL_GameControllerClose(controller);
        return nullptr;
    }
    // A negative instance id counts as a failure, like the two null checks before it.
    instanceId = SDL_JoystickInstanceID(joystick);
    if (instanceId < 0) {
        std::fprintf(stderr, "error: failed getting joystick id for controller index:%d", deviceIndex);
        SDL_GameControllerClose(controller);
        return nullptr;
    }
    return controller;
}

} // namespace zund::diag
