/*
 * Fills the keyboard elements from a key-state array. Elements 0-68 are 1 while their key is held,
 * and elements 69-72 are axes built from the arrow and numpad keys. Initialize fetches SDL's array
 * and its length, and Update looks up each key's scancode in it.
 */
#include "engine/app/input/InputDeviceSDLKeyboard.h"

namespace zund::malvisto {

const SDL_Keycode kKeyboardElementKeys[kKeyboardKeyCount] = {
    SDLK_0, SDLK_1, SDLK_2, SDLK_3, SDLK_4, SDLK_5, SDLK_6, SDLK_7, SDLK_8, SDLK_9,
    SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f, SDLK_g, SDLK_h, SDLK_i, SDLK_j, SDLK_k, SDLK_l, SDLK_m,
    SDLK_n, SDLK_o, SDLK_p, SDLK_q, SDLK_r, SDLK_s, SDLK_t, SDLK_u, SDLK_v, SDLK_w, SDLK_x, SDLK_y, SDLK_z,
    SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
    SDLK_KP_8, SDLK_KP_2, SDLK_KP_4, SDLK_KP_6,
    SDLK_LCTRL, SDLK_RCTRL, SDLK_LSHIFT, SDLK_RSHIFT,
    SDLK_SPACE, SDLK_RETURN, SDLK_ESCAPE, SDLK_TAB,
    SDLK_AC_SEARCH, SDLK_MENU, SDLK_AC_BACK,
    SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12,
    SDLK_VOLUMEUP, SDLK_VOLUMEDOWN,
};

Result InputDeviceSDLKeyboard::Initialize() {
    keyState = SDL_GetKeyboardState(&keyStateCount);
    return 0;
}

Result InputDeviceSDLKeyboard::Update(float* values) {
    attached = true;
    for (std::uint32_t i = 0; i < kKeyboardKeyCount; ++i) {
        const int scancode = SDL_GetScancodeFromKey(kKeyboardElementKeys[i]);
        // Scancode 0 means the key has no scancode, and the length check keeps the read inside the
        // array.
        const bool held = keyState != nullptr && scancode > 0 && scancode < keyStateCount && keyState[scancode] != 0;
        values[i] = held ? 1.0f : 0.0f;
    }
    // Runs after the loop because it reads elements 36-43. Example: right and left held together
    // give 1 - 1 = 0.
    values[KEYBOARD_KEY_AXISX] = values[KEYBOARD_KEY_RIGHT] - values[KEYBOARD_KEY_LEFT];
    values[KEYBOARD_KEY_AXISY] = values[KEYBOARD_KEY_UP] - values[KEYBOARD_KEY_DOWN];
    values[KEYBOARD_KEY_RAXISX] = values[KEYBOARD_KEY_NUMPAD_RIGHT] - values[KEYBOARD_KEY_NUMPAD_LEFT];
    values[KEYBOARD_KEY_RAXISY] = values[KEYBOARD_KEY_NUMPAD_UP] - values[KEYBOARD_KEY_NUMPAD_DOWN];
    return 0;
}

} // namespace zund::malvisto
