#pragma once

#include "engine/app/input/InputDevice.h"

#include <SDL.h>

namespace zund::malvisto {

enum ControllerElement : std::uint32_t {
    GAMECONTROLLER_AXIS_X = 0,
    GAMECONTROLLER_AXIS_Y = 1,
    GAMECONTROLLER_RAXIS_X = 2,
    GAMECONTROLLER_RAXIS_Y = 3,
    GAMECONTROLLER_LEFT_ZTRIGGER = 4,
    GAMECONTROLLER_RIGHT_ZTRIGGER = 5,
    // 6-13: the four stick axes split into their halves.
    GAMECONTROLLER_PAD_UP = 14,
    GAMECONTROLLER_PAD_LEFT = 15,
    GAMECONTROLLER_PAD_DOWN = 16,
    GAMECONTROLLER_PAD_RIGHT = 17,
    GAMECONTROLLER_A = 18,
    GAMECONTROLLER_B = 19,
    GAMECONTROLLER_X = 20,
    GAMECONTROLLER_Y = 21,
    GAMECONTROLLER_LEFT_TRIGGER = 22,
    GAMECONTROLLER_RIGHT_TRIGGER = 23,
    GAMECONTROLLER_LEFT_STICK = 24,
    GAMECONTROLLER_RIGHT_STICK = 25,
    GAMECONTROLLER_START = 26,
    GAMECONTROLLER_SELECT = 27,
    GAMECONTROLLER_HOME = 28,
};
inline constexpr std::uint32_t kControllerElementCount = 29;

// Copied by every controller when it is made; the driver sets it to 0, so no dead zone applies.
extern float g_controllerDeadZoneThreshold;

// A raw SDL axis value scaled to -1..1: negatives by 32768, the rest by 32767.
float ScaleControllerAxis(Sint16 raw);

class InputDeviceSDLController final : public InputDevice {
public:
    InputDeviceSDLController(InputDriverBase* driver, std::int32_t joystickIndex, float deadZoneThreshold)
        : InputDevice(driver, DEVICE_TYPE_GAMECONTROLLER, kControllerElementCount), joystickIndex(joystickIndex),
          deadZoneThreshold(deadZoneThreshold) {}

    Result Initialize() override;
    Result Shutdown() override;
    Result Update(float* values) override;

    // The joystick's own name (not the mapping's), or null.
    const char* JoystickName() const;

    std::int32_t instanceId = -1;
    std::int32_t joystickIndex;
    SDL_GameController* controller = nullptr;
    float deadZoneThreshold;
};

} // namespace zund::malvisto
