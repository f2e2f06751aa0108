/*
 * Tests how the SDL keyboard device turns held keys into axis and element values, how the standard
 * game devices line up with virtual device ids and merge keyboard and controller input, and how
 * ValueTransform applies its flags or function. The fixture supplies a started driver. Keys points
 * the driver's keyboard at an array the test owns, so each Frame() reads exactly the keys a test
 * has set, with no SDL key events. Controllers are SDL virtual joysticks whose axes and buttons
 * the test sets directly before a frame.
 */
#include "engine/app/input/GameDevices.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/input/tests/InputTestFixture.h"

#include <array>

namespace {

using namespace zund::malvisto;
using input_test::InputDriver;

// The driver's keyboard reading a key array the test holds.
struct Keys {
    // Finds the keyboard through the slot KEYBOARD_DEVICE resolves to, then swaps its key-state
    // pointer and count for this object's array. From then on the driver reads only what Set
    // writes.
    explicit Keys(zund::malvisto::InputDriver& driver) {
        keyboard = static_cast<InputDeviceSDLKeyboard*>(driver.GetDevice(KEYBOARD_DEVICE.Resolve(driver)));
        keyboard->keyState = state.data();
        keyboard->keyStateCount = SDL_NUM_SCANCODES;
    }
    // The array is indexed by scancode, so the keycode is converted first; a held key stores 1 and
    // a released one 0.
    void Set(SDL_Keycode key, bool held) { state[SDL_GetScancodeFromKey(key)] = held ? 1 : 0; }

    // Zero-initialised, so no key is held until Set is called.
    std::array<Uint8, SDL_NUM_SCANCODES> state{};
    InputDeviceSDLKeyboard* keyboard;
};

// Opposing keys cancel: left with right gives 0. Arrows drive the left axes and keypad 4/6/8/2 the
// right ones, so KP_6 with KP_2 gives rAxisX 1 and rAxisY -1.
TEST_F(InputDriver, KeyboardAxesFollowTheirKeys) {
    Keys keys(driver);
    const std::int32_t slot = KEYBOARD_DEVICE.Resolve();
    struct Case {
        std::vector<SDL_Keycode> held;
        float axisX, axisY, rAxisX, rAxisY;
    } cases[] = {
        {{SDLK_LEFT, SDLK_RIGHT}, 0, 0, 0, 0},
        {{SDLK_LEFT}, -1, 0, 0, 0},
        {{SDLK_RIGHT, SDLK_UP}, 1, 1, 0, 0},
        {{SDLK_DOWN}, 0, -1, 0, 0},
        {{SDLK_KP_6, SDLK_KP_2}, 0, 0, 1, -1},
        {{SDLK_KP_4, SDLK_KP_8}, 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        // Clearing first keeps keys from the previous case from leaking into this one.
        keys.state.fill(0);
        for (SDL_Keycode key : c.held) {
            keys.Set(key, true);
        }
        Frame();
        EXPECT_EQ(driver.GetValue(slot, KEYBOARD_KEY_AXISX), c.axisX) << c.held.size();
        EXPECT_EQ(driver.GetValue(slot, KEYBOARD_KEY_AXISY), c.axisY);
        EXPECT_EQ(driver.GetValue(slot, KEYBOARD_KEY_RAXISX), c.rAxisX);
        EXPECT_EQ(driver.GetValue(slot, KEYBOARD_KEY_RAXISY), c.rAxisY);
        for (SDL_Keycode key : c.held) {
            // A key's element index is its position in kKeyboardElementKeys, so each held key must
            // also read 1 as its own element.
            const auto element = std::find(std::begin(kKeyboardElementKeys), std::end(kKeyboardElementKeys), key) -
                                 std::begin(kKeyboardElementKeys);
            EXPECT_EQ(driver.GetValue(slot, static_cast<std::uint32_t>(element)), 1.0f) << key;
        }
    }
}

// Registration must succeed before any GAME_DEVICE reference can resolve to a slot.
TEST_F(InputDriver, GameDevicesTakeIdsZeroToFourAndReadTheKeyboardAlone) {
    ASSERT_EQ(dwen::input::registerStandardGameDevices(), 0u);
    const DeviceReference* games[] = {&GAME_DEVICE, &GAME_DEVICE_1, &GAME_DEVICE_2, &GAME_DEVICE_3, &GAME_DEVICE_4};
    for (std::uint32_t id = 0; id < 5; ++id) {
        EXPECT_EQ(games[id]->kind, DeviceReference::kSlot);
        // A reference built from the virtual type and id N resolves to the same slot as the Nth
        // named game device, so GAME_DEVICE is id 0 and GAME_DEVICE_4 is id 4.
        EXPECT_EQ(DeviceReference({DeviceReference::kTypeId, DEVICE_TYPE_VIRTUAL, id}).Resolve(), games[id]->Resolve());
    }
    EXPECT_EQ(&PAD_DEVICE, &GAME_DEVICE);

    // Left feeds AXIS_X, AXIS_LEFT_X_LEFT and DPAD_LEFT. Space feeds BUTTON_A, and 3 feeds
    // BUTTON_LEFT_STICK.
    Keys keys(driver);
    keys.Set(SDLK_LEFT, true);
    keys.Set(SDLK_SPACE, true);
    keys.Set(SDLK_3, true);
    Frame();
    const std::int32_t game = GAME_DEVICE.Resolve();
    EXPECT_EQ(driver.GetValue(game, AXIS_X), -1.0f);
    EXPECT_EQ(driver.GetValue(game, AXIS_LEFT_X_LEFT), 1.0f);
    EXPECT_EQ(driver.GetValue(game, AXIS_LEFT_X_RIGHT), 0.0f);
    EXPECT_EQ(driver.GetValue(game, DPAD_LEFT), 1.0f);
    EXPECT_EQ(driver.GetValue(game, DPAD_DOWN), 0.0f);
    EXPECT_EQ(driver.GetValue(game, BUTTON_A), 1.0f);
    EXPECT_EQ(driver.GetValue(game, BUTTON_LEFT_STICK), 1.0f);
    // The per-controller game devices do not read the keyboard.
    EXPECT_EQ(driver.GetValue(GAME_DEVICE_1.Resolve(), AXIS_X), 0.0f);
}

// Holding the stick fully left together with the left key still gives AXIS_X -1, so the merged
// value is clamped rather than summed.
TEST_F(InputDriver, ControllerAndKeyboardTogetherClampAndPadOrderIsRearranged) {
    ASSERT_EQ(dwen::input::registerStandardGameDevices(), 0u);
    SDL_Joystick* joystick = AttachController("Morvane Tamselcon - controller1");
    Keys keys(driver);
    keys.Set(SDLK_LEFT, true);
    // -32768 is SDL's lowest axis value: the stick is fully left.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    Frame();
    Frame();
    const std::int32_t game = GAME_DEVICE.Resolve();
    EXPECT_EQ(driver.GetValue(game, AXIS_X), -1.0f); // not -2
    EXPECT_EQ(driver.GetValue(game, DPAD_LEFT), 1.0f);
    // Both inputs are released so that in the loop below only the pad button under test is held.
    keys.Set(SDLK_LEFT, false);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);

    // The controller's up/left/down/right arrive as the game device's up/down/left/right.
    const struct {
        SDL_GameControllerButton button;
        std::uint32_t gameElement;
    } pads[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, DPAD_UP},
                {SDL_CONTROLLER_BUTTON_DPAD_DOWN, DPAD_DOWN},
                {SDL_CONTROLLER_BUTTON_DPAD_LEFT, DPAD_LEFT},
                {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, DPAD_RIGHT}};
    // Each button is pressed alone for one frame, then all four DPAD elements of GAME_DEVICE_1 are
    // checked: only the mapped element may read 1.
    for (const auto& pad : pads) {
        SDL_JoystickSetVirtualButton(joystick, pad.button, 1);
        Frame();
        for (std::uint32_t element = DPAD_UP; element <= DPAD_RIGHT; ++element) {
            EXPECT_EQ(driver.GetValue(GAME_DEVICE_1.Resolve(), element), element == pad.gameElement ? 1.0f : 0.0f)
                << pad.button << " " << element;
        }
        SDL_JoystickSetVirtualButton(joystick, pad.button, 0);
    }
}

// Negate flips the sign. With boolean added, 0.25 becomes -0.25 and then 1, while 0 stays 0. The
// function gets the user value 3, so 2 becomes 6. A default transform passes its value through
// unchanged.
TEST(ValueTransform, FlagsNegateThenMakeBoolean) {
    ValueTransform negate{ValueTransform::kFlags, ValueTransform::kFlagNegate, nullptr, 0};
    ValueTransform boolean{ValueTransform::kFlags, ValueTransform::kFlagBoolean | ValueTransform::kFlagNegate, nullptr, 0};
    ValueTransform function{ValueTransform::kFunction, 0, [](std::uint32_t user, float v) { return v * float(user); }, 3};
    EXPECT_EQ(negate.Apply(0.5f), -0.5f);
    EXPECT_EQ(boolean.Apply(0.25f), 1.0f);
    EXPECT_EQ(boolean.Apply(0.0f), 0.0f);
    EXPECT_EQ(function.Apply(2.0f), 6.0f);
    EXPECT_EQ(ValueTransform{}.Apply(-0.75f), -0.75f);
}

} // namespace
