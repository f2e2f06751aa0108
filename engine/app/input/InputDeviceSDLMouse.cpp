/*
 * Turns relative mouse motion, three buttons and wheel events into the mouse elements. Wheel
 * events reach the device through the driver's listener map between updates.
 */
#include "engine/app/input/InputDeviceSDLMouse.h"

#include "engine/app/input/InputDriverBase.h"

namespace zund::malvisto {

void InputDeviceSDLMouse::OnEvent(SDL_Event* event, void* device) {
    static_cast<InputDeviceSDLMouse*>(device)->events.push(*event);
}

Result InputDeviceSDLMouse::Initialize() {
    if (driver->eventListeners != nullptr) {
        driver->eventListeners->insert(SDL_MOUSEWHEEL, OnEvent, this);
    }
    return 0;
}

Result InputDeviceSDLMouse::Shutdown() {
    if (driver->eventListeners != nullptr) {
        driver->eventListeners->erase(SDL_MOUSEWHEEL, OnEvent, this);
    }
    return 0;
}

Result InputDeviceSDLMouse::Update(float* values) {
    attached = true;
    int dx = 0;
    int dy = 0;
    const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
    values[MOUSE_AXIS_X] = static_cast<float>(dx) / xScale;
    values[MOUSE_AXIS_Y] = static_cast<float>(dy) / yScale;
    // Bits 1, 2 and 4 are SDL's left, middle and right button masks.
    values[MOUSE_BUTTON_LEFT] = (buttons & 1) != 0 ? 1.0f : 0.0f;
    values[MOUSE_BUTTON_MIDDLE] = (buttons & 2) != 0 ? 1.0f : 0.0f;
    values[MOUSE_BUTTON_RIGHT] = (buttons & 4) != 0 ? 1.0f : 0.0f;
    values[MOUSE_WHEEL] = 0.0f;
    // The last wheel event in the queue wins, and with none the wheel reads 0. At most eight
    // events are kept per frame.
    for (std::uint32_t i = 0; i < events.count; ++i) {
        if (events.events[i].type == SDL_MOUSEWHEEL) {
            values[MOUSE_WHEEL] = static_cast<float>(events.events[i].wheel.y);
        }
    }
    events.clear();
    return 0;
}

} // namespace zund::malvisto
