/*
 * Reads an SDL game controller into 29 float elements each frame: six scaled axes, the four stick
 * axes split into halves, and fifteen buttons. Initialize opens the controller by joystick index
 * and records its instance id. Update writes the elements in that order and then records whether
 * the controller is still attached, and Shutdown closes it. A controller with no open handle
 * leaves its elements as they were.
 */
#include "engine/app/input/InputDeviceSDLController.h"

#include "base/Log.h"

#include <cmath>

namespace zund::malvisto {

float g_controllerDeadZoneThreshold = 0.0f;

namespace {

struct AxisElement {
    SDL_GameControllerAxis axis;
    float sign;
};
// Elements 0-5; y axes are negated so that up is positive.
constexpr AxisElement kAxes[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, 1.0f},        {SDL_CONTROLLER_AXIS_LEFTY, -1.0f},
    {SDL_CONTROLLER_AXIS_RIGHTX, 1.0f},       {SDL_CONTROLLER_AXIS_RIGHTY, -1.0f},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.0f},  {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f},
};

// Elements 6-13: {source element, element taking its negative half, element taking its positive half}.
struct SplitElement {
    std::uint32_t source;
    std::uint32_t negative;
    std::uint32_t positive;
};
constexpr SplitElement kSplits[] = {{0, 6, 7}, {1, 9, 8}, {2, 10, 11}, {3, 13, 12}};

// Elements 14-28 in order.
constexpr SDL_GameControllerButton kButtons[] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,            SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_GUIDE,
};

} // namespace

// Example: -32768 gives -1.0 and 32767 gives 1.0, so both ends reach exactly 1 in size.
float ScaleControllerAxis(Sint16 raw) {
    return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
}

const char* InputDeviceSDLController::JoystickName() const {
    return controller != nullptr ? SDL_JoystickName(SDL_GameControllerGetJoystick(controller)) : nullptr;
}

Result InputDeviceSDLController::Initialize() {
    // A negative index opens nothing and still succeeds; Update then writes nothing.
    if (joystickIndex < 0) {
        return 0;
    }
    if (!SDL_IsGameController(joystickIndex)) {
        Log("SDL joystick %d is not a game controller. Check if you need to add a game controller mapping.",
            joystickIndex);
        Log("\n");
        return kResultGenericFailure;
    }
    controller = SDL_GameControllerOpen(joystickIndex);
    if (controller == nullptr) {
        return kResultGenericFailure;
    }
    instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Log("SDLController initialize - index = %d, instance Id = %d", joystickIndex, instanceId);
    Log("\n");
    return 0;
}

Result InputDeviceSDLController::Shutdown() {
    if (controller == nullptr) {
        return 0;
    }
    // The joystick's current index is looked up only for the log message; it stays -1 when the
    // joystick is no longer listed.
    std::int32_t index = -1;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && index < 0; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) {
            index = i;
        }
    }
    Log("SDLController shutdown - index = %d, instance Id = %d", index, instanceId);
    Log("\n");
    SDL_GameControllerClose(controller);
    controller = nullptr;
    return 0;
}

Result InputDeviceSDLController::Update(float* values) {
    if (controller == nullptr) {
        return 0;
    }
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Example: a raw left y of -32768 scales to -1, and the sign makes it 1. A value smaller
        // in size than the threshold becomes 0; with the threshold at 0, no value does.
        const float value = ScaleControllerAxis(SDL_GameControllerGetAxis(controller, kAxes[i].axis)) * kAxes[i].sign;
        values[i] = std::fabs(value) < deadZoneThreshold ? 0.0f : value;
    }
    // Must follow the axis loop, because it reads this frame's axis values. Example: a left y of
    // 0.5 gives element 8 the value 0.5 and element 9 the value 0.
    for (const SplitElement& split : kSplits) {
        const float value = values[split.source];
        values[split.negative] = value < 0.0f ? -value : 0.0f;
        values[split.positive] = value > 0.0f ? value : 0.0f;
    }
    for (std::uint32_t i = 0; i < sizeof kButtons / sizeof kButtons[0]; ++i) {
        values[GAMECONTROLLER_PAD_UP + i] = SDL_GameControllerGetButton(controller, kButtons[i]) != 0 ? 1.0f : 0.0f;
    }
    // Read last, so the frame's values are written even for a controller that has just been
    // unplugged.
    attached = SDL_GameControllerGetAttached(controller) == SDL_TRUE;
    return 0;
}

} // namespace zund::malvisto
