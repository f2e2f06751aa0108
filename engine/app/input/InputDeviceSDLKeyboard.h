#pragma once

#include "engine/app/input/InputDevice.h"

#include <SDL.h>

namespace zund::malvisto {

// Keyboard elements with a script-visible name.
enum KeyboardElement : std::uint32_t {
    KEYBOARD_KEY_0 = 0,
    KEYBOARD_KEY_A = 10,
    KEYBOARD_KEY_S = 28,
    KEYBOARD_KEY_X = 33,
    KEYBOARD_KEY_Y = 34,
    KEYBOARD_KEY_UP = 36,
    KEYBOARD_KEY_DOWN = 37,
    KEYBOARD_KEY_LEFT = 38,
    KEYBOARD_KEY_RIGHT = 39,
    KEYBOARD_KEY_NUMPAD_UP = 40,
    KEYBOARD_KEY_NUMPAD_DOWN = 41,
    KEYBOARD_KEY_NUMPAD_LEFT = 42,
    KEYBOARD_KEY_NUMPAD_RIGHT = 43,
    KEYBOARD_KEY_LCTRL = 44,
    KEYBOARD_KEY_RCTRL = 45,
    KEYBOARD_KEY_LSHIFT = 46,
    KEYBOARD_KEY_RSHIFT = 47,
    KEYBOARD_KEY_SPACE = 48,
    KEYBOARD_KEY_RETURN = 49,
    KEYBOARD_KEY_SEARCH = 52,
    KEYBOARD_KEY_MENU = 53,
    KEYBOARD_KEY_BACK = 54,
    KEYBOARD_KEY_F1 = 55,
    KEYBOARD_KEY_VOLUME_UP = 67,
    KEYBOARD_KEY_VOLUME_DOWN = 68,
    KEYBOARD_KEY_AXISX = 69,
    KEYBOARD_KEY_AXISY = 70,
    KEYBOARD_KEY_RAXISX = 71,
    KEYBOARD_KEY_RAXISY = 72,
};
inline constexpr std::uint32_t kKeyboardKeyCount = 69;
inline constexpr std::uint32_t kKeyboardElementCount = 73;

// The SDL key each of elements 0-68 follows.
extern const SDL_Keycode kKeyboardElementKeys[kKeyboardKeyCount];

class InputDeviceSDLKeyboard final : public InputDevice {
public:
    explicit InputDeviceSDLKeyboard(InputDriverBase* driver)
        : InputDevice(driver, DEVICE_TYPE_KEYBOARD, kKeyboardElementCount) {}

    Result Initialize() override;
    Result Shutdown() override { return 0; }
    Result Update(float* values) override;

    // The array read per scancode; SDL's own unless replaced (SDL cannot set its array without a window
    // system, so tests hand in theirs).
    const Uint8* keyState = nullptr;
    int keyStateCount = 0;
};

} // namespace zund::malvisto
