/*
 * Declares the touch-view device, its three elements and the rectangle that bounds touches.
 */
#pragma once

#include "engine/app/input/EventQueue.h"
#include "engine/app/input/InputDevice.h"

namespace zund::malvisto {

enum TouchViewElement : std::uint32_t {
    TOUCH_VIEW_TOUCH_X = 0,
    TOUCH_VIEW_TOUCH_Y = 1,
    TOUCH_VIEW_TOUCHED = 2,
};
inline constexpr std::uint32_t kTouchViewElementCount = 3;

// The area of the main screen that the pointer touches, in screen pixels.
struct TouchViewRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    float scale; // window coordinates are divided by it
    std::uint32_t windowId;
};
// The rectangle the driver gives its touch view; changes to it show on later events.
extern TouchViewRect g_touchViewRect;

class InputDeviceSDLTouchView final : public InputDevice {
public:
    InputDeviceSDLTouchView(InputDriverBase* driver, const TouchViewRect* rect)
        : InputDevice(driver, DEVICE_TYPE_TOUCH_VIEW, kTouchViewElementCount), rect(rect) {}

    Result Initialize() override;
    Result Shutdown() override;
    Result Update(float* values) override;

    static void OnEvent(SDL_Event* event, void* device);

    // Not owned; it is read for every event applied.
    const TouchViewRect* rect;
    // Kept across updates: the last position, and 1 or 0 for pressed.
    float touchX = 0.0f;
    float touchY = 0.0f;
    float touched = 0.0f;
    EventQueue events;

private:
    // Applies one event to the stored state.
    void Apply(const SDL_Event& event);
};

} // namespace zund::malvisto
