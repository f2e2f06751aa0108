/*
 * Declares the mouse device, its element numbers and the queue that collects wheel events between
 * updates.
 */
#pragma once

#include "engine/app/input/EventQueue.h"
#include "engine/app/input/InputDevice.h"

namespace zund::malvisto {

enum MouseElement : std::uint32_t {
    MOUSE_AXIS_X = 0,
    MOUSE_AXIS_Y = 1,
    MOUSE_AXIS_Z = 2,
    MOUSE_WHEEL = 3,
    MOUSE_BUTTON_LEFT = 4,
    MOUSE_BUTTON_MIDDLE = 5,
    MOUSE_BUTTON_RIGHT = 6,
};
inline constexpr std::uint32_t kMouseElementCount = 7;

class InputDeviceSDLMouse final : public InputDevice {
public:
    explicit InputDeviceSDLMouse(InputDriverBase* driver) : InputDevice(driver, DEVICE_TYPE_MOUSE, kMouseElementCount) {}

    Result Initialize() override;
    Result Shutdown() override;
    Result Update(float* values) override;

    // Listener callback: device is the mouse that subscribed in Initialize.
    static void OnEvent(SDL_Event* event, void* device);

    // Divisors for the pixel motion; 1 keeps pixels.
    float xScale = 1.0f;
    float yScale = 1.0f;
    EventQueue events;
};

} // namespace zund::malvisto
