/*
 * Treats the left mouse button inside a screen rectangle as a touch, giving its position and
 * pressed state. Initialize subscribes to four SDL event types, and Shutdown removes all of the
 * device's listeners at once. Update replays the queued events in order into the stored state and
 * writes that state out. The state carries over from one update to the next.
 */
#include "engine/app/input/InputDeviceSDLTouchView.h"

#include "engine/app/input/InputDriverBase.h"

namespace zund::malvisto {

// Width and height are zero, so no press counts until the rectangle is set; a scale of 1 leaves
// coordinates unscaled.
TouchViewRect g_touchViewRect = {0, 0, 0, 0, 1.0f, 0};

namespace {
constexpr std::uint32_t kTouchEvents[] = {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_WINDOWEVENT};
}

void InputDeviceSDLTouchView::OnEvent(SDL_Event* event, void* device) {
    static_cast<InputDeviceSDLTouchView*>(device)->events.push(*event);
}

Result InputDeviceSDLTouchView::Initialize() {
    if (driver->eventListeners != nullptr) {
        for (std::uint32_t type : kTouchEvents) {
            driver->eventListeners->insert(type, OnEvent, this);
        }
    }
    return 0;
}

Result InputDeviceSDLTouchView::Shutdown() {
    if (driver->eventListeners != nullptr) {
        driver->eventListeners->eraseListener(OnEvent, this);
    }
    return 0;
}

void InputDeviceSDLTouchView::Apply(const SDL_Event& event) {
    const auto place = [this](std::int32_t windowX, std::int32_t windowY, float& px, float& py) {
        // Divides by the scale, truncates, then subtracts the origin. Example: window x 300, scale
        // 2 and origin x 100 give 150 - 100 = 50.
        px = static_cast<float>(static_cast<std::int32_t>(static_cast<float>(windowX) / rect->scale) - rect->x);
        py = static_cast<float>(static_cast<std::int32_t>(static_cast<float>(windowY) / rect->scale) - rect->y);
    };
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.windowID == rect->windowId) {
            float px;
            float py;
            place(event.button.x, event.button.y, px, py);
            if (px >= 0 && px < static_cast<float>(rect->width) && py >= 0 && py < static_cast<float>(rect->height)) {
                touched = 1.0f;
                touchX = px;
                touchY = py;
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.windowID == rect->windowId) {
            touched = 0.0f;
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion moves the position even outside the rectangle or with no press.
        if (event.motion.windowID == rect->windowId) {
            place(event.motion.x, event.motion.y, touchX, touchY);
        }
        break;
    case SDL_WINDOWEVENT:
        // Leaving any window ends a touch, since the window id is not checked here.
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            touched = 0.0f;
        }
        break;
    default:
        break;
    }
}

Result InputDeviceSDLTouchView::Update(float* values) {
    for (std::uint32_t i = 0; i < events.count; ++i) {
        Apply(events.events[i]);
    }
    events.clear();
    attached = true;
    values[TOUCH_VIEW_TOUCH_X] = touchX;
    values[TOUCH_VIEW_TOUCH_Y] = touchY;
    values[TOUCH_VIEW_TOUCHED] = touched;
    return 0;
}

} // namespace zund::malvisto
